#include "src/platform/ScreenCapture.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/Log.hpp"
#include "engine/device/Application.hpp"

namespace platform {
namespace {

void PutU32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

void Chunk(std::string& png, const char* type, const std::string& data) {
    PutU32(png, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    PutU32(png, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

bool CaptureScreen(const std::string& path) {
    const std::uint32_t width = static_cast<std::uint32_t>(std::max(1, eng::Screen::width));
    const std::uint32_t height = static_cast<std::uint32_t>(std::max(1, eng::Screen::height));
    // Each row: filter byte 0, then RGB pixels.
    std::vector<Bytef> raw(static_cast<std::size_t>(height) * (1 + width * 3), 0);
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(),
                  static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutU32(header, width);
    PutU32(header, height);
    header += '\x08';  // 8 bits per channel
    header += '\x02';  // RGB
    header += std::string(3, '\0');
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});

    std::error_code ec;
    std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(png.data(), static_cast<std::streamsize>(png.size()));
        out.flush();
        if (!out) {
            eng::Debug::LogError("screenshot: cannot write " + temp.string());
            return false;
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec)
        eng::Debug::LogError("screenshot: cannot move into place " + target.string() + ": " + ec.message());
    return !ec;
}

}  // namespace platform
