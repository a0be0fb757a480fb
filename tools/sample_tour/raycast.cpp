// The ray caster every panorama is rendered with: what a ray meets in the building
// (building.cpp lays it out), which of it is solid, and how it is painted and lit.
#include <algorithm>
#include <cmath>
#include <limits>

#include "sample_tour/plan.h"

namespace sampletour {

const char* sideName(Side side) {
  switch (side) {
    case Side::North:
      return "north";
    case Side::East:
      return "east";
    case Side::South:
      return "south";
    case Side::West:
      return "west";
  }
  return "?";
}

// The minus on y turns the angle to the y-down plan: s = 0.25 gives theta = 90° and direction (0,
// -1), north.
Vec2 columnDirection(double s) {
  const double theta = (0.5 - s) * 2 * kPi;
  return {std::cos(theta), -std::sin(theta)};
}

void castRay(const Plan& plan, Vec2 o, Vec2 d, std::vector<RayHit>& hits) {
  // hits is cleared and refilled, so a caller can reuse one vector across rays.
  hits.clear();
  constexpr double kNear = 1e-9;      // metres: nothing at the eye itself
  constexpr double kEndSlack = 1e-7;  // metres: faces meeting at a corner leave no crack
  for (std::size_t i = 0; i < plan.faces.size(); ++i) {
    const Face& f = plan.faces[i];
    const double denom = dot(d, f.normal);
    // A one-sided face is hit only when the ray runs against its normal, that is from the front; a
    // two-sided face from either side unless the ray runs parallel to it.
    if (f.twoSided ? std::fabs(denom) < 1e-12 : denom >= 0) continue;
    const double t = dot(sub(f.a, o), f.normal) / denom;
    if (t <= kNear) continue;
    const Vec2 p{o.x + t * d.x, o.y + t * d.y};
    // u projects the hit onto the unit vector from a to b; the slack past each end keeps corner
    // rays from slipping between faces, and the clamp keeps u within 0..length for painting.
    const double u = dot(sub(p, f.a), {(f.b.x - f.a.x) / f.length, (f.b.y - f.a.y) / f.length});
    if (u < -kEndSlack || u > f.length + kEndSlack) continue;
    hits.push_back({t, static_cast<int>(i), -1, std::clamp(u, 0.0, f.length), std::fabs(denom)});
  }
  for (std::size_t i = 0; i < plan.pillars.size(); ++i) {
    const Pillar& p = plan.pillars[i];
    const Vec2 oc = sub(o, p.centre);
    // With d of unit length, |oc + t d|² = radius² gives t² + 2·bh·t + c = 0; the smaller root is
    // the near side.
    const double c = dot(oc, oc) - p.radius * p.radius;
    if (c <= 0) continue;  // the eye stands inside: its own marker stand
    const double bh = dot(d, oc);
    const double disc = bh * bh - c;
    if (disc < 0) continue;
    const double t = -bh - std::sqrt(disc);
    if (t <= kNear) continue;
    const Vec2 n{(oc.x + t * d.x) / p.radius, (oc.y + t * d.y) / p.radius};
    hits.push_back(
        {t, -1, static_cast<int>(i), std::atan2(n.y, n.x) * p.radius, std::fabs(dot(d, n))});
  }
  // Ties in t are broken by face and then pillar index, so the order is the same on every run.
  std::sort(hits.begin(), hits.end(), [](const RayHit& x, const RayHit& y) {
    if (x.t != y.t) return x.t < y.t;
    return x.face != y.face ? x.face < y.face : x.pillar < y.pillar;
  });
}

bool openAt(const Face& f, double u, double z) {
  // Above its top a face is open; a doorway is open for any z up to its z1.
  if (z > f.top) return true;
  for (const Feature& ft : f.features)
    if (ft.kind == FeatureKind::Doorway && u >= ft.u0 && u <= ft.u1 && z <= ft.z1) return true;
  return false;
}

RayHit firstSolidAt(const Plan& plan, Vec2 o, Vec2 d, double z) {
  std::vector<RayHit> hits;
  castRay(plan, o, d, hits);
  for (const RayHit& h : hits) {
    if (h.face >= 0 && !openAt(plan.faces[h.face], h.u, z)) return h;
    if (h.pillar >= 0 && z >= plan.pillars[h.pillar].z0 && z <= plan.pillars[h.pillar].z1) return h;
  }
  // An infinite t means nothing solid, so canSee's distance comparison passes.
  return {std::numeric_limits<double>::infinity(), -1, -1, 0, 0};
}

bool canSee(const Plan& plan, Vec2 from, Vec2 to) {
  const double length = std::hypot(to.x - from.x, to.y - from.y);
  // Zero distance counts as seen.
  if (length == 0) return true;
  const Vec2 d{(to.x - from.x) / length, (to.y - from.y) / length};
  return firstSolidAt(plan, from, d, kEyeHeight).t > length;
}

Paint paintAt(const Face& f, double u, double z) {
  if (f.surface == Surface::Jamb) return Paint::Trim;
  if (f.surface == Surface::Bookcase) return Paint::Books;
  // grow widens a feature's rectangle on every side, so its trim is the ring just outside it.
  auto inside = [&](const Feature& ft, double grow) {
    return u >= ft.u0 - grow && u <= ft.u1 + grow && z >= ft.z0 - grow && z <= ft.z1 + grow;
  };
  // Features are checked in list order and the first that claims (u, z) wins; only then do the
  // height bands apply.
  for (const Feature& ft : f.features) {
    switch (ft.kind) {
      case FeatureKind::Plaque:
        if (inside(ft, 0)) return Paint::Plaque;
        break;
      case FeatureKind::Window:
        if (inside(ft, 0)) {
          constexpr double kBar = 0.035;  // metres: half a glazing bar
          const double mid = (ft.u0 + ft.u1) / 2, transom = ft.z0 + 0.7 * (ft.z1 - ft.z0);
          // The frame is 7 cm round the pane's edge, plus a 7 cm bar down the middle and a transom
          // at 70 % of the height: a pane from 1 to 2 m has its transom at 1.7 m.
          const bool edge = u - ft.u0 < 2 * kBar || ft.u1 - u < 2 * kBar || z - ft.z0 < 2 * kBar ||
                            ft.z1 - z < 2 * kBar;
          if (edge || std::fabs(u - mid) < kBar || std::fabs(z - transom) < kBar)
            return Paint::Frame;
          return Paint::Pane;
        }
        if (inside(ft, kWindowSurround)) return Paint::Trim;
        break;
      case FeatureKind::ClosedDoor:
        if (inside(ft, 0)) return Paint::Door;
        [[fallthrough]];
      case FeatureKind::Doorway:
        if (inside(ft, kDoorSurround)) return Paint::Trim;
        break;
    }
  }
  if (z < 0.15) return Paint::Skirting;
  if (z < 0.88) return Paint::Wainscot;
  if (z < 0.94) return Paint::DadoRail;
  if (z < 2.72) {
    constexpr double kStripe = 0.05;  // metres wide
    const bool stripe =
        f.stripePitch > 0 && u - std::floor(u / f.stripePitch) * f.stripePitch < kStripe;
    return stripe ? Paint::Stripe : Paint::Plain;
  }
  return Paint::Cornice;
}

double lighting(double t, double cosIncidence) {
  // 1 straight on at the eye; at 10 m and grazing, 0.8 / 1.35 ≈ 0.59.
  return (0.8 + 0.2 * cosIncidence) / (1 + 0.035 * t);
}

Colour plainWallSeen(const Face& face, const RayHit& hit) {
  const double k = lighting(hit.t, hit.cosIncidence);
  return {face.colour.r * k, face.colour.g * k, face.colour.b * k};
}

}  // namespace sampletour
