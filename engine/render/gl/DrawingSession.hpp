#pragma once
// Pictures of a running client. Started only when drawing is asked for (a window, a snapshot or
// a recording): it makes the graphics context and draws at the end of every engine frame.
// Without a session, nothing of the graphics stack is touched.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/gl/RenderTarget.hpp"

namespace eng::gl {

struct DrawingOptions {
    bool window = false;                 ///< a real window (SDL2); else off-screen (EGL)
    std::filesystem::path snapshotFile;  ///< the last frame, written at Finish
    std::filesystem::path recordDir;     ///< every Nth frame as frame_000001.png, ...
    int recordEvery = 1;
    int width = 1280, height = 720;  ///< pixels
    std::string title = "vorclient";
};

class SceneRenderer;
class Window;
class OffscreenContext;

class DrawingSession {
  public:
    /// Makes the context and adds drawing to the current engine's frame end (call after
    /// Engine::Reset). Throws std::runtime_error when no context can be made.
    static std::unique_ptr<DrawingSession> Start(const DrawingOptions& options);
    ~DrawingSession();

    /// Draws one frame now (what the frame end does).
    void DrawFrame();
    /// The last frame drawn.
    Image LastFrame() const;
    /// Writes the snapshot; call once the run has ended. False when it could not be written.
    bool Finish();

    long framesDrawn() const { return framesDrawn_; }
    long picturesWritten() const { return picturesWritten_; }
    const DrawingOptions& options() const { return options_; }
    /// The rasteriser in use, for the run's summary.
    std::string RendererName() const;

    /// The running session, or null (scripted snapshots reach it here).
    static DrawingSession* Current();

  private:
    DrawingSession() = default;
    DrawingOptions options_;
    std::unique_ptr<OffscreenContext> offscreen_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<RenderTarget> target_;
    std::unique_ptr<SceneRenderer> renderer_;
    int drawToken_ = 0, eventToken_ = 0, dismissToken_ = 0;
    long framesDrawn_ = 0, picturesWritten_ = 0;
};

}  // namespace eng::gl
