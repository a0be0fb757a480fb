// The sample building as tourkit's plan drawing takes it: rooms with their points and links,
// doorways as boxes of floor, windows and the front door as strokes in the walls, bookcases,
// columns.
#include "sample_tour/artwork.h"

#include <algorithm>

namespace sampletour {

using namespace tourkit;

namespace {

ArtColour art(Colour c) { return {c.r, c.g, c.b}; }

ArtColour floorOf(const Plan& plan, int room) {
  return art(mix(plan.rooms[room].accent, {24, 32, 56}, 0.45));
}

PlanDrawing buildingPlan(const Plan& plan) {
  PlanDrawing d;
  d.wall = 0.3;  // metres of outer wall drawn
  d.compass = true;
  for (const RoomPlan& r : plan.rooms) {
    PlanRoom room;
    room.name = r.name;
    room.colour = art(r.accent);
    room.x0 = r.x0, room.y0 = r.y0, room.x1 = r.x1, room.y1 = r.y1;
    for (Vec2 p : r.points) room.points.push_back({p.x, p.y});
    room.links = r.links;
    d.rooms.push_back(room);
  }
  // Doorways: each room's floor runs on through its half of the wall.
  for (const Face& f : plan.faces) {
    if (f.surface != Surface::Wall) continue;
    const Vec2 along{(f.b.x - f.a.x) / f.length, (f.b.y - f.a.y) / f.length};
    for (const Feature& ft : f.features) {
      if (ft.kind != FeatureKind::Doorway) continue;
      const double half = -0.1;  // metres: half the wall's thickness, behind the face
      const Vec2 p{f.a.x + along.x * ft.u0, f.a.y + along.y * ft.u0};
      const Vec2 q{f.a.x + along.x * ft.u1 + f.normal.x * half,
                   f.a.y + along.y * ft.u1 + f.normal.y * half};
      d.boxes.push_back({std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x),
                         std::max(p.y, q.y), floorOf(plan, f.room)});
    }
  }
  for (const Face& f : plan.faces) {
    if (f.surface != Surface::Wall) continue;
    const Vec2 along{(f.b.x - f.a.x) / f.length, (f.b.y - f.a.y) / f.length};
    for (const Feature& ft : f.features) {
      if (ft.kind == FeatureKind::Doorway || ft.kind == FeatureKind::Plaque) continue;
      const ArtColour c =
          ft.kind == FeatureKind::Window ? ArtColour{150, 200, 245} : ArtColour{118, 54, 40};
      const double out = -0.15;  // metres: drawn in the wall's thickness
      d.strokes.push_back({f.a.x + along.x * ft.u0 + f.normal.x * out,
                           f.a.y + along.y * ft.u0 + f.normal.y * out,
                           f.a.x + along.x * ft.u1 + f.normal.x * out,
                           f.a.y + along.y * ft.u1 + f.normal.y * out, 5, c});
    }
  }
  for (const Footprint& b : plan.bookcases)
    d.boxes.push_back({b.x0, b.y0, b.x1, b.y1, {150, 104, 64}});
  for (std::size_t i = 0; i < plan.firstMarker; ++i) {
    const Pillar& p = plan.pillars[i];
    d.discs.push_back({p.centre.x, p.centre.y, p.radius, art(p.colour)});
  }
  return d;
}

}  // namespace

RgbImage titlePicture(const Plan& plan) {
  TitleArt t;
  t.title = "Ostrivane";
  t.subtitle = plan.building;
  std::size_t points = 0;
  for (const RoomPlan& r : plan.rooms) points += r.points.size();
  t.caption = "A sample tour: " + countWord(plan.rooms.size()) + " rooms, " + countWord(points) +
              " viewpoints";
  t.rooms = static_cast<int>(plan.rooms.size());
  t.plans.push_back(buildingPlan(plan));
  return drawTitle(t);
}

RgbImage roomIcon(const Plan& plan, int room) {
  const RoomPlan& r = plan.rooms[room];
  return drawIcon(r.name, std::to_string(r.points.size()) + " viewpoints", art(r.accent));
}

RgbImage menuButton() { return drawMenuButton(); }

RgbImage namePlate(const RoomPlan& room) {
  constexpr int kW = 760, kH = 152;  // 400 pixels per metre
  return drawNamePlate(room.name, kW, kH);
}

}  // namespace sampletour
