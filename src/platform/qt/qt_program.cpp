#include "platform/qt/qt_program.h"

#include <unistd.h>

#include <QApplication>

#include "app/app.h"
#include "platform/files.h"
#include "platform/qt/qt_platform.h"

namespace vw {

int RunQtProgram(int argc, char** argv) { return RunQtProgram(argc, argv, {}); }

int RunQtProgram(int argc, char** argv, const QtProgramOptions& options) {
    const std::string folder =
        options.programFolder.empty() ? ExecutableFolder() : options.programFolder;
    // A folder that cannot be entered leaves the current directory as it
    // was; the program names every file it writes by its full path.
    [[maybe_unused]] const int entered = chdir(folder.empty() ? "/" : folder.c_str());
    QApplication application(argc, argv);
    QtPlatform platform(folder);
    if (options.shown) {
        platform.SetShownObserver([&platform, &options] { options.shown(platform); });
    }
    const int result = ProgramStart(platform);
    platform.StopAllSounds();
    platform.ReleaseSpeechLibrary();
    return result;
}

}  // namespace vw
