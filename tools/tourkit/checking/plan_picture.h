// The plan picture of a room (`ostrivane-tour plan`; publishing/plan_folder.h writes one per
// room): the whole plan at a scale that fits, each point as the mini-map draws it with its
// index and its picture's name, the links, points and links with findings in the marking
// colour with a legend, the mini-map's window around point 0 outlined, and below, a strip of
// each panorama labelled with its point. Where build's about file says, each point has a tick
// from its circle the way its photo faces (its heading), and an arrow labelled N in the plan's
// upper-right corner points to the room's north. Drawn with cairo and written as PNG.
#pragma once

#include <string>
#include <vector>

#include "tour/window_geometry.h"
#include "tourkit/checking/checks.h"

namespace tourkit {

// Colours of the picture (RGB, 0 to 1).
struct PlanColour {
  double r, g, b;
};
inline constexpr PlanColour kPlanBackground{0.2, 0.2, 0.5};  // the mini-map panel over black
inline constexpr PlanColour kPlanPoint{1, 1, 1};
inline constexpr PlanColour kPlanStart{1, 1, 0};   // point 0, as the current point is drawn
inline constexpr PlanColour kPlanMarked{1, 0, 0};  // a point or link with a finding

// Where the plan lies in the picture: a plan position (x, y) is at pixel
// (originX + x * scale, originY + y * scale).
struct PlanLayout {
  int width = 0, height = 0;  // of the whole picture
  double originX = 0, originY = 0, scale = 1;
  double circleRadius = 0;        // pixels, to the middle of the circle's line
  double circleLine = 0;          // width of the circle's line, pixels
  double legendTop = 0;           // baseline of the legend's first line
  double tickEnd = 0;             // pixels from a point's centre to the end of its heading's tick
  bool north = false;             // the room's north is known and its arrow drawn
  double northX = 0, northY = 0;  // the arrow's middle, pixels
  double northArm = 0;            // pixels from its middle to its tip (and to its tail)
};

// The layout of a room's plan picture (the same for every call with the same room).
PlanLayout planLayout(const TourRead& tour, std::size_t room);

// Draws room `room` of the tour into a PNG file at path. Returns false with the reason.
bool writeRoomPlan(const TourRead& tour, std::size_t room, const std::string& path,
                   std::string& error);

}  // namespace tourkit
