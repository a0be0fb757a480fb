// The pointer the screens read, with touch made to behave as a mouse (touch/touch_mouse.h).
// The screens call SDL_GetMouseState once a frame; the link wraps that call (ld --wrap), so
// they stay written for a mouse on every platform. Touch events are watched as SDL queues
// them, before the screens poll their events. A pointer the platform has not seen yet is
// outside the window, and a click the platform saw begin and end since the last read is a
// button down for one frame (app/pointer.h).
#include "app/pointer.h"

#include <SDL.h>

#include "touch/touch_mouse.h"

namespace {
TouchMouse touch;

int watchTouch(void*, SDL_Event* event) {
  int width = 0, height = 0;
  if (event->type == SDL_FINGERDOWN || event->type == SDL_FINGERMOTION ||
      event->type == SDL_FINGERUP) {
    SDL_Window* window = SDL_GetWindowFromID(event->tfinger.windowID);
    if (!window) window = SDL_GL_GetCurrentWindow();
    if (window) SDL_GetWindowSize(window, &width, &height);
  }
  touch.onEvent(*event, width, height);
  // A pinch reaches the screens as the wheel does.
  if (const int notches = touch.takePinchNotches()) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.which = SDL_TOUCH_MOUSEID;
    wheel.wheel.y = notches;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&wheel);
  }
  return 1;
}
}  // namespace

void touchFollowsOneToOne(bool oneToOne) { touch.followOneToOne(oneToOne); }

extern "C" {
Uint32 __real_SDL_GetMouseState(int* x, int* y);

Uint32 __wrap_SDL_GetMouseState(int* x, int* y) {
  static bool watching = false;
  if (!watching) {
    SDL_AddEventWatch(watchTouch, nullptr);
    watching = true;
  }
  int tx = 0, ty = 0;
  Uint32 buttons = 0;
  if (!touch.frame(tx, ty, buttons)) {
    Uint32 state = __real_SDL_GetMouseState(x, y);
    // A click over before this read counts as a button down for this one frame.
    if (platformPressSinceLastRead() && state == 0) state = SDL_BUTTON_LMASK;
    if (!platformPointerKnown()) {
      if (x) *x = -1;  // outside the window, over nothing
      if (y) *y = -1;
    }
    return state;
  }
  if (x) *x = tx;
  if (y) *y = ty;
  return buttons;
}
}
