// Which points of a room a visitor can ever see. The viewer starts at point 0; the only way
// to another point is a press on the mini-map, where the press selects the lowest-index
// point within 9 pixels of it, on the map as centred on the point on show. Every verdict
// comes from the viewer's own hit test (miniMapContains, selectMiniMapPoint), asked about
// the pixels around each circle.
#pragma once

#include <string>
#include <vector>

#include "tour/tour.h"

namespace tourkit {

struct Reachability {
  std::vector<bool> reachable;  // one per point
  // For each point no press reaches: the lower-index point that took every press that fell
  // on its circle from some reachable point, or -1 when its circle never came within the
  // hit region from any reachable point (too far from all of them).
  std::vector<int> hiddenBy;
  // For each point no press reaches, the reachable point nearest to it on the plan, or -1.
  std::vector<int> nearestReachable;
  // For each reachable point other than 0: a point it is reached from and a window pixel
  // whose press there selects it.
  std::vector<int> reachedFrom;
  std::vector<int> pressX, pressY;
  // For each reachable point other than 0, on the map of the point it is reached from: the
  // pixels of the hit region on its circle, those of them whose press selects it, and, when
  // fewer than half do, the point that takes most of the others (else -1).
  std::vector<int> circlePixels, pressablePixels, mostlyUnder;
};

// How the walk asks which point a press selects: of the few points near the pressed pixel
// (a press tree), or of every point near the point on show, as a plain reference for tests.
// Both give the same answers.
enum class PressLookup { Tree, AllNearby };

// Works out the points reachable from point 0 by successive presses. A room without points
// reaches nothing.
Reachability findReachable(const std::vector<ViewPoint>& points,
                           PressLookup lookup = PressLookup::Tree);

// Why point j, which no press reaches and no circle hides, can never be shown: how far it is
// from the nearest point that can be, and how far the mini-map reaches around the point on
// show ("it is too far from every point that can be shown to appear on its mini-map: 8.0
// units from point 0; the mini-map shows 6.7 units to either side and 5.0 above and below
// the current point").
// The warning for a point that can be shown but whose circle is mostly another's ("point 3
// lies under point 2's circle: 2 of its 317 pixels can be pressed"); "" when there is none.
std::string mostlyUnderWarning(const Reachability& reach, std::size_t j);

std::string tooFarReason(const std::vector<ViewPoint>& points, const Reachability& reach,
                         std::size_t j);

}  // namespace tourkit
