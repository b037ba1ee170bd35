#pragma once
// An OpenGL ES 3.0 context without a window or a display server: EGL on Mesa's surfaceless
// platform (the software rasteriser where there is no GPU), else the default display with a
// small pbuffer. Drawing goes to a RenderTarget made while the context is current.
#include <memory>
#include <string>

namespace eng::gl {

class OffscreenContext {
  public:
    /// Makes the context current on this thread. Throws std::runtime_error naming the step that
    /// failed (no EGL display, no ES 3 configuration, no context).
    static std::unique_ptr<OffscreenContext> Create();
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    /// The rasteriser's name ("llvmpipe (LLVM 15...)").
    std::string RendererName() const;

  private:
    OffscreenContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
};

}  // namespace eng::gl
