/*
 * Opens an SDL window with an OpenGL ES context, feeds its events to the engine and shows the
 * finished frames. Each event is offered first to the scene panel; a press then goes to the error
 * overlay, and what neither takes becomes a quit request, a touch or a key event. The state of the
 * left button is kept in pressed_ between calls, so queued touches run Began, Moved, Ended.
 */
#include "engine/render/gl/Window.hpp"

#include <SDL2/SDL.h>

#include <stdexcept>

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/device/Application.hpp"
#include "engine/device/ErrorOverlay.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/gl/ScenePanel.hpp"

namespace eng::gl {

namespace {

// For a height of 720, a click on the top row (y = 0) becomes 719 and one on the bottom row (y =
// 719) becomes 0.
InputEvent TouchAt(TouchPhase phase, int x, int y, int height) {
    InputEvent e;
    e.time = Time::time;
    e.kind = InputEvent::Kind::Touch;
    e.fingerId = 0;
    e.phase = phase;
    e.hasPosition = true;
    // Screen points count from the bottom left; the window's from the top left.
    e.position = Vector2(static_cast<float>(x), static_cast<float>(height - 1 - y));
    return e;
}

}  // namespace

Window::Window(const std::string& title, int width, int height) : width_(width), height_(height) {
    // The hint has to be in place before the video driver starts and loads its GL library.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
    // Without a display SDL falls back to drivers that show nothing; a window nobody sees is no
    // window (off-screen pictures are --snapshot and --record).
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver.empty() || driver == "offscreen" || driver == "dummy" || driver == "evdev") {
        // A constructor that throws never gets its destructor run, so each failure from here on
        // undoes the earlier steps itself.
        SDL_Quit();
        throw std::runtime_error("no window: no display to show it on (video driver '" + driver + "')");
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                     height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!w) {
        // The text is copied first because SDL_GetError points into SDL's own storage, which the
        // cleanup calls may change.
        const std::string error = SDL_GetError();
        SDL_Quit();
        throw std::runtime_error("no window: " + error);
    }
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) {
        const std::string error = SDL_GetError();
        SDL_DestroyWindow(w);
        SDL_Quit();
        throw std::runtime_error("no OpenGL ES 3 context for the window: " + error);
    }
    window_ = w;
    context_ = c;
    // The engine paces frames itself; waiting for the display would pace them twice.
    SDL_GL_SetSwapInterval(0);
    // The panel is optional: if it cannot be built, the pointer stays null and the window works
    // without it.
    try {
        scenePanel_ = std::make_unique<ScenePanel>(window_, context_);
    } catch (const std::exception& e) {
        Debug::LogWarning(std::string("no scene panel: ") + e.what());
    }
}

Window::~Window() {
    // The panel was built on this window and context, so it goes first; left to the member's own
    // destructor it would outlive both.
    scenePanel_.reset();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_Quit();
}

void Window::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (scenePanel_ && scenePanel_->HandleEvent(event)) continue;
        // A key or a click first puts away the error shown over the game; the game does not get it.
        const bool press =
            (event.type == SDL_KEYDOWN && !event.key.repeat) || event.type == SDL_MOUSEBUTTONDOWN;
        // Since a dismissing click never sets pressed_, its later release queues no Ended touch
        // either.
        if (press && ErrorOverlay::Dismiss()) {
            Debug::Log("error overlay dismissed");
            continue;
        }
        switch (event.type) {
            case SDL_QUIT:
                Application::Quit(0);
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) Application::Quit(0);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT && !pressed_) {
                    pressed_ = true;
                    Input::Queue(TouchAt(TouchPhase::Began, event.button.x, event.button.y, height_));
                }
                break;
            case SDL_MOUSEMOTION:
                if (pressed_)
                    Input::Queue(TouchAt(TouchPhase::Moved, event.motion.x, event.motion.y, height_));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && pressed_) {
                    pressed_ = false;
                    Input::Queue(TouchAt(TouchPhase::Ended, event.button.x, event.button.y, height_));
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // A held key makes SDL repeat the key-down event; dropping the repeats leaves one
                // KeyDown per press.
                if (event.key.repeat) break;
                auto key = KeyCodeFromName(SDL_GetKeyName(event.key.keysym.sym));
                // Keys that have no engine key code are ignored.
                if (!key) break;
                InputEvent e;
                e.time = Time::time;
                e.kind = event.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
                e.key = *key;
                Input::Queue(e);
                break;
            }
            default:
                break;
        }
    }
}

void Window::Present() {
    // The panel must be drawn before the swap to appear in the same frame.
    if (scenePanel_) scenePanel_->Draw(width_, height_);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

}  // namespace eng::gl
