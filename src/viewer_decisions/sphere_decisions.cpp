// The sphere room's decisions. Directions are worked out in the eye's frame (x right, y up,
// looking along -z) turned by the pitch about x and then by the heading about y, which is how
// the sphere pass sets its matrix; the floor lies one unit below the eye.
#include "viewer_decisions/sphere_decisions.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tour/window_geometry.h"
#include "viewer_decisions/minimap_geometry.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadians = kPi / 180;

struct Vec {
  double x, y, z;
};

Vec worldDirection(double yawDeg, double pitchDeg) {
  const double yaw = yawDeg * kRadians, pitch = pitchDeg * kRadians;
  return {-std::cos(pitch) * std::sin(yaw), std::sin(pitch), -std::cos(pitch) * std::cos(yaw)};
}

// The ray through the centre of window pixel (x, y) in the eye's frame, z = -1.
Vec eyeRay(float fieldOfView, double x, double y) {
  const double half = kWindowWidth / 2.0;
  const double t = std::tan(fieldOfView / 2.0 * kRadians);
  return {(x + 0.5 - half) / half * t, (kWindowHeight / 2.0 - (y + 0.5)) / half * t, -1};
}

// v turned by pitch about x (positive: forward tilts up).
Vec pitched(Vec v, double pitchDeg) {
  const double c = std::cos(pitchDeg * kRadians), s = std::sin(pitchDeg * kRadians);
  return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

// v turned by yaw about y (positive: counterclockwise on the plan).
Vec yawed(Vec v, double yawDeg) {
  const double c = std::cos(yawDeg * kRadians), s = std::sin(yawDeg * kRadians);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

SphereDirection directionOf(Vec v) {
  return {std::atan2(-v.x, -v.z) / kRadians, std::atan2(v.y, std::hypot(v.x, v.z)) / kRadians};
}

// Degrees into (-180, 180].
double wrapDegrees(double d) {
  d = std::fmod(d, 360.0);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}
}  // namespace

SphereDirection directionAt(float viewOffset, float pitch, float fieldOfView, double x, double y) {
  const Vec eye = eyeRay(fieldOfView, x, y);
  return directionOf(yawed(pitched(eye, pitch), static_cast<double>(viewOffset) * 180));
}

void lookWith(SphereDirection direction, float fieldOfView, double x, double y, float& viewOffset,
              float& pitch) {
  const Vec e = eyeRay(fieldOfView, x, y);
  const double length = std::sqrt(e.x * e.x + e.y * e.y + 1);
  // After the pitch p the ray rises e.y cos p + sin p = sqrt(1 + e.y²) sin(p + atan e.y), which
  // must be length × sin(the direction's pitch).
  const double rise = length * std::sin(direction.pitch * kRadians) / std::sqrt(1 + e.y * e.y);
  const double p =
      std::asin(std::max(-1.0, std::min(1.0, rise))) / kRadians - std::atan(e.y) / kRadians;
  pitch = clampPitch(static_cast<float>(p));
  const Vec turned = pitched(e, pitch);
  const double yaw = wrapDegrees(direction.yaw - std::atan2(-turned.x, -turned.z) / kRadians);
  viewOffset = static_cast<float>(yaw / 180);
}

bool walkTo(Room& room, SphereViewState& view, int point) {
  for (const FloorArrow& arrow : floorArrows(room))
    if (arrow.point == point) {
      room.currentPoint = point;
      view.hoveredArrow = -1;
      view.dragging = false;
      return true;
    }
  return false;
}

void lookAt(SphereViewState& view, double pitch, double fieldOfView) {
  if (!std::isnan(pitch)) view.pitch = clampPitch(static_cast<float>(pitch));
  if (!std::isnan(fieldOfView))
    view.fieldOfView = static_cast<float>(
        std::max<double>(kSphereNarrowestView, std::min<double>(kSphereWidestView, fieldOfView)));
}

float clampPitch(float pitch) { return std::max(-90.0f, std::min(90.0f, pitch)); }

float zoomed(float fieldOfView, int notches) {
  const float f = fieldOfView - static_cast<float>(notches) * kSphereZoomStep;
  return std::max(kSphereNarrowestView, std::min(kSphereWidestView, f));
}

void applySphereKey(float& viewOffset, SphereViewState& view, std::int32_t keySymbol,
                    bool pressed) {
  switch (keySymbol) {
    case SDLK_LEFT:
    case SDLK_RIGHT:
      viewOffset = applyKeySymbol(viewOffset, keySymbol);
      break;
    case SDLK_UP:
      view.pitch = clampPitch(view.pitch + kSphereKeyStep);
      break;
    case SDLK_DOWN:
      view.pitch = clampPitch(view.pitch - kSphereKeyStep);
      break;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
    case SDLK_EQUALS:
      if (pressed) view.fieldOfView = zoomed(view.fieldOfView, 1);
      break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      if (pressed) view.fieldOfView = zoomed(view.fieldOfView, -1);
      break;
    default:
      break;
  }
}

double arrowSpan() {
  return 2 * std::atan(kArrowWidth / 2 / (kArrowDistance - kArrowLength / 2)) / kRadians;
}

std::vector<FloorArrow> floorArrows(const Room& room) {
  std::vector<FloorArrow> arrows;
  const std::size_t count = room.points.size();
  if (room.currentPoint < 0 || static_cast<std::size_t>(room.currentPoint) >= count) return arrows;
  const ViewPoint& c = room.points[room.currentPoint];
  for (std::size_t i = 0; i + 1 < room.links.size(); i += 2) {
    const std::int32_t a = room.links[i], b = room.links[i + 1];
    const std::int32_t other = a == room.currentPoint ? b : b == room.currentPoint ? a : -1;
    if (other < 0 || static_cast<std::size_t>(other) >= count || other == room.currentPoint)
      continue;
    const bool seen = std::any_of(arrows.begin(), arrows.end(),
                                  [&](const FloorArrow& f) { return f.point == other; });
    const ViewPoint& q = room.points[other];
    const double dx = static_cast<double>(q.x) - c.x, dy = static_cast<double>(q.y) - c.y;
    if (seen || (dx == 0 && dy == 0)) continue;
    // The plan's y grows downward on the mini-map, and headings turn counterclockwise there.
    arrows.push_back({other, std::atan2(-dy, dx) / kRadians});
  }
  // Set apart, around the circle, arrows nearer than their span: each pair too near is pushed
  // apart evenly, a few rounds, which settles any cluster that fits in the turn.
  const double span = arrowSpan();
  if (arrows.size() < 2 || arrows.size() * span > 360) return arrows;
  std::vector<std::size_t> order(arrows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (int round = 0; round < 64; ++round) {
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return arrows[a].yaw < arrows[b].yaw; });
    bool moved = false;
    for (std::size_t k = 0; k < order.size(); ++k) {
      FloorArrow& a = arrows[order[k]];
      FloorArrow& b = arrows[order[(k + 1) % order.size()]];
      double gap = b.yaw - a.yaw;
      if (k + 1 == order.size()) gap += 360;
      if (gap >= span - 1e-9) continue;
      const double push = (span - gap) / 2 + 1e-6;
      a.yaw -= push;
      b.yaw += push;
      moved = true;
    }
    for (FloorArrow& a : arrows) a.yaw = wrapDegrees(a.yaw);
    if (!moved) break;
  }
  return arrows;
}

