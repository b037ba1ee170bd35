/*
 * Queues picture requests until the code that draws takes them after a frame. Both capture calls
 * add to one shared list and refuse while `drawing` is false, since nobody would then empty it.
 */
#include "engine/render/ScreenCapture.hpp"

#include "engine/core/Log.hpp"
#include "engine/device/Application.hpp"

namespace eng {

namespace {
std::vector<ScreenCapture::Request>& Pending() {
    static std::vector<ScreenCapture::Request> requests;
    return requests;
}
}  // namespace

bool ScreenCapture::CaptureScreenshot(const std::string& filename) {
    if (!drawing) {
        Debug::LogWarning("CaptureScreenshot(" + filename +
                          "): nothing is drawn (use --snapshot, --record or --window)");
        return false;
    }
    const std::filesystem::path name(filename);
    bool safe = !filename.empty() && !name.is_absolute();
    // Compared part by part, so "a/../b.png" is refused while "a..b.png" passes.
    for (const auto& part : name) safe = safe && part != "..";
    if (!safe) {
        Debug::LogError("CaptureScreenshot: '" + filename + "' is not a file name under the pictures folder");
        return false;
    }
    const std::filesystem::path folder =
        picturesFolder.empty() ? Application::persistentDataPath() / "pictures" : picturesFolder;
    // An empty callback: the script learns only that the request was queued, not whether the file
    // was written.
    Pending().push_back({folder / name, nullptr});
    return true;
}

bool ScreenCapture::CaptureTo(std::filesystem::path file, std::function<void(bool)> done) {
    if (!drawing) return false;
    Pending().push_back({std::move(file), std::move(done)});
    return true;
}

std::vector<ScreenCapture::Request> ScreenCapture::TakeRequests() {
    // Swapping empties the list before any request is handled, so one made from a `done` callback
    // waits for the next frame.
    std::vector<Request> out;
    out.swap(Pending());
    return out;
}

}  // namespace eng
