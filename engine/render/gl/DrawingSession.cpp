/*
 * Ties drawing to the engine's frame loop: Start sets up a context, a render target and a
 * renderer, then adds systems that call back into the session. Each frame is drawn into the
 * target, copied to the window if there is one, and then read back for requested pictures and
 * recordings. Finish writes the optional snapshot from the same target. The destructor removes the
 * systems, so their raw pointer to the session never outlives it.
 */
#include "engine/render/gl/DrawingSession.hpp"

#include <GLES3/gl3.h>
#include <fmt/format.h>

#include "engine/core/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/device/ErrorOverlay.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/ScreenCapture.hpp"
#include "engine/render/gl/OffscreenContext.hpp"
#include "engine/render/gl/SceneRenderer.hpp"
#include "engine/render/gl/Window.hpp"

namespace eng::gl {

namespace {
// Not an owner: the caller of Start holds the session, and this points to the one started last.
DrawingSession* current = nullptr;
}

DrawingSession* DrawingSession::Current() {
    return current;
}

std::unique_ptr<DrawingSession> DrawingSession::Start(const DrawingOptions& options) {
    std::unique_ptr<DrawingSession> s(new DrawingSession());
    s->options_ = options;
    // Used as a divisor in DrawFrame, so it must not be zero.
    if (s->options_.recordEvery < 1) s->options_.recordEvery = 1;
    if (options.window)
        s->window_ = std::make_unique<Window>(options.title, options.width, options.height);
    else
        s->offscreen_ = OffscreenContext::Create();
    // The window or offscreen context has to exist first, because the target and renderer make GL
    // objects in it.
    s->target_ = std::make_unique<RenderTarget>(options.width, options.height);
    s->renderer_ = std::make_unique<SceneRenderer>();
    Engine& engine = Engine::Instance();
    DrawingSession* raw = s.get();
    s->drawToken_ = engine.AddSystem(FramePhase::FrameEnd, [raw] { raw->DrawFrame(); });
    if (s->window_)
        s->eventToken_ = engine.AddSystem(FramePhase::FrameStart, [raw] { raw->window_->PumpEvents(); });
    // Scripted input puts the error overlay away as the window's keys and clicks do.
    s->dismissToken_ = engine.AddSystem(FramePhase::Input, [] {
        bool pressed = Input::anyKeyDown() || Input::GetMouseButtonDown(0);
        for (const Touch& t : Input::touches()) pressed = pressed || t.phase == TouchPhase::Began;
        if (pressed && ErrorOverlay::Dismiss()) Debug::Log("error overlay dismissed");
    });
    current = raw;
    ScreenCapture::drawing = true;
    return s;
}

DrawingSession::~DrawingSession() {
    // A session that is no longer the current one leaves the newer session's state alone.
    if (current == this) {
        current = nullptr;
        ScreenCapture::drawing = false;
    }
    Engine& engine = Engine::Instance();
    if (drawToken_) engine.RemoveSystem(drawToken_);
    // Zero for an offscreen session, which has no events to pump.
    if (eventToken_) engine.RemoveSystem(eventToken_);
    if (dismissToken_) engine.RemoveSystem(dismissToken_);
    // GL objects go while their context is still current.
    renderer_.reset();
    target_.reset();
}

void DrawingSession::DrawFrame() {
    target_->Bind();
    renderer_->Render(options_.width, options_.height);
    ++framesDrawn_;
    if (window_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        target_->Bind();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Copies from the read framebuffer to framebuffer 0, the window's own. The picture is
        // stretched when the window's size differs from the drawing size.
        glBlitFramebuffer(0, 0, options_.width, options_.height, 0, 0, window_->width(), window_->height(),
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, window_->width(), window_->height());
        window_->Present();
    }
    // Pictures are read from the target, so they have the size given in the options whatever the
    // window's size.
    for (const auto& request : ScreenCapture::TakeRequests()) {
        const bool written = WritePng(request.file, target_->Read());
        if (written) {
            ++picturesWritten_;
            Debug::Log(fmt::format("picture {0}", request.file.string()));
        } else {
            Debug::LogError(fmt::format("cannot write {0}", request.file.string()));
        }
        if (request.done) request.done(written);
    }
    // Counts the frames this session drew: with recordEvery 3 it keeps the 3rd, 6th and 9th. The
    // file name uses the engine's frame count instead, so frame 42 becomes frame_000042.png.
    if (!options_.recordDir.empty() && framesDrawn_ % options_.recordEvery == 0) {
        const auto file = options_.recordDir / fmt::format("frame_{0:06d}.png", Time::frameCount);
        if (WritePng(file, target_->Read()))
            ++picturesWritten_;
        else
            Debug::LogError(fmt::format("cannot write {0}", file.string()));
    }
}

Image DrawingSession::LastFrame() const {
    return target_->Read();
}

// True also when no snapshot was asked for; false only when writing it fails.
bool DrawingSession::Finish() {
    if (options_.snapshotFile.empty()) return true;
    // Ensures the target holds a picture even if the engine never reached the end of a frame. This
    // also serves any waiting capture requests.
    if (framesDrawn_ == 0) DrawFrame();
    if (!WritePng(options_.snapshotFile, target_->Read())) {
        Debug::LogError(fmt::format("cannot write the snapshot {0}", options_.snapshotFile.string()));
        return false;
    }
    ++picturesWritten_;
    return true;
}

std::string DrawingSession::RendererName() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString gives null on an error, and a std::string must not be built from null.
    return name ? name : "";
}

}  // namespace eng::gl
