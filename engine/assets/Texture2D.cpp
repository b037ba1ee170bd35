/*
 * Holds RGBA pixels and decodes PNG and JPEG through stb_image, whose implementation is compiled
 * here with internal linkage. Decode touches no texture and fills a plain struct; Adopt moves that
 * struct into a texture, and LoadImage does both.
 */
#include "engine/assets/Texture2D.hpp"

#include <climits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace eng {

// Negative sizes become 0. The buffer size uses the members already set, so width_ and height_
// must stay declared before pixels_; 2 by 2 gives 16 bytes.
Texture2D::Texture2D(int width, int height, std::string name)
    : Asset(std::move(name), AssetType::Texture),
      width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      pixels_(std::size_t(width_) * std::size_t(height_) * 4, 0) {}

bool Texture2D::Decode(std::span<const std::uint8_t> bytes, Decoded& out) {
    // stb_image takes the length as an int, so larger input is refused before the cast.
    if (bytes.empty() || bytes.size() > std::size_t(INT_MAX)) return false;
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file stores, which the size computed below depends
    // on.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) return false;
    out.width = w;
    out.height = h;
    out.pixels.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(pixels);
    return true;
}

// Expects `pixels` to hold width * height * 4 bytes, as Decode delivers.
void Texture2D::Adopt(Decoded decoded) {
    width_ = decoded.width;
    height_ = decoded.height;
    pixels_ = std::move(decoded.pixels);
}

void Texture2D::OnRelease() {
    width_ = height_ = 0;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(pixels_);
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes) {
    Decoded decoded;
    if (!Decode(bytes, decoded)) return false;
    Adopt(std::move(decoded));
    return true;
}

}  // namespace eng