int arrowAt(const std::vector<FloorArrow>& arrows, SphereDirection direction) {
  const Vec w = worldDirection(direction.yaw, direction.pitch);
  if (w.y > -1e-6) return -1;  // at or above the horizon: the floor is not there
  const Vec floor = {w.x / -w.y, -1, w.z / -w.y};
  for (std::size_t i = 0; i < arrows.size(); ++i) {
    const Vec f = worldDirection(arrows[i].yaw, 0);
    const Vec side = {-f.z, 0, f.x};  // to the arrow's right
    const double rx = floor.x - f.x * kArrowDistance, rz = floor.z - f.z * kArrowDistance;
    const double along = rx * f.x + rz * f.z, across = rx * side.x + rz * side.z;
    if (std::fabs(along) <= kArrowLength / 2 && std::fabs(across) <= kArrowWidth / 2)
      return static_cast<int>(i);
  }
  return -1;
}

MouseResult sphereMouse(Room& room, ViewerState& viewer, SphereViewState& view,
                        const std::vector<FloorArrow>& arrows, std::int32_t x, std::int32_t y,
                        bool buttonDown) {
  const bool pressed = buttonDown && !view.buttonWasDown;
  view.buttonWasDown = buttonDown;
  viewer.lastMouseX = x;
  view.hoveredArrow = -1;
  if (miniMapContains(x, y)) {
    if (buttonDown) selectMiniMapPoint(room, x, y);
    view.dragging = false;
    return MouseResult::Stay;
  }
  if (x > kReturnLeft && y > kReturnTop && buttonDown) return MouseResult::ReturnToMenu;
  const SphereDirection under = directionAt(viewer.viewOffset, view.pitch, view.fieldOfView, x, y);
  view.hoveredArrow = arrowAt(arrows, under);
  if (!buttonDown) {
    view.dragging = false;
  } else if (pressed && view.hoveredArrow >= 0) {
    room.currentPoint = arrows[static_cast<std::size_t>(view.hoveredArrow)].point;
    view.hoveredArrow = -1;
    view.dragging = false;
  } else if (pressed) {
    view.dragging = true;
    view.grabbedYaw = under.yaw;
    view.grabbedPitch = under.pitch;
  } else if (view.dragging) {
    lookWith({view.grabbedYaw, view.grabbedPitch}, view.fieldOfView, x, y, viewer.viewOffset,
             view.pitch);
  }
  return MouseResult::Stay;
}

