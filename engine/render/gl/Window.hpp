#pragma once
// A real window (SDL2) with an OpenGL ES 3.0 context. Mouse presses and drags become touches of
// finger 0 and keys become key codes, queued through the engine's input like scripted input;
// closing the window ends the run with exit code 0, as a time limit does.
#include <memory>
#include <string>

namespace eng::gl {

class ScenePanel;

class Window {
  public:
    /// Throws std::runtime_error when SDL has no video device or no ES 3 context.
    Window(const std::string& title, int width, int height);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Turns the pending window events into input events; call once per frame before input.
    void PumpEvents();
    /// Shows the frame drawn into the window's framebuffer, with the scene panel over it when shown.
    void Present();
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    void* window_ = nullptr;
    void* context_ = nullptr;
    int width_, height_;
    bool pressed_ = false;
    std::unique_ptr<ScenePanel> scenePanel_;
};

}  // namespace eng::gl
