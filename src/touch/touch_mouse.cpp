// A touch screen as the mouse the screens read: a landing finger hovers for a frame first.
#include "touch/touch_mouse.h"

#include <algorithm>
#include <cmath>

namespace {
int toPixel(float at, int size) {
  if (!(at > 0)) return 0;  // also NaN
  return std::min(static_cast<int>(std::floor(at * static_cast<float>(size))), size - 1);
}

bool fromRealMouse(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      return e.motion.which != SDL_TOUCH_MOUSEID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return e.button.which != SDL_TOUCH_MOUSEID;
    default:
      return false;
  }
}
}  // namespace

void TouchMouse::onEvent(const SDL_Event& event, int windowWidth, int windowHeight) {
  if (fromRealMouse(event)) {
    leads_ = false;
    fingerDown_ = false;
    steps_.clear();
    return;
  }
  if (event.type != SDL_FINGERDOWN && event.type != SDL_FINGERMOTION && event.type != SDL_FINGERUP)
    return;
  const SDL_TouchFingerEvent& f = event.tfinger;
  if (f.touchId == SDL_MOUSE_TOUCHID) return;  // a mouse's presses that SDL also sends as touches
  if (windowWidth <= 0 || windowHeight <= 0) return;
  const int x = toPixel(f.x, windowWidth), y = toPixel(f.y, windowHeight);
  if (event.type == SDL_FINGERDOWN) {
    if (fingerDown_) return;
    fingerDown_ = true;
    finger_ = f.fingerId;
    leads_ = true;
    steps_.push_back({x, y, false, false});
    steps_.push_back({x, y, true, false});
    return;
  }
  if (!fingerDown_ || f.fingerId != finger_ || steps_.empty()) return;
  Step& last = steps_.back();
  if (event.type == SDL_FINGERMOTION) {
    // The press not yet shown moves with the finger: its first frame drags from the landing.
    last.x = x;
    last.y = y;
    return;
  }
  fingerDown_ = false;
  if (last.seen)
    last = {x, y, false, false};
  else
    steps_.push_back({x, y, false, false});
}

bool TouchMouse::frame(int& x, int& y, std::uint32_t& buttons) {
  if (!leads_) return false;
  while (steps_.size() > 1 && steps_.front().seen) steps_.pop_front();
  Step& now = steps_.front();
  now.seen = true;
  x = now.x;
  y = now.y;
  buttons = now.pressed ? SDL_BUTTON_LMASK : 0;
  return true;
}
