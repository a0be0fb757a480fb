// Touch as the screens' mouse: what each frame sees for a sequence of SDL's touch events, and
// the viewer's drag fed with it.
#include "touch/touch_mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer_decisions/viewer_decisions.h"

namespace {
constexpr int kWidth = 1024, kHeight = 768;
// The viewer shows 0.2 panorama units across the window's 1024 pixels.
constexpr float kWindowPixelsPerUnit = 1024.0f / 0.2f;

SDL_Event finger(Uint32 type, float x, float y, SDL_FingerID id = 7) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}
SDL_Event down(float x, float y, SDL_FingerID id = 7) { return finger(SDL_FINGERDOWN, x, y, id); }
SDL_Event move(float x, float y, SDL_FingerID id = 7) { return finger(SDL_FINGERMOTION, x, y, id); }
SDL_Event up(float x, float y, SDL_FingerID id = 7) { return finger(SDL_FINGERUP, x, y, id); }
SDL_Event mouseMotion(Uint32 which) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = 3;
  return e;
}

// One frame as text: "x,y" with "+" when the button is held, "mouse" when the mouse leads.
std::string frame(TouchMouse& touch) {
  int x = -1, y = -1;
  std::uint32_t buttons = 0;
  if (!touch.frame(x, y, buttons)) return "mouse";
  return std::to_string(x) + "," + std::to_string(y) + (buttons == SDL_BUTTON_LMASK ? "+" : "");
}

// A step of a script: events that arrive, then the frame that follows.
struct Step {
  std::vector<SDL_Event> events;
  std::string seen;
};
}  // namespace

TEST(TouchMouse, FramesSeenForTouchSequences) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"no touch yet: the mouse leads", {{{}, "mouse"}}},
      {"a landing hovers one frame, then presses, drags and lets go",
       {{{down(0.5f, 0.5f)}, "512,384"},
        {{}, "512,384+"},
        {{move(0.25f, 0.5f)}, "461,384+"},  // a fifth of 256 pixels to the left
        {{up(0.25f, 0.5f)}, "461,384"},
        {{}, "461,384"}}},
      {"a tap between two frames: hover, press, release, a frame each",
       {{{down(0.1f, 0.2f), up(0.1f, 0.2f)}, "102,153"},
        {{}, "102,153+"},
        {{}, "102,153"},
        {{}, "102,153"}}},
      {"a finger that moves before its press is shown presses where it is",
       {{{down(0.5f, 0.5f)}, "512,384"}, {{move(0.6f, 0.5f)}, "532,384+"}}},
      {"a move and the lift in one frame: the move is shown held, then the lift",
       {{{down(0.5f, 0.5f)}, "512,384"},
        {{}, "512,384+"},
        {{move(0.75f, 0.5f), up(0.75f, 0.5f)}, "563,384+"},
        {{}, "563,384"}}},
      {"a drag's fractions of a pixel add up: four moves of 3 go as far as one of 12",
       {{{down(0.5f, 0.5f)}, "512,384"},
        {{move(515 / 1024.0f, 0.5f)}, "512,384+"},
        {{move(518 / 1024.0f, 0.5f)}, "513,384+"},
        {{move(521 / 1024.0f, 0.5f)}, "513,384+"},
        {{move(524 / 1024.0f, 0.5f)}, "514,384+"},
        {{up(524 / 1024.0f, 0.5f)}, "514,384"}}},
      {"a way back cancels the way out exactly",
       {{{down(0.5f, 0.5f)}, "512,384"},
        {{move(519 / 1024.0f, 0.5f)}, "513,384+"},
        {{move(0.5f, 0.5f)}, "512,384+"}}},
      {"a second finger is ignored until the first lifts",
       {{{down(0.5f, 0.5f)}, "512,384"},
        {{down(0.9f, 0.9f, 8), move(0.1f, 0.1f, 8)}, "512,384+"},
        {{up(0.5f, 0.5f), up(0.1f, 0.1f, 8)}, "512,384"}}},
      {"edges and beyond stay inside the window",
       {{{down(1.0f, 1.5f)}, "1023,767"}, {{move(-0.5f, 0.0f)}, "819,614+"}}},
      {"a real mouse gives the mouse back; SDL's mouse made from touch does not",
       {{{down(0.5f, 0.5f), mouseMotion(SDL_TOUCH_MOUSEID)}, "512,384"},
        {{mouseMotion(0)}, "mouse"},
        {{up(0.5f, 0.5f)}, "mouse"}}},
  };
  for (const Case& c : cases) {
    TouchMouse touch;
    int n = 0;
    for (const Step& step : c.steps) {
      for (const SDL_Event& e : step.events) touch.onEvent(e, kWidth, kHeight);
      EXPECT_EQ(frame(touch), step.seen) << c.what << ", frame " << n;
      ++n;
    }
  }
}

