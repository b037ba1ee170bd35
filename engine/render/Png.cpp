/*
 * Checks the pixel buffer, encodes the PNG into memory with stb_image_write and hands the bytes to
 * WriteFileAtomically, so a failed encoding never reaches the disk.
 */
#include "engine/render/Png.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/core/Files.hpp"

namespace eng {

bool WritePngFile(const std::filesystem::path& file, int width, int height,
                  std::span<const std::uint8_t> rgba, std::string* error) {
    // The sides are widened to size_t before multiplying, so the product is not computed in int. A
    // 2x3 picture must come with exactly 24 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        if (error)
            *error = "a picture of " + std::to_string(width) + "x" + std::to_string(height) +
                     " needs 4 bytes a pixel: " + file.string();
        return false;
    }
    std::string png;
    // The encoder takes a plain function pointer, so the lambda captures nothing and gets the
    // string through `context`. Appending keeps the bytes in order however many pieces they come
    // in.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
        if (error) *error = "cannot encode " + file.string();
        return false;
    }
    std::error_code ec;
    // `ec` keeps a failure here from throwing; the result of the write below is what the caller
    // gets. A bare file name has no parent to make.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    return WriteFileAtomically(file, png, error);
}

}  // namespace eng
