// A sphere room in the real program, driven through a private X server with real keys, the
// wheel, a drag and a press on an arrow: after each, the window's pixels show the directions
// that the viewer's decisions give for the view it should have reached.
#include <X11/keysym.h>

#include <cmath>

#include "e2e/e2e_fixture.h"
#include "viewer_decisions/sphere_decisions.h"

namespace {
// Spheres of 512 by 256 in 128-pixel tiles, in cells of 22.5 degrees: red counts the cell
// around, green the cell down, blue tells the point (as in the GL tests).
constexpr int kWidth = 512, kHeight = 256, kSide = 128, kAround = 16, kDown = 8;
const std::uint8_t kBlue[] = {60, 200};

Rgb cellColour(int around, int down, int sphere) {
  return {static_cast<std::uint8_t>(8 + 16 * around), static_cast<std::uint8_t>(16 + 32 * down),
          kBlue[sphere]};
}

// A room of two points, 0 at the origin and 1 two units along +x, linked.
void writeSphereTour(const std::string& dir) {
  const std::string data = dir + "/data/";
  writeFile(data + "rooms.inf", "globe\n");
  writeSolidJpeg(data + "title.jpg", 256, 192, kTitleColour);
  writeSolidJpeg(data + "menu.jpg", 64, 64, kReturnColour);
  writeSolidJpeg(data + "globe/icon.jpg", 64, 32, kIconColours[0]);
  std::string spheres;
  for (int s = 0; s < 2; ++s) {
    writeSolidJpeg(data + "globe/band" + std::to_string(s) + ".jpg", 64, 8, {40, 40, 40});
    spheres += "512\n256\n128\n";
    for (int ty = 0; ty < kHeight; ty += kSide)
      for (int tx = 0; tx < kWidth; tx += kSide) {
        const std::string name =
            "s" + std::to_string(s) + "-" + std::to_string(ty) + "-" + std::to_string(tx) + ".png";
        writePng(data + "globe/" + name, kSide, kSide, [=](int x, int y) {
          return cellColour((tx + x) * kAround / kWidth, (ty + y) * kDown / kHeight, s);
        });
        spheres += name + "\n";
      }
    spheres += "-\n";
  }
  writeFile(data + "globe/info.rm", "band0.jpg\nband1.jpg\n-\n0\n0\n0\n2\n0\n1\n-\n0\n1\neof\n");
  writeFile(data + "globe/sphere.rm", spheres + "eof\n");
}

struct View {
  float offset = 0, pitch = 0, fov = 90;
  int sphere = 0;
  double arrowYaw = 0;  // the one arrow's heading: toward point 1 from 0, and back
};

double apart(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

class SphereE2e : public E2eTest {
 protected:
  void SetUp() override { writeSphereTour(tour); }

  // Waits until pixels across the window (clear of the mini-map, the button and cell edges)
  // show the cells the view looks at.
  bool waitForView(const View& v, const std::string& what) {
    return waitForScreen(what, [&](std::string& seen) {
      int checked = 0;
      for (int y = 260; y < 700; y += 61)
        for (int x = 40; x < 940; x += 97) {
          const SphereDirection d = directionAt(v.offset, v.pitch, v.fov, x, y);
          double u = 0.5 - d.yaw / 360;
          u -= std::floor(u);
          const double across = u * kAround, down = (0.5 - d.pitch / 180) * kDown;
          if (std::fabs(across - std::round(across)) < 0.08 ||
              std::fabs(down - std::round(down)) < 0.08 ||
              (d.pitch < -5 && apart(d.yaw, v.arrowYaw) < 25))  // the arrow lies there
            continue;
          const Rgb want = cellColour(static_cast<int>(across) % kAround,
                                      std::min(kDown - 1, static_cast<int>(down)), v.sphere);
          Rgb got;
          if (!readPixel(session, x, y, got) || !near(got, want, 10)) {
            seen = "at " + std::to_string(x) + "," + std::to_string(y) + " " + describe(got) +
                   " for " + describe(want);
            return false;
          }
          ++checked;
        }
      seen = std::to_string(checked) + " pixels";
      return checked > 20;
    });
  }
};

TEST_F(SphereE2e, KeysTheWheelADragAndAnArrowLookAroundAndWalk) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(waitForPixel(kOpenSpot.x, kOpenSpot.y, kTitleColour, "the menu's title"));
  const Spot icon = iconCentre(0);
  movePointer(session, icon.x, icon.y);
  pressButton(session, 1);
  ASSERT_TRUE(waitForStdout(session, "Button 0 pressed!\n"));
  releaseButton(session, 1);
  movePointer(session, 900, 300);
  View v;
  ASSERT_TRUE(waitForView(v, "the start: facing +x, level, 90 degrees across"));

  // Each tap of Up is two events of 1.8 degrees; the wheel away from the visitor zooms in.
  for (int i = 0; i < 5; ++i) tapKey(session, XK_Up);
  v.pitch = 18;
  ASSERT_TRUE(waitForView(v, "18 degrees up"));
  for (int i = 0; i < 2; ++i) {
    pressButton(session, 4);
    releaseButton(session, 4);
  }
  v.fov = 80;
  ASSERT_TRUE(waitForView(v, "zoomed in to 80 degrees"));

  // Down at the floor, the arrow toward point 1 (along +x) lies at the window's centre; a
  // press on it walks there, keeping the heading, the pitch and the zoom.
  for (int i = 0; i < 11; ++i) tapKey(session, XK_Down);
  v.pitch = static_cast<float>(18 - 22 * 1.8);
  ASSERT_TRUE(waitForView(v, "21.6 degrees down"));
  movePointer(session, 512, 394);
  pressButton(session, 1);  // held until the program has seen it, as the mouse is sampled
  v.sphere = 1;
  v.arrowYaw = 180;
  ASSERT_TRUE(waitForView(v, "point 1's sphere, the view kept"));
  releaseButton(session, 1);

  // A drag keeps what was under the pointer under it: the pointer goes in steps of 20 pixels,
  // each waited for, from the middle of a cell (so that where in its first step the program
  // takes the press does not matter), and the cell stays under it all the way.
  int ax = 700;
  double best = 1;
  for (int x = 600; x < 800; ++x) {
    const SphereDirection d = directionAt(v.offset, v.pitch, v.fov, x, 500);
    double u = 0.5 - d.yaw / 360;
    u -= std::floor(u);
    const double off = std::fabs(u * kAround - std::floor(u * kAround) - 0.5);
    if (off < best) best = off, ax = x;
  }
  const SphereDirection grabbed = directionAt(v.offset, v.pitch, v.fov, ax, 500);
  double u = 0.5 - grabbed.yaw / 360;
  u -= std::floor(u);
  const Rgb held = cellColour(static_cast<int>(u * kAround) % kAround,
                              static_cast<int>((0.5 - grabbed.pitch / 180) * kDown), 1);
  movePointer(session, ax, 500);
  pressButton(session, 1);
  for (int step = 1; step <= 15; ++step) {
    const int x = ax - 20 * step, y = 500 - 4 * step;
    movePointer(session, x, y);
    ASSERT_TRUE(waitForPixel(x, y, held,
                             "the grabbed cell under the pointer, step " + std::to_string(step)));
  }
  releaseButton(session, 1);
  requestClose(session);
  EXPECT_TRUE(expectCleanExit());
  EXPECT_EQ(session.program.err, "");
}

}  // namespace
