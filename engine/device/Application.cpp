/*
 * Keeps the first exit code requested until Reset, which leaves folders and platform values alone.
 */
#include "engine/device/Application.hpp"

namespace eng {

void Application::Quit(int exitCode) {
    if (!quitCode_) quitCode_ = exitCode;
}

void Application::Reset() {
    targetFrameRate = 30;
    sleepTimeout = SystemSetting;
    quitCode_.reset();
    openedUrls.clear();
}

}  // namespace eng
