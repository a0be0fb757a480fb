// Places of the tour: headings as view offsets and back, the spots where presses choose
// icons and mini-map points (checked against the screens' own decisions), the chosen room.
#include "app/place.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include "menu/menu.h"
#include "viewer_decisions/minimap_geometry.h"

namespace {
Room roomOf(std::vector<ViewPoint> points, std::int32_t current = 0) {
  Room room;
  room.points = std::move(points);
  room.currentPoint = current;
  return room;
}
}  // namespace

TEST(Heading, OffsetsOfHeadings) {
  struct Case {
    double heading;
    float offset;
  };
  // Column 0 at the window's centre is offset 1 (or -1, the same view); the picture's middle
  // column, offset 0, is heading 180. Any heading is taken modulo 360.
  const Case cases[] = {{0, 1},
                        {90, 0.5f},
                        {180, 0},
                        {270, -0.5f},
                        {360, 1},
                        {-90, -0.5f},
                        {450, 0.5f},
                        {-720, 1},
                        {171, 0.05f},
                        {359, static_cast<float>(1 - 359.0 / 180)},
                        {360e6 + 90, 0.5f}};
  for (const Case& c : cases)
    EXPECT_EQ(offsetForHeading(c.heading), c.offset) << "heading " << c.heading;
}

TEST(Heading, HeadingsOfOffsets) {
  struct Case {
    float offset;
    int heading;
  };
  const Case cases[] = {{1, 0},        {-1, 0},      {0, 180},       {0.5f, 90},
                        {-0.5f, 270},  {0.05f, 171}, {0.0028f, 179}, {0.9973f, 0},
                        {-0.9973f, 0}, {0.01f, 178}, {-0.01f, 182}};
  for (const Case& c : cases)
    EXPECT_EQ(headingForOffset(c.offset), c.heading) << "offset " << c.offset;
}

TEST(Heading, EveryWholeHeadingComesBackAndShowsTheViewItNames) {
  for (int h = 0; h < 360; ++h) {
    const float v = offsetForHeading(h);
    ASSERT_EQ(headingForOffset(v), h);
    // The viewer leaves an offset the heading gives as it is: it is already wrapped.
    ASSERT_EQ(wrapViewOffset(v), v) << "heading " << h;
  }
  // A turn by the keys from the menu's start lands within half a degree of a whole heading.
  float v = 0;
  for (int i = 0; i < 5; ++i) v = applyKeySymbol(v, SDLK_LEFT);
  EXPECT_EQ(headingForOffset(v), 171);
  EXPECT_NEAR(offsetForHeading(171), v, 1e-6);
}

TEST(PressSpots, IconsInTheWindowAreChosenWhereTheMenuSaysAndNoOthers) {
  for (std::size_t count : {1u, 4u, 10u, 14u}) {
    EXPECT_EQ(choosableRooms(count), static_cast<int>(count < 10 ? count : 10));
    for (int i = 0; i < 14; ++i) {
      std::int32_t x = -1, y = -1;
      const bool spot = iconPressSpot(i, count, x, y);
      ASSERT_EQ(spot, i < choosableRooms(count)) << "icon " << i << " of " << count;
      if (!spot) continue;
      std::vector<std::uint8_t> hover(count);
      EXPECT_EQ(decideMenu(x, y, true, hover), i);
      EXPECT_EQ(chosenRoom(hover), i);
    }
  }
  std::vector<std::uint8_t> none(3);
  EXPECT_EQ(chosenRoom(none), -1);
}

TEST(PressSpots, AMiniMapPressThereSelectsThePoint) {
  // Points a plan unit and a half apart, one far off the map, and two so close that the
  // lower one covers all of the upper one's reach but one side.
  const Room room = roomOf({{0, 0, 0},
                            {1.5f, 0, 0},
                            {3, 0, 0},
                            {0, 2.5f, 0},
                            {40, 0, 0},
                            {-2, -2, 0},
                            {-2.3f, -2, 0},
                            {-6.9f, 0, 0}});
  struct Case {
    int current, index;
    bool reachable;
  };
  const Case cases[] = {
      {0, 0, true},
      {0, 1, true},
      {0, 2, true},
      {0, 3, true},
      {0, 4, false},
      {0, 5, true},
      {0, 6, true},
      {2, 4, false},
      {2, 0, true},
      {0, 7, true},   // its hit position lies just
                      // outside the region, its reach
                      // inside
      {0, 8, false},  // no such point
  };
  for (const Case& c : cases) {
    Room r = room;
    r.currentPoint = c.current;
    std::int32_t x = -1, y = -1;
    const bool spot = pointPressSpot(r, c.index, x, y);
    ASSERT_EQ(spot, c.reachable) << "point " << c.index << " from " << c.current;
    if (!spot) continue;
    EXPECT_TRUE(miniMapContains(x, y));
    selectMiniMapPoint(r, x, y);
    EXPECT_EQ(r.currentPoint, c.index) << "pressed at " << x << ", " << y;
  }
}

TEST(PressSpots, APointWhollyCoveredByALowerOneHasNone) {
  const Room room = roomOf({{0, 0, 0}, {1, 1, 0}, {1, 1, 0}});
  std::int32_t x = -1, y = -1;
  EXPECT_TRUE(pointPressSpot(room, 1, x, y));
  EXPECT_FALSE(pointPressSpot(room, 2, x, y));
}
