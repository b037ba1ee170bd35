#pragma once
// A framebuffer of colour and depth that frames are drawn into, read back as an image.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace eng::gl {

/// RGBA pixels, rows from the top (the order PNG files use).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    struct Pixel {
        std::uint8_t r, g, b, a;
    };
    /// x, y in screen pixels from the bottom left, as Camera::WorldToScreenPoint gives them.
    Pixel At(int x, int y) const;
};

/// Writes the image as a PNG file, whole or not at all; false when it cannot.
bool WritePng(const std::filesystem::path& file, const Image& image);

class RenderTarget {
  public:
    /// Needs a current context. Sizes in pixels.
    RenderTarget(int width, int height);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    void Bind() const;
    Image Read() const;

  private:
    int width_, height_;
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
};

}  // namespace eng::gl
