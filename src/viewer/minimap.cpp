// The mini-map's drawing; its point selection and geometry are
// viewer_decisions/minimap_geometry.cpp's.
#include "viewer/minimap.h"

#include <SDL_opengl.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "tour/window_geometry.h"
#include "viewer_decisions/minimap_geometry.h"

namespace {
constexpr float kCircleRadius = 0.08f;  // map units
constexpr double kConeRadius = 0.5;     // map units

void panelViewport() { glViewport(kMiniMapLeft, kMiniMapBottom, kMiniMapWidth, kMiniMapHeight); }
void planProjection() { glOrtho(-kMiniMapPlanHalfWidth, kMiniMapPlanHalfWidth, 1, -1, 0, -1); }

bool validPoint(const Room& room, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < room.points.size();
}
}  // namespace

void drawMiniMap(const Room& room, float viewOffset, float coneHalfAngle) {
  glLoadIdentity();
  panelViewport();
  glOrtho(-1, 1, -1, 1, 0, -1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glColor3f(1, 1, 1);
  glBegin(GL_LINE_LOOP);
  glVertex2f(-0.999f, -0.999f);
  glVertex2f(1, -0.999f);
  glVertex2f(1, 1);
  glVertex2f(-0.999f, 1);
  glEnd();

  glColor4f(0.4f, 0.4f, 1, 0.5f);
  glBegin(GL_QUADS);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();

  // Circles and links are placed relative to the current point; without one only the
  // frame, the panel, an empty links pass and the cone, which needs no point, are drawn.
  const bool centred = validPoint(room, room.currentPoint);
  const ViewPoint c = centred ? room.points[room.currentPoint] : ViewPoint{};
  auto mapX = [&](const ViewPoint& p) {
    return static_cast<float>((static_cast<double>(p.x) - c.x) * kMiniMapPlanScale);
  };
  auto mapY = [&](const ViewPoint& p) {
    return static_cast<float>((static_cast<double>(p.y) - c.y) * kMiniMapPlanScale);
  };

  if (centred) {
    glColor3f(1, 1, 1);
    for (std::size_t i = 0; i < room.points.size(); ++i) {
      if (static_cast<std::int32_t>(i) == room.currentPoint)
        glColor3f(1, 1, 0);
      else
        glColor3f(1, 1, 1);
      glLoadIdentity();
      panelViewport();
      planProjection();
      glTranslatef(mapX(room.points[i]), mapY(room.points[i]), 0);
      drawCircleOutline(kCircleRadius);
    }
  }

  glLoadIdentity();
  panelViewport();
  planProjection();
  glBegin(GL_LINES);
  glColor3f(1, 1, 1);
  // Pairs of entries are the two ends of one link; a pair with an end that names no point,
  // and an odd last entry, draw nothing.
  for (std::size_t i = 0; centred && i + 1 < room.links.size(); i += 2) {
    const std::int32_t a = room.links[i], b = room.links[i + 1];
    if (!validPoint(room, a) || !validPoint(room, b)) continue;
    glVertex2f(mapX(room.points[a]), mapY(room.points[a]));
    glVertex2f(mapX(room.points[b]), mapY(room.points[b]));
  }
  glEnd();

  const float a = static_cast<float>(static_cast<double>(viewOffset) * 180);
  glBegin(GL_TRIANGLES);
  glColor4f(1, 1, 1, 1);
  glVertex2f(0, 0);
  glColor4f(1, 1, 1, 0);
  glVertex2f(cosDeg(kConeRadius, a - coneHalfAngle), -sinDeg(kConeRadius, a - coneHalfAngle));
  glVertex2f(cosDeg(kConeRadius, a + coneHalfAngle), -sinDeg(kConeRadius, a + coneHalfAngle));
  glEnd();
}

void drawCircleOutline(float radius) {
  constexpr int kSteps = 300;
  const double r = radius;
  glBegin(GL_LINE_LOOP);
  glVertex2d(r, 0);
  for (int i = 1; i <= kSteps; ++i) {
    const double angle = i * 6.283185307179586 / kSteps;
    glVertex2d(r * std::cos(angle), r * std::sin(angle));
  }
  glEnd();
}
