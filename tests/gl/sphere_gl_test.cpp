// A sphere room in a real GL context: its tile file and tiles loaded from a tour made here, its
// frames run with keys and the wheel pushed as SDL events and the mouse's state wrapped at
// link time (as the program's pointer wraps it), and the view read back pixel by pixel
// against the direction the viewer's decisions say each pixel looks along.
#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gl_context.h"
#include "textures/room_loader.h"
#include "textures/sphere_loader.h"
#include "textures/texture.h"
#include "viewer/minimap.h"
#include "viewer/sphere_view.h"

namespace {
struct Mouse {
  int x = 0, y = 0;
  bool down = false;
} mouse;
}  // namespace

extern "C" Uint32 __wrap_SDL_GetMouseState(int* x, int* y) {
  if (x) *x = mouse.x;
  if (y) *y = mouse.y;
  return mouse.down ? SDL_BUTTON_LMASK : 0;
}

namespace {
// Every sphere is 512 by 256 in 128-pixel tiles, coloured in cells of 22.5 by 22.5 degrees:
// red counts the cell around (16 of them, from the picture's left edge), green the cell down
// (8, from straight up), and blue tells the sphere.
constexpr int kWidth = 512, kHeight = 256, kSide = 128;
constexpr int kCellsAround = 16, kCellsDown = 8;
const std::uint8_t kBlue[] = {60, 200, 130};

Rgb cellColour(int around, int down, int sphere) {
  return {static_cast<std::uint8_t>(8 + 16 * around), static_cast<std::uint8_t>(16 + 32 * down),
          kBlue[sphere]};
}

// A room of three points in a row along the plan's +x, 0 linked to 1 and 1 to 2, each with a
// sphere of its own (and a band panorama, which a sphere room also has).
struct SphereTour {
  std::string before;
  explicit SphereTour(const std::string& dir, const std::string& sphereText = "") {
    char cwd[4096];
    before = getcwd(cwd, sizeof cwd) ? cwd : ".";
    const std::string room = dir + "/data/globe/";
    std::string text;
    for (int s = 0; s < 3; ++s) {
      writePng(room + "band" + std::to_string(s) + ".png", 64, 8, [](int, int) {
        return Rgb{40, 40, 40};
      });
      text += "512\n256\n128\n";
      for (int ty = 0; ty < kHeight; ty += kSide)
        for (int tx = 0; tx < kWidth; tx += kSide) {
          const std::string name = "s" + std::to_string(s) + "-" + std::to_string(ty) + "-" +
                                   std::to_string(tx) + ".png";
          writePng(room + name, kSide, kSide, [=](int x, int y) {
            return cellColour((tx + x) * kCellsAround / kWidth, (ty + y) * kCellsDown / kHeight, s);
          });
          text += name + "\n";
        }
      text += "-\n";
    }
    writeFile(
        room + "info.rm",
        "band0.png\nband1.png\nband2.png\n-\n0\n0\n0\n2\n0\n1\n4\n0\n2\n-\n0\n1\n1\n2\neof\n");
    writeFile(room + "sphere.rm", sphereText.empty() ? text + "eof\n" : sphereText);
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~SphereTour() { EXPECT_EQ(chdir(before.c_str()), 0); }
};

struct Opened {
  Room room;
  SphereRoom spheres;
  ViewerState viewer;
  SphereViewState view;
  ~Opened() {
    releaseSphereRoom(spheres);
    releaseRoom(room);
  }
};

void open(Opened& o) {
  o.room = loadRoom("data/globe/");
  o.spheres = openSphereRoom("data/globe/", o.room);
  o.view.buttonWasDown = true;
}

TextureId button() {
  static TextureId texture = 0;
  if (!texture) texture = textureFromPicture(placeholderPicture());
  return texture;
}

void frame(Opened& o) {
  sphereViewerFrame(SDL_GL_GetCurrentWindow(), o.room, o.viewer, o.view, o.spheres, button());
}

void pushKey(SDL_Keycode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

void pushWheel(int notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

// The view as the frame draws it, without the mini-map and the button (and without the
// arrows, for a view held against the sphere alone).
Image drawView(const Opened& o, bool arrows = true) {
  fillWindow(Rgb{0, 90, 200});
  disturbDrawingState();
  drawSphere(*currentSphereFile(o.spheres, o.room), *currentSphere(o.spheres, o.room),
             o.viewer.viewOffset, o.view);
  if (arrows) drawFloorArrows(floorArrows(o.room), o.viewer.viewOffset, o.view);
  return readWindow();
}

// Checks a grid of pixels away from the mini-map: each shows the cell of the sphere that
// directionAt says it looks at (pixels within a degree of a cell's edge are left out).
void expectViewMatches(const Image& image, const Opened& o, int sphere) {
  int checked = 0, wrong = 0;
  for (int y = 250; y < 760; y += 37)
    for (int x = 8; x < 950; x += 41) {
      const SphereDirection d =
          directionAt(o.viewer.viewOffset, o.view.pitch, o.view.fieldOfView, x, y);
      double u = 0.5 - d.yaw / 360;
      u -= std::floor(u);
      const double v = 0.5 - d.pitch / 180;
      const double across = u * kCellsAround, down = v * kCellsDown;
      const double edge = 1.0 / 22.5;  // a degree, in cells
      if (std::fabs(across - std::round(across)) < edge ||
          std::fabs(down - std::round(down)) < edge)
        continue;
      const Rgb want = cellColour(static_cast<int>(across) % kCellsAround,
                                  std::min(kCellsDown - 1, static_cast<int>(down)), sphere);
      ++checked;
      if (!colourNear(image.at(x, y), want, 6)) {
        if (++wrong <= 5)
          ADD_FAILURE() << "at " << x << "," << y << " (yaw " << d.yaw << ", pitch " << d.pitch
                        << "): " << colourNear(image.at(x, y), want, 6).message();
      }
    }
  EXPECT_GT(checked, 150);
  EXPECT_EQ(wrong, 0) << "of " << checked;
}

struct SphereGlTest : GlTest {};
}  // namespace

TEST_F(SphereGlTest, KeysTheWheelAndADragTurnTheViewAndEachPixelShowsWhereItLooks) {
  SphereTour tour(dir);
  Opened o;
  open(o);
  ASSERT_TRUE(o.spheres.active);
  mouse = {700, 600, false};
  frame(o);
  // The first frame needs only the current point's sphere; one tile of the next follows it.
  ASSERT_LE(o.spheres.held.size(), 2u);
  EXPECT_EQ(o.view.pitch, 0);
  EXPECT_EQ(o.view.fieldOfView, 90);
  expectViewMatches(drawView(o, false), o, 0);

  // Up and Left, each event a step; the wheel rolled away from the visitor zooms in.
  for (int i = 0; i < 5; ++i) pushKey(SDLK_UP, i % 2 == 0);
  for (int i = 0; i < 4; ++i) pushKey(SDLK_LEFT, i % 2 == 0);
  pushWheel(3);
  frame(o);
  EXPECT_NEAR(o.view.pitch, 9, 1e-4);
  EXPECT_NEAR(o.viewer.viewOffset, 0.04, 1e-6);
  EXPECT_EQ(o.view.fieldOfView, 75);
  expectViewMatches(drawView(o, false), o, 0);

  // A drag keeps what lay under the pointer under it.
  const SphereDirection grabbed =
      directionAt(o.viewer.viewOffset, o.view.pitch, o.view.fieldOfView, 300, 500);
  mouse = {300, 500, true};
  frame(o);
  mouse = {640, 330, true};
  frame(o);
  const SphereDirection now =
      directionAt(o.viewer.viewOffset, o.view.pitch, o.view.fieldOfView, 640, 330);
  EXPECT_NEAR(now.yaw, grabbed.yaw, 1e-3);
  EXPECT_NEAR(now.pitch, grabbed.pitch, 1e-3);
  mouse.down = false;
  frame(o);
  expectViewMatches(drawView(o, false), o, 0);

  // Straight up the view stops; the widest view is 110 across.
  for (int i = 0; i < 100; ++i) pushKey(SDLK_UP, true);
  pushWheel(-20);
  frame(o);
  EXPECT_EQ(o.view.pitch, 90);
  EXPECT_EQ(o.view.fieldOfView, 110);
  expectViewMatches(drawView(o, false), o, 0);
  for (int i = 0; i < 200; ++i) pushKey(SDLK_DOWN, true);
  frame(o);
  EXPECT_EQ(o.view.pitch, -90);
  expectViewMatches(drawView(o, false), o, 0);
}

TEST_F(SphereGlTest, AnArrowLiesWhereThePlanPutsItAndAPressOnItWalksThere) {
  SphereTour tour(dir);
  Opened o;
  open(o);
  // Point 1 lies along +x: facing it, 22.5 degrees down, its arrow is at the window's centre.
  o.view.pitch = -22.5f;
  mouse = {512, 384, false};
  frame(o);
  EXPECT_EQ(o.view.hoveredArrow, 0);
  Image image = drawView(o);
  EXPECT_TRUE(colourNear(image.at(512, 384), Rgb{255, 204, 51}, 16));  // tinted under the pointer
  mouse = {512, 300, false};
  frame(o);
  image = drawView(o);
  // White when the pointer is elsewhere, over the sphere's (120, 144, 60) there.
  EXPECT_TRUE(colourNear(image.at(512, 384), Rgb{228, 233, 216}, 16));
  EXPECT_TRUE(colourNear(image.at(540, 470), Rgb{136, 176, 60}, 6));  // the floor nearer
  // Turned away, the arrow is behind the visitor: only the sphere shows there.
  o.viewer.viewOffset = 1;
  frame(o);
  EXPECT_EQ(floorArrows(o.room).size(), 1u);
  expectViewMatches(drawView(o, false), o, 0);

  // A press on it walks to point 1, keeping the heading, the pitch and the zoom.
  o.viewer.viewOffset = 0;
  pushWheel(2);
  mouse = {512, 384, false};
  frame(o);
  mouse.down = true;
  frame(o);
  EXPECT_EQ(o.room.currentPoint, 1);
  EXPECT_EQ(o.viewer.viewOffset, 0);
  EXPECT_FLOAT_EQ(o.view.pitch, -22.5f);
  EXPECT_EQ(o.view.fieldOfView, 80);
  mouse = {512, 200, false};
  frame(o);
  expectViewMatches(drawView(o, false), o, 1);
  // Point 1 has two arrows: ahead to point 2 and behind back to 0.
  EXPECT_EQ(floorArrows(o.room).size(), 2u);
}

TEST_F(SphereGlTest, WalkingBackAndForthHoldsAtMostThreeSpheres) {
  SphereTour tour(dir);
  Opened o;
  open(o);
  mouse = {512, 200, false};
  for (int walk = 0; walk < 30; ++walk) {
    o.room.currentPoint = walk % 3;
    for (int f = 0; f < 4; ++f) {
      frame(o);
      ASSERT_NE(currentSphere(o.spheres, o.room), nullptr);  // whole whenever it is shown
      EXPECT_LE(o.spheres.held.size(), kSpheresHeld);
    }
  }
}

TEST_F(SphereGlTest, AFaultyTileFileOrTileShowsTheRoomAsItsBandWithOneLine) {
  struct Case {
    const char* name;
    std::string sphereText;  // "" for the good one, with a tile spoiled by damage
    std::string damage;      // a tile file to overwrite, or ""
    std::string expected;    // on standard error
  };
  const Case cases[] = {
      {"a count of spheres other than the pictures'", "2\n1\n1\na\nb\n-\neof\n", "",
       "'data/globe/sphere.rm': line 7: it gives 1 spheres for the room's 3 pictures"},
      {"a width that is no number", "51x\n", "",
       "'data/globe/sphere.rm': line 1: the sphere's width must be a whole number"},
      {"a tile of the wrong size", "", "s0-0-128.png",
       "'data/globe/sphere.rm': line 5: tile 's0-0-128.png' cannot be shown: it is 16 by 16 "
       "pixels, not the 128 by 128 of its place in the sphere; the room is shown as its band"},
      {"a tile that is no picture", "", "s0-128-0.png",
       "'data/globe/sphere.rm': line 8: tile 's0-128-0.png' cannot be shown: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SphereTour tour(dir + "/" + std::to_string(&c - cases), c.sphereText);
    if (c.damage == "s0-0-128.png")
      writePng("data/globe/" + c.damage, 16, 16, [](int, int) { return Rgb{}; });
    else if (!c.damage.empty())
      writeFile("data/globe/" + c.damage, "not a picture");
    Opened o;
    testing::internal::CaptureStderr();
    open(o);
    mouse = {512, 200, false};
    frame(o);
    frame(o);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(o.spheres.active);
    EXPECT_TRUE(o.spheres.held.empty());
    EXPECT_NE(err.find("ostrivane: " + c.expected), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}
