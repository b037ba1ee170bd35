/*
 * Tries the renderer first and falls back to a black picture written here. If the renderer takes
 * the request, `done` is left to it; otherwise `done` runs before CaptureScreen returns.
 */
#include "src/platform/ScreenCapture.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Log.hpp"
#include "engine/device/Application.hpp"
#include "engine/render/Png.hpp"
#include "engine/render/ScreenCapture.hpp"

namespace platform {

void CaptureScreen(const std::string& path, std::function<void(bool)> done) {
    if (eng::ScreenCapture::CaptureTo(path, done)) return;  // written after this frame is drawn
    // At least 1 by 1, so a zero or negative size cannot give an empty buffer.
    const int width = std::max(1, eng::Screen::width);
    const int height = std::max(1, eng::Screen::height);
    std::vector<std::uint8_t> black(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
                                    0);
    // Byte 3 of each pixel is alpha: for two pixels, bytes 3 and 7 become 255.
    for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    std::string error;
    const bool written = eng::WritePngFile(path, width, height, black, &error);
    if (!written) eng::Debug::LogError("screenshot: " + error);
    if (done) done(written);
}

}  // namespace platform
