// The mini-map's drawing: a translucent plan of the current room near the viewer's
// upper-left corner, centred on the current point, with a circle per point, the links and
// the view cone. Its hit test and geometry are viewer_decisions/minimap_geometry.h.
#pragma once

#include "tour/tour.h"

inline constexpr float kMiniMapConeHalfAngle = 45;  // degrees, in a band room

// The mini-map passes: frame, panel, a circle for every point (also those beyond the
// panel), links, view cone. Link pairs with an end that names no point are skipped; with
// no valid current point there is nothing to centre the plan on, and only the frame, the
// panel, an empty links pass and the cone are drawn. The cone opens coneHalfAngle degrees to
// either side of the view (a sphere room's follows its zoom).
void drawMiniMap(const Room& room, float viewOffset, float coneHalfAngle = kMiniMapConeHalfAngle);

// Outline of a circle of that radius around the current origin, 301 vertices, in the
// current colour.
void drawCircleOutline(float radius);
