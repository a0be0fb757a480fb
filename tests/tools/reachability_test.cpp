// Which points a visitor can reach on the mini-map, against a walk that presses every pixel
// of the hit region with the viewer's own selection.
#include "tourkit/checking/reachability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <random>

#include "tourkit/checking/press_tree.h"
#include "viewer_decisions/minimap_geometry.h"

using tourkit::findReachable;
using tourkit::Reachability;

namespace {

// Every point reachable from point 0, pressing every whole pixel of the hit region on the
// map of every point reached so far.
std::vector<bool> pressEveryPixel(const std::vector<ViewPoint>& points) {
  std::vector<bool> reached(points.size(), false);
  if (points.empty()) return reached;
  reached[0] = true;
  std::deque<int> queue{0};
  Room room;
  room.points = points;
  while (!queue.empty()) {
    const int c = queue.front();
    queue.pop_front();
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        if (!miniMapContains(x, y)) continue;
        room.currentPoint = c;
        selectMiniMapPoint(room, x, y);
        if (!reached[room.currentPoint]) {
          reached[room.currentPoint] = true;
          queue.push_back(room.currentPoint);
        }
      }
  }
  return reached;
}

}  // namespace

TEST(Reachability, NamedRooms) {
  struct Case {
    const char* name;
    std::vector<ViewPoint> points;
    std::vector<bool> reachable;
    std::vector<int> hiddenBy;  // for each point: -1 or the point that hides it
  } cases[] = {
      {"no points", {}, {}, {}},
      {"a lone point", {{3, 4, 0}}, {true}, {-1}},
      // 6.9 plan units right: its hit position lies beyond the region's last column, but
      // within 9 pixels of it; 5.9 units down lies 20 pixels below the last row.
      {"just beyond the edge, and too far",
       {{0, 0, 0}, {6.9f, 0, 0}, {0, 5.9f, 0}},
       {true, true, false},
       {-1, -1, -1}},
      {"out of reach of 0, reached through 1",
       {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}},
       {true, true, true},
       {-1, -1, -1}},
      {"under a point of lower index",
       {{0, 0, 0}, {2, 1, 0}, {2, 1, 0}},
       {true, true, false},
       {-1, -1, 1}},
      {"under the current point", {{0, 0, 0}, {0, 0, 0}}, {true, false}, {-1, 0}},
      // A circle half covered by a lower point still shows its far half.
      {"half covered", {{0, 0, 0}, {0.3f, 0, 0}}, {true, true}, {-1, -1}},
      {"not a number", {{0, 0, 0}, {std::nanf(""), 0, 0}}, {true, false}, {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reachability r = findReachable(c.points);
    EXPECT_EQ(r.reachable, c.reachable);
    EXPECT_EQ(r.hiddenBy, c.hiddenBy);
    EXPECT_EQ(pressEveryPixel(c.points), c.reachable);
  }
}

TEST(Reachability, PressesItNamesSelectWhatItSays) {
  const std::vector<ViewPoint> points = {{0, 0, 0}, {6.9f, 0, 0}, {3, -4.5f, 0}, {0.2f, 0, 0}};
  const Reachability r = findReachable(points);
  for (std::size_t i = 1; i < points.size(); ++i) {
    ASSERT_TRUE(r.reachable[i]) << i;
    Room room;
    room.points = points;
    room.currentPoint = r.reachedFrom[i];
    ASSERT_TRUE(miniMapContains(r.pressX[i], r.pressY[i]));
    selectMiniMapPoint(room, r.pressX[i], r.pressY[i]);
    EXPECT_EQ(room.currentPoint, static_cast<int>(i));
  }
}

// Rooms of points scattered, crowded and on the edges: the same verdict as pressing every
// pixel.
TEST(Reachability, AgreesWithPressingEveryPixel) {
  std::mt19937 random(20261212);
  for (int room = 0; room < 40; ++room) {
    std::uniform_real_distribution<float> x(-9, 9), y(-7, 7);
    const float grid = room % 3 == 0 ? 0.25f : 0;  // some rooms on a coarse grid, to collide
    std::vector<ViewPoint> points(2 + room % 7);
    for (ViewPoint& p : points) {
      p.x = x(random);
      p.y = y(random);
      if (grid > 0) {
        p.x = std::round(p.x / 2) * grid * 8;
        p.y = std::round(p.y / 2) * grid * 8;
      }
    }
    SCOPED_TRACE("room " + std::to_string(room));
    EXPECT_EQ(findReachable(points).reachable, pressEveryPixel(points));
  }
}

TEST(Reachability, ThousandsOfPointsInOnePlaceStayQuick) {
  // Not a timing: a walk that tried every pixel for every pair would not end in the test's
  // time limit.
  std::vector<ViewPoint> points(20000, ViewPoint{1, 1, 0});
  const Reachability r = findReachable(points);
  EXPECT_TRUE(r.reachable[0]);
  EXPECT_FALSE(r.reachable[1]);
  EXPECT_EQ(r.hiddenBy[19999], 0);
}

namespace {

// Layouts where a shortcut in the press lookup would show: points in one spot, a
// hundred-thousandth apart, on a line, on a ring at the circle's radius, at the region's
// edges, not finite or huge, and random crowds.
std::vector<std::pair<std::string, std::vector<ViewPoint>>> pressLayouts() {
  std::vector<std::pair<std::string, std::vector<ViewPoint>>> layouts;
  const float radius = 9 / 21.942857f;  // plan units: the hit radius on the mini-map
  layouts.push_back({"one spot", std::vector<ViewPoint>(30, ViewPoint{1, 1, 0})});
  std::vector<ViewPoint> near, line, ring, crowd;
  // Over 64 points near one another, so that the walk asks the tree rather than all of them.
  for (int i = 0; i < 100; ++i) {
    near.push_back({1 + i * 1e-5f, 1 - (i % 3) * 1e-5f, 0});
    line.push_back({-2 + i * 0.04f, 0.5f + i * 0.012f, 0});
    if (i >= 40) continue;
    const double a = i * 0.157;
    for (const float r : {radius, radius * 0.999f, radius * 1.001f})
      ring.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0});
  }
  // The middle of each ring's points is at point 0, so its circle meets theirs at the radius.
  ring.insert(ring.begin(), ViewPoint{0, 0, 0});
  layouts.push_back({"a hundred-thousandth apart", near});
  layouts.push_back({"on a line", line});
  layouts.push_back({"on a ring at the radius", ring});
  layouts.push_back(
      {"edges of the region",
       {{0, 0, 0}, {6.9f, 0, 0}, {-6.7f, 5.2f, 0}, {6.66f, -5.0f, 0}, {0, 5.35f, 0}}});
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  layouts.push_back({"not finite and huge",
                     {{0, 0, 0},
                      {nan, 0, 0},
                      {0.1f, inf, 0},
                      {-inf, 0, 0},
                      {1e30f, 0, 0},
                      {3.4e38f, -3.4e38f, 0},
                      {0.2f, 0.1f, 0},
                      {1e-30f, 1e-30f, 0}}});
  layouts.push_back({"huge, around a huge point 0",
                     {{1e30f, 1e30f, 0}, {1e30f, 1e30f, 0}, {-1e30f, 1e30f, 0}, {0, 0, 0}}});
  std::mt19937 random(7);
  for (int room = 0; room < 12; ++room) {
    const float spread = room % 3 == 0 ? 0.01f : room % 3 == 1 ? 0.5f : 6;
    std::uniform_real_distribution<float> d(-spread, spread);
    std::vector<ViewPoint> points(room % 2 ? 3 + room * 5 : 70 + room * 10);
    for (ViewPoint& p : points) p = {1 + d(random), 2 + d(random), 0};
    layouts.push_back({"random within " + std::to_string(spread) + ", " +
                           std::to_string(points.size()) + " points",
                       points});
  }
  return layouts;
}

