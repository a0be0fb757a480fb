// A touch screen as the mouse the screens read. The screens take the mouse's state once a
// frame (SDL_GetMouseState) and turn the view by how far the pointer moved since the frame
// before, which works for a mouse because a mouse hovers: the pointer is seen where a press
// will start before the press. A finger does not hover. SDL puts its mouse where a finger
// lands and presses in the same instant, so a swipe would turn the view from wherever the
// last touch ended.
//
// Here a finger that lands is first shown for one frame where it landed with no button held,
// then pressed there. While it drags, the pointer moves by a fifth of the finger's way: the
// viewer turns the panorama five window pixels for each pixel a mouse drags, so the
// panorama follows the finger one to one. It lets go where the pointer has got to when it
// lifts. Where a finger lands, and so every tap, is exact. A tap that comes
// and goes between two frames is still shown as its hover, its press and its release, one
// frame each. Only the first finger counts; others are ignored until it lifts. After a touch
// the pointer stays where the finger lifted, as a mouse would, until a real mouse moves or
// presses, which gives the mouse back. SDL's own mouse events made from touches are ignored.
//
// In a sphere room (followOneToOne) the pointer moves with the finger one to one, as the
// sphere's drag keeps what lies under the pointer under it; and a second finger pinches: the
// press is let go, and the pinch is told as wheel notches, one for each kPinchStep of the
// change in the fingers' distance (spread apart: closer, as the wheel rolled away).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>

class TouchMouse {
 public:
  // Takes one event as SDL delivers it; windowWidth by windowHeight is the size in window
  // pixels of the window it happened in, which a finger's position (0 to 1) is scaled to.
  void onEvent(const SDL_Event& event, int windowWidth, int windowHeight);

  // The pointer the screens see this frame while touch leads: returns true with its position
  // and SDL's button mask. Each call is one frame. False when the mouse leads.
  bool frame(int& x, int& y, std::uint32_t& buttons);

  // How a drag moves the pointer: a fifth of the finger's way (band rooms), or all of it, with
  // a second finger's pinch as wheel notches (sphere rooms).
  void followOneToOne(bool oneToOne);

  // Wheel notches pinched since the last call (positive: spread apart, zoom in).
  int takePinchNotches();

  // The fingers' distance change that makes one notch, as a share of the distance the pinch
  // started at: spreading them by a fifth zooms in a notch (5 degrees).
  static constexpr double kPinchStep = 0.2;

 private:
  // Moves the pointer by the finger's way to (x, y), a fifth of it (or all of it, one to one),
  // kept inside the window.
  void follow(int x, int y, int windowWidth, int windowHeight);
  // A second finger's pinch, one to one only: true when the event was the pinch's (a second
  // finger landing, moving or lifting, or the first moving while it lasts). x, y in window
  // pixels, not rounded.
  bool pinch(const SDL_Event& event, double x, double y);

  struct Step {
    int x, y;
    bool pressed;
    bool seen;
  };
  bool leads_ = false;
  bool fingerDown_ = false;
  SDL_FingerID finger_ = 0;
  int fingerX_ = 0, fingerY_ = 0;    // where the finger was last seen, window pixels
  int pointerX_ = 0, pointerY_ = 0;  // where it leads the pointer
  // The finger's way not yet shown as the pointer's (less than kFingerPerPointer pixels
  // either way), kept across drags so that short swipes add up as one long one.
  int restX_ = 0, restY_ = 0;
  // What is still to be shown, oldest first; the last is what stays shown.
  std::deque<Step> steps_;
  bool oneToOne_ = false;
  // A pinch: the second finger, where each finger is, the distance it started at and the
  // notches told so far.
  bool pinching_ = false;
  SDL_FingerID second_ = 0;
  double secondX_ = 0, secondY_ = 0, firstX_ = 0, firstY_ = 0;
  double pinchFrom_ = 0;
  int pinchTold_ = 0, pinchNotches_ = 0;
};
