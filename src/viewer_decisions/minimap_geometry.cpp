// The mini-map's decisions and geometry, apart from its drawing so that they make no GL call:
// the hit region, the point selection, and the degree-based helpers that the cone and the
// selection use. The tour authors' tools ask these the same questions the viewer does.
#include "viewer_decisions/minimap_geometry.h"

#include <cmath>
#include <cstddef>

#include "tour/window_geometry.h"

namespace {
constexpr double kDegToRad = 3.14159265 / 180;  // the factor every angle uses

bool validPoint(const Room& room, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < room.points.size();
}
}  // namespace

bool miniMapContains(std::int32_t x, std::int32_t y) {
  return kMiniMapHitLeft < x && x < kMiniMapHitRight && kMiniMapHitTop < y && y < kMiniMapHitBottom;
}

void miniMapHitPosition(const ViewPoint& p, const ViewPoint& c, float& sx, float& sy) {
  sx = static_cast<float>((static_cast<double>(p.x) - c.x) * kMiniMapHitHalfWidth *
                              kMiniMapPlanScale / kMiniMapPlanHalfWidth +
                          kMiniMapHitCentreX);
  sy = static_cast<float>((static_cast<double>(p.y) - c.y) * kMiniMapHitHalfHeight *
                              kMiniMapPlanScale +
                          kMiniMapHitCentreY);
}

void selectMiniMapPoint(Room& room, std::int32_t x, std::int32_t y) {
  if (!validPoint(room, room.currentPoint)) return;
  const ViewPoint c = room.points[room.currentPoint];
  const float mx = static_cast<float>(x), my = static_cast<float>(y);
  for (std::size_t i = 0; i < room.points.size(); ++i) {
    float sx = 0, sy = 0;
    miniMapHitPosition(room.points[i], c, sx, sy);
    if (distance(mx, my, sx, sy) < kMiniMapHitRadius) {
      room.currentPoint = static_cast<std::int32_t>(i);
      return;
    }
  }
}

float cosDeg(float scale, float angleDeg) {
  return static_cast<float>(scale * std::cos(angleDeg * kDegToRad));
}

float sinDeg(float scale, float angleDeg) {
  return static_cast<float>(scale * std::sin(angleDeg * kDegToRad));
}

float distance(float x1, float y1, float x2, float y2) {
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}
