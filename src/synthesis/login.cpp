/*
 * Runs when the main window is created: it fills the settings lists, shows the window, logs in
 * with an empty user and password plus the application id, and reports the outcome.
 */
#include <string>

#include "app/app.h"

namespace vw {

namespace {
// Overridable at configure time: cmake -DVW_APPLICATION_ID=xxxxxxxx
constexpr const char* kApplicationIdentifier = VW_APPLICATION_ID;
}  // namespace

void OnMainWindowCreated(App& app) {
    FillSettingsLists(app);
    app.platform.ShowMainWindow();
    const std::string loginParameters = std::string("appid=") + kApplicationIdentifier;
    const std::int32_t result = app.speech.MSPLogin("", "", loginParameters.c_str());
    // Only a zero result counts as connected.
    app.platform.SetStatusText(result == 0 ? "已成功连接服务器" : "初始化失败");
}

}  // namespace vw
