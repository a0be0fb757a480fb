// What the program needs from the browser that SDL does not give it by itself, wrapped
// around SDL's calls at link time (wasm-ld --wrap), so the screens and main stay as they are
// on the desktop:
// - the window gets a WebGL2 context (WebGL1 leaves non-power-of-two pictures with REPEAT
//   wrapping incomplete: they draw black); the page alone sizes its drawing buffer;
// - the GL layer is set up (its shader, the texture size limit) as soon as the context is made;
// - each buffer swap waits for the browser's next animation frame, which lets the page show
//   the frame and deliver input. The screens' loops block; ASYNCIFY unwinds them here.
//   SDL's own yield in the swap (a zero-time sleep, which starves the page's rendering) is
//   turned off by its hint;
// - a frame in which nothing can have changed is not drawn: the swap waits, across animation
//   frames, until the page has input, a key or button held, or a change it was told of
//   (Module.wake: a panorama arrived, the canvas resized); then it lets a few frames run, as
//   touch shows a tap over three (touch/touch_mouse.h);
// - between frames, the room's panoramas that have arrived fill their textures (loading.cpp).
#include <SDL.h>
#include <emscripten.h>

#include "app/pointer.h"
#include "gl.h"
#include "loading.h"

extern "C" {
SDL_Window* __real_SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags);
void __real_SDL_GL_SwapWindow(SDL_Window* window);
SDL_GLContext __real_SDL_GL_CreateContext(SDL_Window* window);

// The page's Module.firstFrame, if any, learns of the first frame (the page takes its
// loading line away then); Module.onSwap, if any, of every swap, with the time the frame
// began (its animation frame) and the time it was swapped, for measuring; Module.frameDrawn,
// if any, of every swap too (the page's own, for its room loading bar).
// clang-format off
EM_ASYNC_JS(void, waitForAnimationFrame, (), {
  const swapped = performance.now();
  if (Module.firstFrame) {
    const firstFrame = Module.firstFrame;
    Module.firstFrame = null;
    firstFrame();
  }
  if (Module.onSwap) Module.onSwap(Module.frameBegan || 0, swapped);
  if (Module.frameDrawn) Module.frameDrawn();
  await new Promise((resolve) => requestAnimationFrame(resolve));
  const idle = Module.idle;
  while (idle && idle.frames <= 0 && idle.held.size === 0) {
    await new Promise((resolve) => { idle.waiting = resolve; });
    await new Promise((resolve) => requestAnimationFrame(resolve));
  }
  if (idle && idle.frames > 0) --idle.frames;
  Module.frameBegan = performance.now();
});

// clang-format on

// What wakes the loop: every input event the page gets (seen first, in the capture phase,
// whatever it is dispatched at), a key, button or finger held down, a new size of the canvas,
// and Module.wake() from the page's own code.
// clang-format off
EM_JS(void, watchForChanges, (), {
  const kAwakeFrames = 4;
  const idle = Module.idle = {frames: kAwakeFrames, held: new Set(), waiting: null};
  Module.wake = () => {
    idle.frames = Math.max(idle.frames, kAwakeFrames);
    const waiting = idle.waiting;
    idle.waiting = null;
    if (waiting) waiting();
  };
  const held = (event) => {
    // The mouse is known once it is seen over the canvas (app/pointer.h).
    if (event.target === Module.canvas && /^mouse|^wheel/.test(event.type)) Module.pointerSeen = true;
    // A click is kept until the program reads the pointer (app/pointer.h); not one a finger's
    // tap made, which the touch layer has had already.
    if (event.target === Module.canvas && event.type === "mousedown" &&
        !(event.sourceCapabilities && event.sourceCapabilities.firesTouchEvents))
      Module.pressedSinceRead = true;
    if (event.type === "keydown") idle.held.add("key " + event.code);
    else if (event.type === "keyup") idle.held.delete("key " + event.code);
    else if (event.type === "mousedown") idle.held.add("button " + event.button);
    else if (event.type === "mouseup") idle.held.delete("button " + event.button);
    else if (event.type === "blur" && event.target === window) idle.held.clear();
    else if (event.changedTouches)
      for (const touch of event.changedTouches)
        if (event.type === "touchstart") idle.held.add("finger " + touch.identifier);
        else idle.held.delete("finger " + touch.identifier);
  };
  const types = ["keydown", "keyup", "mousedown", "mouseup", "mousemove", "wheel",
                 "touchstart", "touchmove", "touchend", "touchcancel", "pointerdown",
                 "pointermove", "pointerup", "pointercancel", "focus", "blur", "resize",
                 "fullscreenchange", "webkitfullscreenchange", "visibilitychange"];
  for (const type of types)
    window.addEventListener(type, (event) => {
      held(event);
      Module.wake();
    }, {capture: true, passive: true});
  if (typeof ResizeObserver !== "undefined" && Module.canvas)
    new ResizeObserver(() => Module.wake()).observe(Module.canvas);
});

EM_JS(void, rememberPageTitle, (), { Module.pageTitle = document.title; });
EM_JS(void, restorePageTitle, (), { document.title = Module.pageTitle; });
// clang-format on

// clang-format off
EM_JS(int, pointerSeen, (), { return Module.pointerSeen ? 1 : 0; });
EM_JS(int, takePressSinceRead, (), {
  const pressed = Module.pressedSinceRead;
  Module.pressedSinceRead = false;
  return pressed ? 1 : 0;
});
// clang-format on

// For the page's measurements: the WebAssembly heap's size when asked.
// clang-format off
EM_JS(void, offerMemorySize, (), { Module.memoryBytes = () => HEAP8.length; });
// clang-format on

// SDL looks GL functions up by name (eglGetProcAddress) only for what the program never asks
// of it; Emscripten's own lookup holds every WebGL function, with its JavaScript, so the
// program answers that it has none and is spared them.
void* eglGetProcAddress(const char*) { return nullptr; }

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
  watchForChanges();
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
  fillArrivedPanoramas();
}
}

bool platformPointerKnown() { return pointerSeen(); }

bool platformPressSinceLastRead() { return takePressSinceRead(); }
