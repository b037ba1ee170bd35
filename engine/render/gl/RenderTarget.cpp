/*
 * Owns an off-screen framebuffer with its colour and depth storage, and turns what was drawn there
 * into an Image. The usual path is construct, Bind, draw, Read, then WritePng or Image::At. GL's
 * rows start at the bottom and an Image's at the top: Read flips them once, and At flips y back
 * for callers who count from the bottom. The context has to be current for the target's whole
 * life, its destructor included.
 */
#include "engine/render/gl/RenderTarget.hpp"

#include <GLES3/gl3.h>

#include <cstring>
#include <stdexcept>
#include <system_error>

#include "engine/render/Png.hpp"

namespace eng::gl {

Image::Pixel Image::At(int x, int y) const {
    // Outside the image the answer has alpha 0, which cannot be mistaken for a pixel from Read,
    // where alpha is 255.
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    // In an image 4 wide and 3 high, At(1, 0) is in the last stored row: (2 * 4 + 1) * 4 = byte
    // 36.
    const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool WritePng(const std::filesystem::path& file, const Image& image) {
    return WritePngFile(file, image.width, image.height, image.rgba);
}

RenderTarget::RenderTarget(int width, int height) : width_(width), height_(height) {
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // One packed buffer serves as both depth and stencil, hence the combined attachment point
    // below.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    // A width or height of 0 ends here as well, since an attachment without size is incomplete. On
    // success the new framebuffer stays bound.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("the off-screen framebuffer is incomplete");
}

RenderTarget::~RenderTarget() {
    glDeleteRenderbuffers(1, &depth_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteFramebuffers(1, &framebuffer_);
}

// Changes the framebuffer binding and nothing else; the viewport remains the caller's to set.
void RenderTarget::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

Image RenderTarget::Read() const {
    Image out{width_, height_, std::vector<std::uint8_t>(static_cast<std::size_t>(width_) * height_ * 4)};
    // The target is still bound when Read returns, whatever was bound before.
    Bind();
    // Rows must be packed tightly to fit the vector: under an alignment of 8, a row of three
    // pixels (12 bytes) would be padded to 16 and the read would run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    // GL reads from the bottom row up; images keep rows from the top.
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> swap(row);
    // Swaps rows from the outside in; with an odd height the middle row stays put. For 5 rows, 0
    // changes with 4 and 1 with 3.
    for (int y = 0; y < height_ / 2; ++y) {
        std::uint8_t* a = out.rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = out.rgba.data() + static_cast<std::size_t>(height_ - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    // A screen has no see-through pixels: translucent UI blended into the alpha channel would
    // otherwise make a picture of the frame show whatever is behind it in a viewer.
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return out;
}

}  // namespace eng::gl
