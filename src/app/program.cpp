#include <new>

#include "app/app.h"
#include "app/main_window_description.h"
#include "base/allocation.h"

namespace vw {

void Dispatch(App& app, Routine routine) {
    // The run time reports exhausted memory in its error box; the program's
    // routines themselves never catch.
    try {
        switch (routine) {
        case Routine::OnMainWindowCreated: OnMainWindowCreated(app); break;
        case Routine::RefillVoiceList: RefillVoiceList(app); break;
        case Routine::RefillLevelList: RefillLevelList(app); break;
        case Routine::SelectDefaults: SelectDefaults(app); break;
        case Routine::StartSynthesis: StartSynthesis(app); break;
        case Routine::IgnorePicturePress: break;
        }
    } catch (const OutOfMemory& e) {
        app.platform.RunTimeError(0, AllocationFailureMessage(e.bytes()));
    } catch (const std::bad_alloc&) {
        // Only an allocator beyond the program's reach (inside a library)
        // fails without saying how much it asked for.
        app.platform.RunTimeError(0, AllocationFailureMessage(0));
    }
}

int ProgramStart(Platform& platform, SpeechClient& speech) {
    App app(platform, speech);
    platform.LoadMainWindow(MainWindowDescription(),
                            [&app](Routine routine) { Dispatch(app, routine); });
    platform.RunMessageLoop();
    ProgramExit(app);
    return 0;
}

void ProgramExit(App& app) {
    // The session stays open by design: no end, no logout at exit.
    app.sessionIdentifier.clear();
    app.sessionIdentifier.shrink_to_fit();
}

}  // namespace vw
