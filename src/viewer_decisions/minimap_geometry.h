// The mini-map's hit test, its point selection and the degree-based geometry helpers that
// the view cone and the selection use. No GL: the authors' tools ask the same questions the
// viewer does (which point a press selects) by linking these alone.
#pragma once

#include <cstdint>

#include "tour/tour.h"

// True inside the hit region 16 < x < 16 + 1024/3.5, 16 < y < 16 + 768/3.5 (window pixels).
bool miniMapContains(std::int32_t x, std::int32_t y);

// Where point p's circle is hit, in window pixels (as 32-bit floats), with the plan centred
// on point c.
void miniMapHitPosition(const ViewPoint& p, const ViewPoint& c, float& sx, float& sy);

// Makes the lowest-index point whose circle lies less than 9 pixels from the mouse the
// current one; nothing happens when none does, or when the room has no valid current point.
void selectMiniMapPoint(Room& room, std::int32_t x, std::int32_t y);

// scale · cos and scale · sin of an angle in degrees, worked in double, stored as float.
float cosDeg(float scale, float angleDeg);
float sinDeg(float scale, float angleDeg);
// Distance between two points, worked in double, stored as float.
float distance(float x1, float y1, float x2, float y2);