bool sameReachability(const Reachability& a, const Reachability& b) {
  return a.reachable == b.reachable && a.hiddenBy == b.hiddenBy &&
         a.nearestReachable == b.nearestReachable && a.reachedFrom == b.reachedFrom &&
         a.pressX == b.pressX && a.pressY == b.pressY && a.circlePixels == b.circlePixels &&
         a.pressablePixels == b.pressablePixels && a.mostlyUnder == b.mostlyUnder;
}

}  // namespace

// The press tree answers every pixel of the hit region as selectMiniMapPoint does on the
// whole room, whichever finite point is on show.
TEST(Reachability, PressTreeSelectsWhatTheViewerSelects) {
  for (const auto& [name, points] : pressLayouts()) {
    SCOPED_TRACE(name);
    const tourkit::PressTree tree = tourkit::buildPressTree(points);
    Room room;
    room.points = points;
    int mismatches = 0;
    for (std::size_t c = 0; c < points.size(); c += 1 + points.size() / 7) {
      if (!std::isfinite(points[c].x) || !std::isfinite(points[c].y)) continue;
      for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
          if (!miniMapContains(x, y)) continue;
          room.currentPoint = static_cast<int>(c);
          selectMiniMapPoint(room, x, y);
          const int expected = room.currentPoint == static_cast<int>(c) ? -1 : room.currentPoint;
          mismatches += tourkit::pressSelects(tree, points, static_cast<int>(c), x, y) != expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// The whole walk, with every verdict, hider, press and circle measure, is the same through
// the press tree as through asking every point near the one on show.
TEST(Reachability, PressTreeWalksAsEveryPointDoes) {
  for (const auto& [name, points] : pressLayouts()) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(sameReachability(findReachable(points, tourkit::PressLookup::Tree),
                                 findReachable(points, tourkit::PressLookup::AllNearby)));
  }
}
