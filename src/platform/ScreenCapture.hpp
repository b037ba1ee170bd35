#pragma once
// Screen captures as PNG files. The headless engine draws nothing yet, so a capture is the
// screen's size in black; the file is written whole or not at all.
#include <string>

namespace platform {

/// Writes the current screen to `path` as a PNG; false (logged) when the file cannot be written.
bool CaptureScreen(const std::string& path);

}  // namespace platform
