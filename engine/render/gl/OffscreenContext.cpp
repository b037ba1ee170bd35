/*
 * Opens an EGL display, makes an OpenGL ES 3 context on it and takes everything down again. Create
 * runs the steps in the order EGL needs (display, API, configuration, context, make current) and
 * puts each handle into the object as it goes, so that a throw half way leaves the destructor to
 * undo what was done. GL calls, RendererName's among them, need the context current on the calling
 * thread.
 */
#include "engine/render/gl/OffscreenContext.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <fmt/format.h>

#include <stdexcept>

namespace eng::gl {

namespace {

// The display comes back already initialised, so whoever receives it owes an eglTerminate. A
// surfaceless display that is found but does not initialise falls through to the default one.
EGLDisplay OpenDisplay() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Without a display this asks for the client extensions; an EGL that has no such query answers
    // null, read here as an empty list.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const std::string ext = extensions ? extensions : "";
    // Both tests are needed: eglGetProcAddress may return a pointer for a function that the
    // implementation does not support.
    if (getPlatformDisplay && ext.find("EGL_MESA_platform_surfaceless") != std::string::npos) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
    return EGL_NO_DISPLAY;
}

}  // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::Create() {
    EGLDisplay display = OpenDisplay();
    if (display == EGL_NO_DISPLAY)
        throw std::runtime_error(fmt::format("no EGL display (error 0x{0:x})", eglGetError()));
    std::unique_ptr<OffscreenContext> out(new OffscreenContext());
    // Stored before the next step can throw: the destructor does nothing while display_ is null.
    out->display_ = display;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) throw std::runtime_error("EGL cannot bind OpenGL ES");
    // The colour sizes are minimums. The pbuffer bit is there for the fallback below; no depth is
    // asked for, since RenderTarget brings its own.
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES3_BIT,
                                 EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, with a count of 0, so both are checked.
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
        throw std::runtime_error("no EGL configuration for OpenGL ES 3");
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        throw std::runtime_error(fmt::format("no OpenGL ES 3 context (error 0x{0:x})", eglGetError()));
    out->context_ = context;
    // Drawing goes to framebuffer objects; a surface is needed only where surfaceless is missing.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        // The size hardly matters, as frames are drawn into framebuffer objects; the surface just
        // gives eglMakeCurrent something to bind.
        const EGLint pbuffer[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(display, config, pbuffer);
        if (surface == EGL_NO_SURFACE || !eglMakeCurrent(display, surface, surface, context))
            throw std::runtime_error(
                fmt::format("cannot make the context current (error 0x{0:x})", eglGetError()));
        out->surface_ = surface;
    }
    return out;
}

OffscreenContext::~OffscreenContext() {
    auto display = static_cast<EGLDisplay>(display_);
    if (!display) return;
    // The context is released first, because EGL puts off destroying a context or surface that is
    // still current. This releases the calling thread's context, so destroy the object on the
    // thread that made it current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(display, static_cast<EGLSurface>(surface_));
    if (context_) eglDestroyContext(display, static_cast<EGLContext>(context_));
    eglTerminate(display);
}

// glGetString returns null when no context is current; the name is then empty.
std::string OffscreenContext::RendererName() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

}  // namespace eng::gl
