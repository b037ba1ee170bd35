#pragma once
// Pictures of the screen asked for by scripts or the client: each request is written at the end
// of the frame it was made in, once that frame is drawn. Without drawing (no window, snapshot or
// recording) nothing is drawn, so a request is refused with a log line.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace eng {

class ScreenCapture {
  public:
    /// A PNG of this frame, under picturesFolder. False when nothing is drawn, or for a name that
    /// is empty, absolute or climbs out of the folder with "..".
    static bool CaptureScreenshot(const std::string& filename);
    /// Where relative names go; the data folder's "pictures" when empty.
    static inline std::filesystem::path picturesFolder;
    /// Set while something draws frames.
    static inline bool drawing = false;
    /// A picture of this frame at `file`, a path the client chose (not a script's name); `done`
    /// runs on the main thread once the drawn frame is written (true) or cannot be (false).
    /// False, and `done` is never called, when nothing is drawn.
    static bool CaptureTo(std::filesystem::path file, std::function<void(bool)> done);

    struct Request {
        std::filesystem::path file;
        std::function<void(bool)> done;  ///< may be empty
    };
    /// Requests of this frame, taken by the renderer after it drew the frame.
    static std::vector<Request> TakeRequests();
};

}  // namespace eng
