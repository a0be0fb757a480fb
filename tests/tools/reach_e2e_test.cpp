// The checker's reachability held against the real program: a point it calls reachable is
// reached by pressing where it says, and the points it calls unreachable are not reached by
// pressing where they would have to be.
#include <X11/keysym.h>

#include "e2e/e2e_fixture.h"
#include "tourkit/checking/reachability.h"

namespace {

// Each point's panorama is split in two colours at its middle, so the column below shows
// the left colour or the right one by how far the view is turned: one Left tap (two key
// events, 0.02 panorama units, 102 pixels) carries the seam from the window's centre past
// it, a Right tap brings it back. A flip of that pixel shows a frame that has seen every
// input sent before the tap.
constexpr Spot kMarker{560, 400};
struct Split {
  Rgb left, right;
};
constexpr Split kPanoramas[4] = {{{230, 170, 40}, {40, 150, 210}},
                                 {{200, 60, 60}, {60, 200, 60}},
                                 {{240, 240, 240}, {20, 20, 20}},
                                 {{200, 60, 200}, {240, 200, 120}}};

// Point 0 at the origin; point 1 6.9 plan units to its right, whose circle only a press on
// the hit region's last columns reaches; point 2 5.9 units below point 0, beyond every
// press; point 3 in the same place as point 1, under it.
const std::vector<ViewPoint> kPoints = {{0, 0, 0}, {6.9f, 0, 1}, {0, 5.9f, 2}, {6.9f, 0, 3}};

class ReachE2e : public E2eTest {
 protected:
  void SetUp() override {
    const std::string data = tour + "/data/";
    writeFile(data + "rooms.inf", "hall\n");
    writeSolidJpeg(data + "title.jpg", 256, 192, kTitleColour);
    writeSolidJpeg(data + "menu.jpg", 64, 64, kReturnColour);
    writeSolidJpeg(data + "hall/icon.jpg", 64, 32, kIconColours[0]);
    std::string info;
    for (int i = 0; i < 4; ++i) {
      const Split s = kPanoramas[i];
      writeJpeg(data + "hall/p" + std::to_string(i) + ".jpg", 320, 64,
                [s](int x, int) { return x < 160 ? s.left : s.right; });
      info += "p" + std::to_string(i) + ".jpg\n";
    }
    info += "-\n0\n0\n0\n6.9\n0\n1\n0\n5.9\n2\n6.9\n0\n3\n-\n0\n1\n0\n2\neof\n";
    writeFile(data + "hall/info.rm", info);
  }

  bool enterHall() {
    if (!start()) return false;
    if (!waitForPixel(kOpenSpot.x, kOpenSpot.y, kTitleColour, "the menu's title")) return false;
    const Spot icon = iconCentre(0);
    movePointer(session, icon.x, icon.y);
    pressButton(session, 1);
    const bool chosen = waitForStdout(session, "Button 0 pressed!\n");
    releaseButton(session, 1);
    if (!chosen) ADD_FAILURE() << "the hall was not chosen";
    return chosen && waitForPixel(kMarker.x, kMarker.y, kPanoramas[0].right, "point 0's panorama");
  }

  // Presses at (x, y), taps a key while the button is held, waits for the frame that has
  // seen both, and releases. Returns the point whose panorama then shows, or -1.
  int pressAt(int x, int y) {
    movePointer(session, x, y);
    pressButton(session, 1);
    tapKey(session, turned ? XK_Right : XK_Left);
    turned = !turned;
    int shown = -1;
    waitForScreen(
        "a frame after the press at (" + std::to_string(x) + ", " + std::to_string(y) + ")",
        [&](std::string& seen) {
          Rgb c;
          if (!readPixel(session, kMarker.x, kMarker.y, c)) return false;
          seen = describe(c);
          for (int i = 0; i < 4; ++i)
            if (near(c, turned ? kPanoramas[i].left : kPanoramas[i].right)) {
              shown = i;
              return true;
            }
          return false;
        });
    releaseButton(session, 1);
    return shown;
  }

  bool turned = false;  // the seam is right of the marker
};

}  // namespace

TEST_F(ReachE2e, PressesReachWhatTheCheckerCallsReachableAndNothingElse) {
  const tourkit::Reachability r = tourkit::findReachable(kPoints);
  ASSERT_EQ(r.reachable, (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(r.hiddenBy[2], -1);  // too far
  EXPECT_EQ(r.hiddenBy[3], 1);   // under point 1
  ASSERT_EQ(r.reachedFrom[1], 0);

  ASSERT_TRUE(enterHall());
  // Point 2 would be 129 pixels below the panel's centre, 20 below the last row of the hit
  // region: the presses nearest to it, on that row and a little above, change nothing.
  for (const Spot p : {Spot{162, 235}, Spot{154, 235}, Spot{170, 235}, Spot{162, 228}})
    ASSERT_EQ(pressAt(p.x, p.y), 0) << "press at " << p.x << ", " << p.y;

  // Point 1 lies beyond the region's last column; the checker's press reaches it.
  ASSERT_EQ(pressAt(r.pressX[1], r.pressY[1]), 1)
      << "press at " << r.pressX[1] << ", " << r.pressY[1];

  // Point 3 is at point 1's place: on point 1's map both circles are at the centre, and
  // every press on them keeps point 1.
  for (const Spot p : {Spot{162, 126}, Spot{155, 126}, Spot{169, 126}, Spot{162, 119},
                       Spot{162, 133}, Spot{157, 121}})
    ASSERT_EQ(pressAt(p.x, p.y), 1) << "press at " << p.x << ", " << p.y;
}
