// What the program needs from the browser that SDL does not give it by itself, wrapped
// around SDL's calls at link time (wasm-ld --wrap), so the screens and main stay as they are
// on the desktop:
// - the window gets a WebGL2 context (WebGL1 leaves non-power-of-two pictures with REPEAT
//   wrapping incomplete: they draw black); the page alone sizes its drawing buffer;
// - the GL layer is set up (its shader, the texture size limit) as soon as the context is made;
// - each buffer swap waits for the browser's next animation frame, which lets the page show
//   the frame and deliver input. The screens' loops block; ASYNCIFY unwinds them here.
//   SDL's own yield in the swap (a zero-time sleep, which starves the page's rendering) is
//   turned off by its hint.
#include <SDL.h>
#include <emscripten.h>

#include "gl.h"

extern "C" {
SDL_Window* __real_SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags);
void __real_SDL_GL_SwapWindow(SDL_Window* window);
SDL_GLContext __real_SDL_GL_CreateContext(SDL_Window* window);

// The page's Module.firstFrame, if any, learns of the first frame (the page takes its
// loading line away then); Module.onSwap, if any, of every swap, with the time the frame
// began (its animation frame) and the time it was swapped, for measuring.
// clang-format off
EM_ASYNC_JS(void, waitForAnimationFrame, (), {
  const swapped = performance.now();
  if (Module.firstFrame) {
    const firstFrame = Module.firstFrame;
    Module.firstFrame = null;
    firstFrame();
  }
  if (Module.onSwap) Module.onSwap(Module.frameBegan || 0, swapped);
  await new Promise((resolve) => requestAnimationFrame(resolve));
  Module.frameBegan = performance.now();
});

EM_JS(void, rememberPageTitle, (), { Module.pageTitle = document.title; });
EM_JS(void, restorePageTitle, (), { document.title = Module.pageTitle; });
// clang-format on

// For the page's measurements: the WebAssembly heap's size when asked.
// clang-format off
EM_JS(void, offerMemorySize, (), { Module.memoryBytes = () => HEAP8.length; });
// clang-format on

int __real_SDL_Init(Uint32 flags);

// The tour makes no sound and reads no game controller. In a page SDL's audio starts a Web
// Audio context, which takes the browser a tenth of a second before the first frame (and
// which a page may not start before the visitor's first gesture anyway), and its game
// controllers first read SDL's whole table of known controllers. Every other subsystem
// starts as asked.
int __wrap_SDL_Init(Uint32 flags) {
  return __real_SDL_Init(
      flags & ~(SDL_INIT_AUDIO | SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER));
}

SDL_Window* __wrap_SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  // SDL names the page after the window; the page keeps the tour's own title.
  rememberPageTitle();
  SDL_Window* window = __real_SDL_CreateWindow(title, x, y, w, h, flags);
  restorePageTitle();
  offerMemorySize();
  return window;
}

SDL_GLContext __wrap_SDL_GL_CreateContext(SDL_Window* window) {
  SDL_GLContext context = __real_SDL_GL_CreateContext(window);
  if (context) prepareFixedFunction();
  return context;
}

void __wrap_SDL_GL_SwapWindow(SDL_Window* window) {
  __real_SDL_GL_SwapWindow(window);
  waitForAnimationFrame();
}
}