bool tileInView(const SphereTile& tile, int width, int height, float viewOffset, float pitch,
                float fieldOfView) {
  if (width <= 0 || height <= 0 || tile.width <= 0 || tile.height <= 0) return false;
  // Points across the tile, seen from the eye: one within the view, widened by the points'
  // spacing, shows the tile. The spacing is at most 180 / kSteps degrees either way.
  constexpr int kSteps = 16;
  const double margin = std::max(360.0 * tile.width / width, 180.0 * tile.height / height) / kSteps;
  const double halfAcross = fieldOfView / 2.0 + margin;
  const double halfDown =
      std::atan(std::tan(fieldOfView / 2.0 * kRadians) * kWindowHeight / kWindowWidth) / kRadians +
      margin;
  const double yaw = static_cast<double>(viewOffset) * 180;
  for (int i = 0; i <= kSteps; ++i)
    for (int j = 0; j <= kSteps; ++j) {
      const double x = tile.x + tile.width * i / double(kSteps);
      const double y = tile.y + tile.height * j / double(kSteps);
      const Vec e = pitched(
          yawed(worldDirection((0.5 - x / width) * 360, (0.5 - y / height) * 180), -yaw), -pitch);
      if (std::fabs(std::atan2(e.x, -e.z)) / kRadians <= halfAcross &&
          std::fabs(std::atan2(e.y, -e.z)) / kRadians <= halfDown)
        return true;
    }
  return false;
}

TileOrder tilesFacing(const Sphere& sphere, float viewOffset, float pitch, float fieldOfView) {
  struct Ranked {
    bool hidden;
    double apart;  // the cosine of the angle from the view's centre, negated: nearer is less
    std::size_t index;
  };
  const Vec centre = yawed(pitched({0, 0, -1}, pitch), static_cast<double>(viewOffset) * 180);
  std::vector<Ranked> ranked;
  for (std::size_t i = 0; i < sphere.tiles.size(); ++i) {
    const SphereTile& t = sphere.tiles[i];
    const bool shows = tileInView(t, sphere.width, sphere.height, viewOffset, pitch, fieldOfView);
    const double x = t.x + t.width / 2.0, y = t.y + t.height / 2.0;
    const Vec d = worldDirection((0.5 - x / sphere.width) * 360, (0.5 - y / sphere.height) * 180);
    ranked.push_back({!shows, -(d.x * centre.x + d.y * centre.y + d.z * centre.z), i});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.hidden != b.hidden ? b.hidden : a.apart < b.apart;
  });
  TileOrder order;
  for (const Ranked& r : ranked) {
    order.tiles.push_back(r.index);
    if (!r.hidden) ++order.inView;
  }
  return order;
}

float coneHalfAngle(float fieldOfView) { return fieldOfView / 2; }
