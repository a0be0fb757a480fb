// A touch screen as the mouse the screens read. The screens take the mouse's state once a
// frame (SDL_GetMouseState) and turn the view by how far the pointer moved since the frame
// before, which works for a mouse because a mouse hovers: the pointer is seen where a press
// will start before the press. A finger does not hover. SDL puts its mouse where a finger
// lands and presses in the same instant, so a swipe would turn the view from wherever the
// last touch ended.
//
// Here a finger that lands is first shown for one frame where it landed with no button held,
// then pressed there; it drags while it moves and lets go where it lifts. A tap that comes
// and goes between two frames is still shown as its hover, its press and its release, one
// frame each. Only the first finger counts; others are ignored until it lifts. After a touch
// the pointer stays where the finger lifted, as a mouse would, until a real mouse moves or
// presses, which gives the mouse back. SDL's own mouse events made from touches are ignored.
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

 private:
  struct Step {
    int x, y;
    bool pressed;
    bool seen;
  };
  bool leads_ = false;
  bool fingerDown_ = false;
  SDL_FingerID finger_ = 0;
  // What is still to be shown, oldest first; the last is what stays shown.
  std::deque<Step> steps_;
};
