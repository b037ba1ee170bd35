/*
 * Turns a logged script error into what the overlay shows and, in strict mode, into the end of the
 * run. While a watch lives, its observer receives the logged exceptions, picks out the script
 * errors, and passes each through the description step to the overlay before any quit is
 * requested.
 */
#include "app/ScriptErrorScreen.hpp"

#include <cctype>

#include "app/ClientApp.hpp"
#include "engine/core/Log.hpp"
#include "engine/device/Application.hpp"
#include "src/script/ScriptError.hpp"

namespace app {

namespace {

// "path:line" of a Lua position that starts the text ("Main.lua:5: attempt to ..."); the path may
// hold colons of its own ("bundle lua:Main.lua:5:"), the first ":digits:" ends it.
std::string PositionAtStart(std::string_view text) {
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos;
         colon = text.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        // For "bundle lua:Main.lua:5:" the first colon has no digits after it, so the search moves
        // on; the second is followed by "5:" and yields "bundle lua:Main.lua:5".
        if (end > colon + 1 && end < text.size() && text[end] == ':') return std::string(text.substr(0, end));
        if (text.substr(0, colon).find('\n') != std::string_view::npos) break;
    }
    return {};
}

}  // namespace

eng::ErrorOverlay::Shown DescribeScriptError(const script::ScriptError& error) {
    eng::ErrorOverlay::Shown shown;
    shown.title = error.Context();
    shown.message = error.Message();
    const std::string& full = error.Traceback();
    const std::size_t start = full.find("stack traceback:");
    if (start != std::string::npos) {
        // Starting at the header's line end leaves "stack traceback:" itself out of the entries.
        std::size_t at = full.find('\n', start);
        while (at != std::string::npos) {
            const std::size_t next = full.find('\n', at + 1);
            std::string line =
                full.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
            while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.erase(0, 1);
            if (!line.empty()) shown.traceback.push_back(std::move(line));
            at = next;
        }
    }
    shown.file = PositionAtStart(shown.message);
    // An error raised without a position (error(x, 0), a compile error's own text) points at the
    // first script level of its traceback.
    for (std::size_t i = 0; shown.file.empty() && i < shown.traceback.size(); ++i)
        if (shown.traceback[i].rfind("[C]", 0) != 0) shown.file = PositionAtStart(shown.traceback[i]);
    return shown;
}

// The overlay is cleared even when both flags are off; in that case no observer is set.
ScriptErrorWatch::ScriptErrorWatch(bool strict, bool showOnScreen) {
    eng::ErrorOverlay::Reset();
    if (!strict && !showOnScreen) return;
    // The flags are captured by value, so the observer does not refer to the watch object.
    eng::Debug::SetExceptionObserver([strict, showOnScreen](const std::exception& e) {
        const auto* error = dynamic_cast<const script::ScriptError*>(&e);
        if (!error) return;
        if (showOnScreen) eng::ErrorOverlay::Show(DescribeScriptError(*error));
        // Once a quit is requested, further errors are still shown but do not request it again.
        if (!strict || eng::Application::QuitRequested()) return;
        eng::Debug::LogError("--strict: a Lua error ends the run (exit code 3)");
        eng::Application::Quit(kStrictScriptErrorExitCode);
    });
}

// There is one observer slot and this empties it, so two watches must not overlap.
ScriptErrorWatch::~ScriptErrorWatch() {
    eng::Debug::SetExceptionObserver(nullptr);
}

}  // namespace app
