#pragma once
// Textures: RGBA pixels, decoded from PNG or JPEG.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Asset.hpp"

namespace eng {

class Texture2D : public Asset {
  public:
    /// A blank (transparent) texture of that size in pixels.
    Texture2D(int width = 2, int height = 2, std::string name = {});

    int width() const { return width_; }
    int height() const { return height_; }
    /// Rows from the top, 4 bytes (RGBA) per pixel.
    const std::vector<std::uint8_t>& GetPixels32() const { return pixels_; }

    /// Replaces size and pixels with the decoded PNG or JPEG; false (texture unchanged) when the
    /// bytes are not an image.
    bool LoadImage(std::span<const std::uint8_t> bytes);

    /// Decodes into plain pixels without making an object (any thread).
    struct Decoded {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels;
    };
    static bool Decode(std::span<const std::uint8_t> bytes, Decoded& out);
    void Adopt(Decoded decoded);

  protected:
    void OnRelease() override;

  private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace eng
