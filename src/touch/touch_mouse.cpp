// A touch screen as the mouse the screens read: a landing finger hovers for a frame first.
#include "touch/touch_mouse.h"

#include <algorithm>
#include <cmath>

namespace {
// A finger's pixels for each pixel the pointer moves while it drags: the screens turn the
// view five window pixels for each pixel a mouse drags.
constexpr int kFingerPerPointer = 5;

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
    restX_ = restY_ = 0;
    return;
  }
  if (event.type != SDL_FINGERDOWN && event.type != SDL_FINGERMOTION && event.type != SDL_FINGERUP)
    return;
  const SDL_TouchFingerEvent& f = event.tfinger;
  if (f.touchId == SDL_MOUSE_TOUCHID) return;  // a mouse's presses that SDL also sends as touches
  if (windowWidth <= 0 || windowHeight <= 0) return;
  const int x = toPixel(f.x, windowWidth), y = toPixel(f.y, windowHeight);
  if (oneToOne_ && pinch(event, f.x * windowWidth, f.y * windowHeight)) return;
  if (event.type == SDL_FINGERDOWN) {
    if (fingerDown_) return;
    fingerDown_ = true;
    finger_ = f.fingerId;
    leads_ = true;
    fingerX_ = pointerX_ = x;
    fingerY_ = pointerY_ = y;
    steps_.push_back({x, y, false, false});
    steps_.push_back({x, y, true, false});
    return;
  }
  if (!fingerDown_ || f.fingerId != finger_ || steps_.empty()) return;
  follow(x, y, windowWidth, windowHeight);
  Step& last = steps_.back();
  if (event.type == SDL_FINGERMOTION) {
    // The press not yet shown moves with the finger: its first frame drags from the landing.
    // A move after the last frame is a frame still to show, held, so that a lift in the same
    // frame cannot swallow the drag's last part.
    last = {pointerX_, pointerY_, true, false};
    return;
  }
  fingerDown_ = false;
  if (last.seen)
    last = {pointerX_, pointerY_, false, false};
  else
    steps_.push_back({pointerX_, pointerY_, false, false});
}

bool TouchMouse::pinch(const SDL_Event& event, double x, double y) {
  const SDL_TouchFingerEvent& f = event.tfinger;
  if ((event.type == SDL_FINGERDOWN && !fingerDown_) || (fingerDown_ && f.fingerId == finger_))
    firstX_ = x, firstY_ = y;
  if (!pinching_) {
    if (event.type != SDL_FINGERDOWN || !fingerDown_ || f.fingerId == finger_) return false;
    pinching_ = true;
    second_ = f.fingerId;
    secondX_ = x, secondY_ = y;
    pinchFrom_ = std::hypot(secondX_ - firstX_, secondY_ - firstY_);
    pinchTold_ = 0;
    // The first finger's press is let go where the pointer is: a pinch drags nothing.
    Step& last = steps_.back();
    if (last.seen)
      last = {pointerX_, pointerY_, false, false};
    else
      steps_.push_back({pointerX_, pointerY_, false, false});
    return true;
  }
  if (f.fingerId == second_) secondX_ = x, secondY_ = y;
  if (event.type == SDL_FINGERUP && (f.fingerId == second_ || f.fingerId == finger_)) {
    // The pinch ends with either finger; the other is done with until it lifts too.
    pinching_ = false;
    fingerDown_ = false;
    return true;
  }
  if (pinchFrom_ > 0) {
    const double ratio = std::hypot(secondX_ - firstX_, secondY_ - firstY_) / pinchFrom_;
    const int notches = static_cast<int>(std::lround(std::log(ratio) / std::log1p(kPinchStep)));
    pinchNotches_ += notches - pinchTold_;
    pinchTold_ = notches;
  }
  return true;
}

void TouchMouse::followOneToOne(bool oneToOne) { oneToOne_ = oneToOne; }

int TouchMouse::takePinchNotches() {
  const int n = pinchNotches_;
  pinchNotches_ = 0;
  return n;
}

void TouchMouse::follow(int x, int y, int windowWidth, int windowHeight) {
  if (oneToOne_) {
    fingerX_ = x;
    fingerY_ = y;
    pointerX_ = x;
    pointerY_ = y;
    return;
  }
  // Whole pointer pixels out of the finger's way so far; integer division leaves the rest
  // with the sign of the way, so a way back cancels it exactly.
  restX_ += x - fingerX_;
  restY_ += y - fingerY_;
  fingerX_ = x;
  fingerY_ = y;
  const int moveX = restX_ / kFingerPerPointer, moveY = restY_ / kFingerPerPointer;
  restX_ -= moveX * kFingerPerPointer;
  restY_ -= moveY * kFingerPerPointer;
  pointerX_ = std::clamp(pointerX_ + moveX, 0, windowWidth - 1);
  pointerY_ = std::clamp(pointerY_ + moveY, 0, windowHeight - 1);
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
