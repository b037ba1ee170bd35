#pragma once
// Screen captures as PNG files for the phone side. While the client draws (a window, a snapshot,
// a recording or pictures), the capture is the frame the renderer drew, written once that frame is
// drawn; without drawing it is the screen's size in black, written at once. The file is written
// whole or not at all.
#include <functional>
#include <string>

namespace platform {

/// Writes the screen to `path` as a PNG, then calls `done` on the main thread with whether it was
/// written (a failure is logged).
void CaptureScreen(const std::string& path, std::function<void(bool)> done);

}  // namespace platform