// A swipe turns the view by its own length in window pixels (a mouse drag of that length
// turns it five times as far), and swipes add up: four swipes of 40 pixels to the right turn
// it as far as one of 160, and so do four of 7 as one of 28.
TEST(TouchMouse, SwipesTurnTheViewerAndAddUp) {
  auto turn = [](const std::vector<std::pair<int, int>>& swipes) {
    TouchMouse touch;
    Room room;  // no points: the mini-map holds nothing to press
    ViewerState state;
    state.lastMouseX = 900;  // where an earlier touch ended
    auto frameIn = [&] {
      int x = 0, y = 0;
      std::uint32_t buttons = 0;
      ASSERT_TRUE(touch.frame(x, y, buttons));
      viewerMouse(room, state, x, y, buttons != 0);
    };
    for (const auto& [from, length] : swipes) {
      const float y = 500.0f / kHeight;
      touch.onEvent(down(from / float(kWidth), y), kWidth, kHeight);
      frameIn();
      for (int step = 1; step <= 4; ++step) {
        touch.onEvent(move((from + length * step / 4) / float(kWidth), y), kWidth, kHeight);
        frameIn();
      }
      touch.onEvent(up((from + length) / float(kWidth), y), kWidth, kHeight);
      frameIn();
    }
    return state.viewOffset;
  };
  const float one = turn({{400, 160}});
  EXPECT_NEAR(one, 160.0f / kWindowPixelsPerUnit, 1e-6);
  EXPECT_NEAR(turn({{400, 40}, {400, 40}, {400, 40}, {400, 40}}), one, 1e-6);
  EXPECT_NEAR(turn({{400, 40}, {600, 40}, {500, 40}, {420, 40}}), one, 1e-6);
  EXPECT_NEAR(turn({{400, 7}, {600, 7}, {500, 7}, {420, 7}}), turn({{400, 28}}), 1e-6);
  EXPECT_NEAR(turn({{400, 28}}), 25.0f / kWindowPixelsPerUnit, 1e-6);  // 5 pointer pixels
}

TEST(TouchMouse, InASphereRoomAFingerDragsOneToOneAndTwoPinchAsTheWheel) {
  TouchMouse touch;
  touch.followOneToOne(true);
  touch.onEvent(down(0.5f, 0.5f), kWidth, kHeight);
  EXPECT_EQ(frame(touch), "512,384");
  EXPECT_EQ(frame(touch), "512,384+");
  touch.onEvent(move(0.6f, 0.45f), kWidth, kHeight);
  EXPECT_EQ(frame(touch), "614,345+");  // the finger's own way, not a fifth of it
  // A second finger lets the press go and pinches: spread to 1.2 times apart, then 1.44 times,
  // a notch each (zoom in); pinched back together past the start, notches out.
  touch.onEvent(down(0.5f, 0.45f, 8), kWidth, kHeight);
  EXPECT_EQ(frame(touch), "614,345");
  const float dx = 0.1f;  // the fingers start a tenth of the width apart
  touch.onEvent(move(0.6f - dx * 1.2f, 0.45f, 8), kWidth, kHeight);
  EXPECT_EQ(touch.takePinchNotches(), 1);
  touch.onEvent(move(0.6f - dx * 1.44f, 0.45f, 8), kWidth, kHeight);
  EXPECT_EQ(touch.takePinchNotches(), 1);
  touch.onEvent(move(0.6f - dx * 0.7f, 0.45f, 8), kWidth, kHeight);
  EXPECT_EQ(touch.takePinchNotches(), -4);  // 0.7 times apart: two notches out from the start
  EXPECT_EQ(touch.takePinchNotches(), 0);
  // The first finger's moves during the pinch drag nothing; lifting ends it.
  touch.onEvent(move(0.65f, 0.45f), kWidth, kHeight);
  EXPECT_EQ(frame(touch), "614,345");
  touch.onEvent(up(0.65f, 0.45f, 8), kWidth, kHeight);
  touch.onEvent(move(0.9f, 0.9f), kWidth, kHeight);
  EXPECT_EQ(frame(touch), "614,345");
  // In a band room a second finger is ignored, as before.
  TouchMouse band;
  band.onEvent(down(0.5f, 0.5f), kWidth, kHeight);
  band.onEvent(down(0.3f, 0.5f, 8), kWidth, kHeight);
  band.onEvent(move(0.1f, 0.5f, 8), kWidth, kHeight);
  EXPECT_EQ(band.takePinchNotches(), 0);
}
