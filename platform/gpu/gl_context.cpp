#include "platform/gpu/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/sdl2.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVA_GL_LEAK_CHECKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTROVA_GL_LEAK_CHECKS 1
#endif

namespace platform::gpu::gl {
namespace {

// EGL's display stays initialised for the rest of the process: terminating
// it unloads the driver while its allocations are still reachable, and a
// later device would open it again anyway. So the software rasteriser's
// worker threads would live on to the exit, where the leak checker of a
// sanitized build walks every thread: threads of a library loaded at run
// time can crash that walk. A sanitized process has the rasteriser draw on
// the calling thread instead, unless told otherwise.
EGLDisplay SurfacelessDisplay(std::string* error) {
  static EGLDisplay display = EGL_NO_DISPLAY;
  static bool tried = false;
  if (tried) {
    if (display == EGL_NO_DISPLAY) *error = "no surfaceless EGL display";
    return display;
  }
  tried = true;
#ifdef KESTROVA_GL_LEAK_CHECKS
  setenv("LP_NUM_THREADS", "0", 0);
#endif
  EGLDisplay candidate = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (candidate == EGL_NO_DISPLAY || eglInitialize(candidate, &major, &minor) != EGL_TRUE) {
    *error = "no surfaceless EGL display";
    return EGL_NO_DISPLAY;
  }
  display = candidate;
  return display;
}

class EglContext final : public GlContext {
public:
  static GlContext* Create(std::string* error) {
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
      *error = "EGL has no OpenGL";
      return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
      *error = "no OpenGL 4.5 core context through EGL";
      return nullptr;
    }
    return new EglContext(display, context);
  }

  ~EglContext() override {
    if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }

  void MakeCurrent() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }
  bool ShowsWindows() const override { return false; }
  bool BindWindow(window::WindowId, int*, int*) override { return false; }
  void SwapWindow(window::WindowId) override {}
  void SetSwapInterval(uint32_t) override {}
  void SetFullscreen(window::WindowId, bool) override {}
  void ResizeWindow(window::WindowId, uint32_t, uint32_t) override {}

private:
  EglContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  EGLDisplay display_;
  EGLContext context_;
};

constexpr uint32_t kSdlSubsystems = SDL_INIT_VIDEO;

// SDL ends its EGL display when video stops, and Mesa then unloads its
// driver with a few blocks still allocated, which a leak check at exit
// reports without a name. Kept loaded for the process, as the surfaceless
// display keeps it, the driver still holds them.
void KeepDriversLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        if (name != nullptr && (std::strstr(name, "_dri.so") != nullptr || std::strstr(name, "libgallium") != nullptr ||
                                std::strstr(name, "_mesa.so") != nullptr)) {
          if (void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
        }
        return 0;
      },
      nullptr);
}

class SdlContext final : public GlContext {
public:
  static GlContext* Create(std::string* error) {
    if (!sdl2::Start(kSdlSubsystems)) {
      *error = SDL_GetError();
      return nullptr;
    }
    sdl2::SetGlAttributes();
    SDL_Window* home = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = home != nullptr ? SDL_GL_CreateContext(home) : nullptr;
    if (context == nullptr) {
      *error = SDL_GetError();
      if (home != nullptr) SDL_DestroyWindow(home);
      sdl2::Stop(kSdlSubsystems);
      return nullptr;
    }
    KeepDriversLoaded();
    return new SdlContext(home, context);
  }

  ~SdlContext() override {
    SDL_GL_MakeCurrent(home_, nullptr);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(home_);
    sdl2::Stop(kSdlSubsystems);
  }

  void MakeCurrent() override {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(home_, context_);
  }

  bool ShowsWindows() const override { return true; }

  bool BindWindow(window::WindowId id, int* width, int* height) override {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w == nullptr || (SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL) == 0) return false;
    if (SDL_GL_GetCurrentWindow() != w || SDL_GL_GetCurrentContext() != context_) {
      if (SDL_GL_MakeCurrent(w, context_) != 0) return false;
    }
    SDL_GL_GetDrawableSize(w, width, height);
    return true;
  }

  void SwapWindow(window::WindowId id) override {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_GL_SwapWindow(w);
  }

  void SetSwapInterval(uint32_t interval) override {
    const int wanted = interval > 0 ? 1 : 0;
    if (wanted != interval_) {
      SDL_GL_SetSwapInterval(wanted);
      interval_ = wanted;
    }
  }

  void SetFullscreen(window::WindowId id, bool fullscreen) override {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_SetWindowFullscreen(w, fullscreen ? SDL_WINDOW_FULLSCREEN : 0);
  }

  void ResizeWindow(window::WindowId id, uint32_t width, uint32_t height) override {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w == nullptr || width == 0 || height == 0) return;
    if ((SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0) {
      SDL_DisplayMode mode{};
      if (SDL_GetWindowDisplayMode(w, &mode) != 0) return;
      mode.w = static_cast<int>(width);
      mode.h = static_cast<int>(height);
      SDL_SetWindowDisplayMode(w, &mode);
      return;
    }
    SDL_SetWindowSize(w, static_cast<int>(width), static_cast<int>(height));
  }

private:
  SdlContext(SDL_Window* home, SDL_GLContext context) : home_(home), context_(context) {}
  SDL_Window* home_;
  SDL_GLContext context_;
  int interval_ = -1;
};

}  // namespace

GlContext* GlContext::Create(std::string* error) {
  if (IsSdl2Backend(BackendName("window"))) return SdlContext::Create(error);
  return EglContext::Create(error);
}

}  // namespace platform::gpu::gl
