// A sphere room's decisions: the direction under a pixel (a perspective), the drag that keeps
// it there, keys, wheel and the pitch's limits, and the arrows on the floor.
#include "viewer_decisions/sphere_decisions.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double kDeg = 3.14159265358979323846 / 180;

double angleApart(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}
}  // namespace

TEST(SphereDecisions, ThePixelUnderThePointerLooksWhereAPerspectiveLooks) {
  struct Case {
    float offset, pitch, fov;
    double x, y;     // window pixel (its centre is x + 0.5)
    double yaw, up;  // degrees
  };
  const double atHalf = std::atan(0.5) / kDeg;  // a quarter of the window off the centre
  const Case cases[] = {
      // The window's centre looks along the heading and the pitch.
      {0, 0, 90, 511.5, 383.5, 0, 0},
      {0.5f, 0, 90, 511.5, 383.5, 90, 0},
      {-0.25f, 30, 90, 511.5, 383.5, -45, 30},
      // The edges lie 45 degrees off at 90 across: the tangent, not a linear share of it.
      {0, 0, 90, 1023.5, 383.5, -45, 0},
      {0, 0, 90, -0.5, 383.5, 45, 0},
      {0, 0, 90, 767.5, 383.5, -atHalf, 0},
      // 768 rows are 73.7 degrees from top to bottom at 90 across.
      {0, 0, 90, 511.5, -0.5, 0, std::atan(0.75) / kDeg},
      {0, 0, 30, 1023.5, 383.5, -15, 0},
      // Straight down, the bottom of the window looks back past the pole.
      {0, -90, 90, 511.5, 767.5, 180, -90 + std::atan(0.75) / kDeg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.offset << " " << c.pitch << " " << c.fov << " at " << c.x << "," << c.y);
    const SphereDirection d = directionAt(c.offset, c.pitch, c.fov, c.x, c.y);
    EXPECT_NEAR(d.pitch, c.up, 1e-6) << "pitch";
    EXPECT_LT(angleApart(d.yaw, c.yaw), 1e-6) << d.yaw;
  }
}

TEST(SphereDecisions, ADragKeepsWhatWasUnderThePointerUnderIt) {
  struct Case {
    float offset, pitch, fov;
    double fromX, fromY, toX, toY;
  };
  const Case cases[] = {
      {0, 0, 90, 512, 384, 700, 384},  // across
      {0, 0, 90, 512, 384, 512, 600},  // down: the view looks up
      {0.3f, 20, 60, 100, 100, 900, 700},
      {-0.9f, -40, 110, 1000, 50, 30, 760},  // across the back of the sphere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.fromX << "," << c.fromY << " to " << c.toX << "," << c.toY);
    const SphereDirection grabbed = directionAt(c.offset, c.pitch, c.fov, c.fromX, c.fromY);
    float offset = c.offset, pitch = c.pitch;
    lookWith(grabbed, c.fov, c.toX, c.toY, offset, pitch);
    EXPECT_GE(offset, -1);
    EXPECT_LE(offset, 1);
    const SphereDirection now = directionAt(offset, pitch, c.fov, c.toX, c.toY);
    EXPECT_NEAR(now.pitch, grabbed.pitch, 1e-3);
    EXPECT_LT(angleApart(now.yaw, grabbed.yaw), 1e-3);
  }
  // A drag that would carry the centre past a pole stops it there, and the picture does not
  // turn over.
  const SphereDirection low = directionAt(0, -40, 90, 511.5, 767);
  float offset = 0, pitch = -40;
  lookWith(low, 90, 511.5, 0, offset, pitch);
  EXPECT_FLOAT_EQ(pitch, -90);
  EXPECT_NEAR(offset, 0, 1e-6);
}

TEST(SphereDecisions, KeysTurnLookAndZoomWithinTheirLimits) {
  float offset = 0;
  SphereViewState view;
  applySphereKey(offset, view, SDLK_LEFT, true);
  applySphereKey(offset, view, SDLK_LEFT, false);  // a release turns too, as in a band room
  EXPECT_FLOAT_EQ(offset, 0.02f);
  applySphereKey(offset, view, SDLK_RIGHT, true);
  EXPECT_FLOAT_EQ(offset, 0.01f);
  for (int i = 0; i < 10; ++i) applySphereKey(offset, view, SDLK_UP, i % 2 == 0);
  EXPECT_NEAR(view.pitch, 18, 1e-4);
  for (int i = 0; i < 200; ++i) applySphereKey(offset, view, SDLK_UP, true);
  EXPECT_FLOAT_EQ(view.pitch, 90);
  for (int i = 0; i < 200; ++i) applySphereKey(offset, view, SDLK_DOWN, true);
  EXPECT_FLOAT_EQ(view.pitch, -90);
  // + and - zoom on a press or a repeat, not on the release.
  applySphereKey(offset, view, SDLK_PLUS, true);
  applySphereKey(offset, view, SDLK_PLUS, false);
  EXPECT_FLOAT_EQ(view.fieldOfView, 85);
  applySphereKey(offset, view, SDLK_KP_MINUS, true);
  applySphereKey(offset, view, SDLK_MINUS, true);
  EXPECT_FLOAT_EQ(view.fieldOfView, 95);
  struct Zoom {
    float from;
    int notches;
    float to;
  };
  for (const Zoom z :
       {Zoom{90, 1, 85}, Zoom{90, -3, 105}, Zoom{35, 4, 30}, Zoom{108, -1, 110}, Zoom{90, 100, 30}})
    EXPECT_FLOAT_EQ(zoomed(z.from, z.notches), z.to) << z.from << " " << z.notches;
  EXPECT_FLOAT_EQ(coneHalfAngle(kSphereStartFieldOfView), 45);
}

