#pragma once
// PNG files of RGBA pixels (stb_image_write), written whole or not at all.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace eng {

/// Writes `width` x `height` RGBA pixels, rows from the top, as a PNG file (its folders made as
/// needed). False, with the reason in `error` when given, when it cannot be written.
bool WritePngFile(const std::filesystem::path& file, int width, int height,
                  std::span<const std::uint8_t> rgba, std::string* error = nullptr);

}  // namespace eng
