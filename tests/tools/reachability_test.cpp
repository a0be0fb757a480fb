// Which points a visitor can reach on the mini-map, against a walk that presses every pixel
// of the hit region with the viewer's own selection.
#include "tourkit/checking/reachability.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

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