namespace {
Room plan(std::vector<ViewPoint> points, std::vector<std::int32_t> links, int current = 0) {
  Room room;
  room.points = std::move(points);
  room.links = std::move(links);
  room.currentPoint = current;
  return room;
}
}  // namespace

TEST(SphereDecisions, AnArrowLiesOnTheFloorTowardEachLinkedPoint) {
  // Point 1 to the right on the plan (+x), point 2 up on the mini-map (-y), point 3 not linked,
  // point 4 linked twice.
  const Room room = plan({{0, 0, 0}, {3, 0, 0}, {0, -2, 0}, {-4, 0, 0}, {-1, 1, 0}},
                         {1, 0, 0, 2, 4, 0, 0, 4, 1, 2, 0, 9});
  const std::vector<FloorArrow> arrows = floorArrows(room);
  ASSERT_EQ(arrows.size(), 3u);
  EXPECT_EQ(arrows[0].point, 1);
  EXPECT_NEAR(arrows[0].yaw, 0, 1e-9);
  EXPECT_EQ(arrows[1].point, 2);
  EXPECT_NEAR(arrows[1].yaw, 90, 1e-9);
  EXPECT_EQ(arrows[2].point, 4);
  EXPECT_NEAR(arrows[2].yaw, -135, 1e-9);
  // Its centre lies between 15 and 30 degrees below the horizon, at its heading.
  const double below = std::atan(1 / kArrowDistance) / kDeg;
  EXPECT_GT(below, 15);
  EXPECT_LT(below, 30);
  EXPECT_EQ(arrowAt(arrows, {90, -below}), 1);
  EXPECT_EQ(arrowAt(arrows, {-135, -below}), 2);
  EXPECT_EQ(arrowAt(arrows, {45, -below}), -1);
  EXPECT_EQ(arrowAt(arrows, {0, 10}), -1);   // above the horizon there is no floor
  EXPECT_EQ(arrowAt(arrows, {0, -89}), -1);  // under the feet
  // No current point, no arrows.
  EXPECT_TRUE(floorArrows(plan({{0, 0, 0}}, {0, 0}, 3)).empty());
}

TEST(SphereDecisions, ArrowsCloserThanTheirWidthAreSetApartSoEachCanBePressed) {
  const Room room = plan({{0, 0, 0}, {4, 0, 0}, {4, -0.2f, 0}, {4, 0.1f, 0}}, {0, 1, 0, 2, 0, 3});
  const std::vector<FloorArrow> arrows = floorArrows(room);
  ASSERT_EQ(arrows.size(), 3u);
  for (std::size_t i = 0; i < arrows.size(); ++i)
    for (std::size_t j = i + 1; j < arrows.size(); ++j)
      EXPECT_GE(angleApart(arrows[i].yaw, arrows[j].yaw), arrowSpan() - 1e-6) << i << " " << j;
  const double below = std::atan(1 / kArrowDistance) / kDeg;
  for (std::size_t i = 0; i < arrows.size(); ++i)
    EXPECT_EQ(arrowAt(arrows, {arrows[i].yaw, -below}), static_cast<int>(i));
  // Their order around the turn stays the plan's: the one up on the mini-map is leftmost.
  EXPECT_GT(arrows[1].yaw, arrows[0].yaw);
  EXPECT_LT(arrows[2].yaw, arrows[0].yaw);
}

TEST(SphereDecisions, APressOnAnArrowWalksThereKeepingTheViewAndAPressElsewhereDrags) {
  Room room = plan({{0, 0, 0}, {0, -2, 0}}, {0, 1});
  ViewerState viewer;
  viewer.viewOffset = 0.5f;  // facing point 1
  SphereViewState view;
  view.pitch = -22.5f;
  view.fieldOfView = 70;
  // The arrow lies at the window's centre.
  std::vector<FloorArrow> arrows = floorArrows(room);
  EXPECT_EQ(sphereMouse(room, viewer, view, arrows, 512, 384, false), MouseResult::Stay);
  EXPECT_EQ(view.hoveredArrow, 0);
  sphereMouse(room, viewer, view, arrows, 512, 384, true);
  EXPECT_EQ(room.currentPoint, 1);
  EXPECT_FLOAT_EQ(viewer.viewOffset, 0.5f);
  EXPECT_FLOAT_EQ(view.pitch, -22.5f);
  EXPECT_FLOAT_EQ(view.fieldOfView, 70);
  // Held, the press walks no further; a new press on the arrow back walks back.
  arrows = floorArrows(room);
  sphereMouse(room, viewer, view, arrows, 512, 384, true);
  EXPECT_EQ(room.currentPoint, 1);
  EXPECT_FALSE(view.dragging);
  // A press on the panorama drags it.
  sphereMouse(room, viewer, view, arrows, 512, 200, false);
  EXPECT_EQ(view.hoveredArrow, -1);
  sphereMouse(room, viewer, view, arrows, 512, 200, true);
  sphereMouse(room, viewer, view, arrows, 600, 250, true);
  EXPECT_TRUE(view.dragging);
  EXPECT_NE(viewer.viewOffset, 0.5f);
  // The return button and the mini-map act as in a band room.
  EXPECT_EQ(sphereMouse(room, viewer, view, arrows, 1000, 740, true), MouseResult::ReturnToMenu);
  sphereMouse(room, viewer, view, arrows, 162, 126 + 44, true);  // point 0's circle, 2 units down
  EXPECT_EQ(room.currentPoint, 0);
}
