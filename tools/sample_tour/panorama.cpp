// The panorama renderer: per column one sorted list of what the ray crosses, then per row the
// first surface solid at the height where the ray meets it, or the floor or ceiling before.
#include "sample_tour/panorama.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sampletour {

namespace {

// A stable pseudo-random number for a few integers, so patterns never depend on order.
std::uint32_t hash(std::uint32_t a, std::uint32_t b, std::uint32_t c = 0) {
  // Each input is scaled by its own constant and the three are xored, then alternating shifts and
  // multiplies spread every input bit across the word, so neighbouring cells such as (3, 4) and
  // (3, 5) give unrelated values.
  std::uint32_t h =
      a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}
// The low 16 bits as a fraction in [0, 1]; callers shift h first, as in unit(h >> 8), to draw
// further fractions from one hash.
double unit(std::uint32_t h) { return (h & 0xFFFF) / 65535.0; }

// Both use floor, so negative coordinates fall into cells too: cell(-0.1, 0.5) is -1 and
// within(-0.1, 0.5) is 0.4, keeping patterns continuous across 0.
int cell(double v, double size) { return static_cast<int>(std::floor(v / size)); }
double within(double v, double size) { return v - std::floor(v / size) * size; }

const Colour kTrim{92, 62, 42};
const Colour kCream{238, 232, 216};

// Returns the first listed feature of that kind whose rectangle holds (u, z), bounds included, or
// nullptr.
const Feature* featureAt(const Face& f, FeatureKind kind, double u, double z) {
  for (const Feature& ft : f.features)
    if (ft.kind == kind && u >= ft.u0 && u <= ft.u1 && z >= ft.z0 && z <= ft.z1) return &ft;
  return nullptr;
}

// Outside the filled area (a face shorter than 1 m, the 4 cm at each end, below 0.1 m or within 6
// cm of the top) the case shows bare wood with a dark groove every 0.5 m. Inside, shelves stand
// every 0.4 m from 0.1 m up: z = 0.55 gives shelf 1 and above = 0.05, just over the 3 cm board.
Colour books(const Face& f, int faceIndex, double u, double z) {
  const Colour wood = f.colour;
  if (f.length < 1 || u < 0.04 || u > f.length - 0.04 || z < 0.1 || z > f.top - 0.06)
    return within(u + 0.3, 0.5) < 0.015 ? scaled(wood, 0.8) : wood;
  constexpr double kShelfPitch = 0.4;  // metres
  const int shelf = cell(z - 0.1, kShelfPitch);
  const double above = within(z - 0.1, kShelfPitch);
  if (above < 0.03) return scaled(wood, 1.12);  // the shelf board
  constexpr double kSlot = 0.046;               // metres: one book's spine
  const int slot = cell(u, kSlot);
  const std::uint32_t h = hash(faceIndex, shelf, slot);
  // A book stands 0.22 to 0.34 m tall above its board, chosen by the hash; the space over it up to
  // the next board is shadow.
  if (above - 0.03 > 0.22 + 0.12 * unit(h)) return {36, 26, 20};  // dark gap above the book
  static const Colour kSpines[] = {{140, 40, 36}, {40, 70, 120},   {46, 100, 60}, {160, 120, 50},
                                   {90, 46, 90},  {180, 170, 150}, {30, 30, 34},  {120, 70, 40}};
  // Bits 16 and up choose one of the eight spine colours; bits 8 and up give a brightness from 0.8
  // to 1.15.
  Colour c = scaled(kSpines[(h >> 16) % 8], 0.8 + 0.35 * unit(h >> 8));
  const double across = within(u, kSlot) / kSlot;
  // The outer 8 % on each side of a spine is darkened so neighbouring books read apart.
  if (across < 0.08 || across > 0.92) c = scaled(c, 0.55);
  if (std::fabs(above - 0.03 - 0.12) < 0.008) c = mix(c, {220, 190, 90}, 0.6);  // gilt band
  return c;
}

Colour window(const Face& f, double u, double z) {
  const Feature* ft = featureAt(f, FeatureKind::Window, u, z);
  // Away from any window feature the glass shows flat pale sky.
  if (!ft) return {200, 220, 240};
  // up runs from 0 at the bottom of the pane to 1 at its top; the tree line wavers around 0.2 of
  // the way up as u changes, and the sky above it deepens toward the top.
  const double up = (z - ft->z0) / (ft->z1 - ft->z0);
  const double trees = 0.2 + 0.06 * std::sin(u * 11.0) + 0.03 * std::sin(u * 29.0 + 1.0);
  if (up < trees) return mix({92, 132, 84}, {128, 170, 110}, up / trees);
  return mix({232, 240, 248}, {150, 196, 242}, (up - trees) / (1 - trees));
}

Colour door(const Face& f, double u, double z) {
  const Feature* ft = featureAt(f, FeatureKind::ClosedDoor, u, z);
  const Colour leaf{118, 54, 40};
  if (!ft) return leaf;
  // x is measured from the door's left edge; the brass handle is a 7 cm square centred 14 cm in
  // from the right edge at 1.05 m, and a dark seam marks the middle.
  const double x = u - ft->u0, w = ft->u1 - ft->u0;
  if (std::fabs(x - (w - 0.14)) < 0.035 && std::fabs(z - 1.05) < 0.035) return {220, 180, 80};
  if (std::fabs(x - w / 2) < 0.02) return scaled(leaf, 0.6);  // the meeting of two leaves
  // px folds both leaves onto one, so each gets the same panels: a lower one from 0.2 to 0.95 m
  // and an upper one from 1.15 m to 15 cm under the door's top, each 10 cm in from the leaf's
  // sides; heights use z directly.
  const double px = within(x, w / 2), pz = z;
  const bool panel = px > 0.1 && px < w / 2 - 0.1 &&
                     ((pz > 0.2 && pz < 0.95) || (pz > 1.15 && pz < ft->z1 - 0.15));
  if (!panel) return leaf;
  // The 3 cm band just inside each panel edge is the shaded moulding at 0.7; the field within it
  // is 0.88.
  const bool rim = px < 0.13 || px > w / 2 - 0.13 || std::fabs(pz - 0.2) < 0.03 ||
                   std::fabs(pz - 0.95) < 0.03 || std::fabs(pz - 1.15) < 0.03 ||
                   std::fabs(pz - (ft->z1 - 0.15)) < 0.03;
  return scaled(leaf, rim ? 0.7 : 0.88);
}

Colour plaque(const Face& f, double u, double z, const std::vector<RgbImage>& plaques) {
  const Feature* ft = featureAt(f, FeatureKind::Plaque, u, z);
  // Without a plaque feature here, with a room index outside plaques, or with an empty picture for
  // the room, a bare dark plate is shown.
  if (!ft || f.room < 0 || static_cast<std::size_t>(f.room) >= plaques.size() ||
      plaques[f.room].width == 0)
    return {34, 40, 58};
  // The picture is stretched over the plaque with its left edge at u0 and its top row at z1, so
  // the vertical coordinate counts down from the top.
  return sampleBilinear(plaques[f.room], (u - ft->u0) / (ft->u1 - ft->u0),
                        (ft->z1 - z) / (ft->z1 - ft->z0));
}

Colour faceSeen(const Plan& plan, const RayHit& hit, double z,
                const std::vector<RgbImage>& plaques) {
  const Face& f = plan.faces[hit.face];
  // k is the distance and angle shading used by every paint below; panes and plaques take only
  // part of it, so they stay bright far off.
  const double k = lighting(hit.t, hit.cosIncidence);
  const double u = hit.u;
  switch (paintAt(f, u, z)) {
    case Paint::Skirting:
      return scaled({62, 46, 38}, k);
    case Paint::Wainscot: {
      // Wainscot boards show a groove every 0.6 m (offset by 0.3 m) and a line at 0.2 m height,
      // both at 0.8 brightness.
      const double groove = within(u + 0.3, 0.6) < 0.02 || std::fabs(z - 0.2) < 0.01 ? 0.8 : 1;
      return scaled(f.colour, 0.72 * groove * k);
    }
    case Paint::DadoRail:
      return scaled(kCream, k);
    case Paint::Plain:
      return scaled(f.colour, k);
    case Paint::Stripe:
      return scaled(f.colour, 0.9 * k);
    case Paint::Cornice:
      // The cornice's lower band, under 2.77 m, is shaded so it reads as a moulding.
      return scaled({244, 240, 230}, (z < 2.77 ? 0.78 : 1) * k);
    case Paint::Trim:
      // A jamb takes its own face colour; trim around doors and windows on other faces takes the
      // shared trim brown.
      return scaled(f.surface == Surface::Jamb ? f.colour : kTrim, k);
    case Paint::Door:
      return scaled(door(f, u, z), k);
    case Paint::Pane:
      return scaled(window(f, u, z), 0.85 + 0.15 * k);
    case Paint::Frame:
      return scaled({242, 242, 238}, k);
    case Paint::Plaque:
      return scaled(plaque(f, u, z, plaques), 0.4 + 0.6 * k);
    case Paint::Books:
      return scaled(books(f, hit.face, u, z), k);
  }
  // Reached only for a paint value none of the cases name.
  return {255, 0, 255};
}

Colour pillarSeen(const Plan& plan, const RayHit& hit, double z) {
  const Pillar& p = plan.pillars[hit.pillar];
  const double k = lighting(hit.t, hit.cosIncidence);
  // Pillars from firstMarker on are the point markers, a pole and a lamp each; the lamp is the one
  // whose bottom is above the floor.
  if (hit.pillar >= static_cast<int>(plan.firstMarker)) {
    // The stands are lamps: the cap glows, so it stays bright however far it is.
    if (p.z0 > 0) return scaled(p.colour, 0.75 + 0.25 * hit.cosIncidence);
    return scaled(p.colour, k);
  }
  // A fluted column: a darker base under 0.3 m, a cream capital above 2.7 m shaded under 2.78 m,
  // and between them a brightness ripple with one flute every 0.1 m of arc, since u is arc length
  // around the pillar.
  if (z < 0.3) return scaled(p.colour, 0.85 * k);
  if (z > 2.7) return scaled({244, 240, 230}, (z < 2.78 ? 0.8 : 1) * k);
  const double flute = 0.93 + 0.07 * std::cos(hit.u * 2 * kPi / 0.1);
  return scaled(p.colour, flute * k);
}

// Rooms are rectangles inside their walls, so a point in a doorway's thickness belongs to none and
// gives -1; where rectangles overlap the first listed room wins.
int roomAt(const Plan& plan, Vec2 q) {
  for (std::size_t i = 0; i < plan.rooms.size(); ++i) {
    const RoomPlan& r = plan.rooms[i];
    if (q.x >= r.x0 && q.x <= r.x1 && q.y >= r.y0 && q.y <= r.y1) return static_cast<int>(i);
  }
  return -1;
}

Colour floorSeen(const Plan& plan, Vec2 q) {
  const int room = roomAt(plan, q);
  if (room < 0) return {150, 146, 136};  // a stone threshold under a doorway
  switch (plan.rooms[room].floor) {
    case Floor::Planks: {
      // Planks run along x, 0.18 m wide; each board's joints recur every 1.8 m but are shifted by
      // up to 1.7 m per board so they stagger, and each length of plank gets its own shade.
      const int board = cell(q.y, 0.18);
      const double along = q.x + 1.7 * unit(hash(room, board));
      const Colour c = scaled({150, 104, 64}, 0.85 + 0.25 * unit(hash(board, cell(along, 1.8))));
      // Darkened seams: 1.2 cm along the board sides, 1.5 cm at the ends.
      return within(q.y, 0.18) < 0.012 || within(along, 1.8) < 0.015 ? scaled(c, 0.55) : c;
    }
    case Floor::Tiles: {
      // 2 cm grout lines bound 0.5 m tiles, which alternate light and dark by the parity of their
      // cell sum.
      if (within(q.x, 0.5) < 0.02 || within(q.y, 0.5) < 0.02) return {210, 210, 204};
      return (cell(q.x, 0.5) + cell(q.y, 0.5)) % 2 ? Colour{182, 188, 198} : Colour{116, 128, 150};
    }
    case Floor::Checker:
      return (cell(q.x, 0.6) + cell(q.y, 0.6)) % 2 ? Colour{236, 232, 224} : Colour{48, 48, 54};
    case Floor::Carpet:
      // Carpet is a fine speckle: each 4 cm square takes its own brightness from 0.92 to 1.04.
      return scaled({70, 102, 82}, 0.92 + 0.12 * unit(hash(cell(q.x, 0.04), cell(q.y, 0.04))));
    case Floor::Terracotta: {
      if (within(q.x, 0.3) < 0.015 || within(q.y, 0.3) < 0.015) return {204, 194, 178};
      return scaled({176, 92, 60}, 0.85 + 0.25 * unit(hash(cell(q.x, 0.3), cell(q.y, 0.3), 7)));
    }
  }
  return {128, 128, 128};
}

// Overhead, at q on the plan: a room's painted ceiling, or plaster.
Colour ceilingSeen(const Plan& plan, Vec2 q) {
  const Colour plaster{240, 237, 228};
  const int room = roomAt(plan, q);
  if (room < 0) return plaster;
  const RoomPlan& r = plan.rooms[room];
  // dx and dy are offsets from the room's centre, around which both painted ceilings are laid out;
  // border is the distance to the nearest wall.
  const double cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
  const double dx = q.x - cx, dy = q.y - cy;
  const double border = std::min({q.x - r.x0, r.x1 - q.x, q.y - r.y0, r.y1 - q.y});
  switch (r.ceiling) {
    case Ceiling::Plain:
      return plaster;
    case Ceiling::Sky: {
      // An oval of sky in a gilt frame, clouds drifting across it, a gilt rose at its middle;
      // the plaster around it in coffers.
      const double rx = (r.x1 - r.x0) / 2 - 0.6, ry = (r.y1 - r.y0) / 2 - 0.6;
      // e is the normalised oval radius, 1 on the oval, whose half-axes are 0.6 m short of half
      // the room's sides: in a 6 by 4 m room they are 2.4 and 1.4 m.
      const double e = std::hypot(dx / rx, dy / ry);
      if (e > 1.04) {
        // Outside the oval, a 25 cm plain margin runs along the walls, then coffer ribs 8 cm wide
        // every 0.8 m measured from the room's corner.
        if (border < 0.25) return scaled(plaster, 0.9);
        const bool rim = within(q.x - r.x0, 0.8) < 0.08 || within(q.y - r.y0, 0.8) < 0.08;
        return rim ? Colour{214, 186, 120} : scaled(plaster, 0.96);
      }
      if (e > 1) return {212, 170, 70};
      const double rose = std::hypot(dx, dy);
      // The rose has a red boss of 12 cm and eight petals reaching 0.35 ± 0.12 m as the angle
      // turns; between e = 1 and 1.04 above lies the gilt frame.
      const double petal = 0.35 + 0.12 * std::cos(8 * std::atan2(dy, dx));
      if (rose < 0.12) return {180, 60, 50};
      if (rose < petal) return mix({236, 200, 96}, {196, 140, 48}, rose / petal);
      const Colour sky = mix({180, 214, 246}, {62, 112, 196}, std::min(1.0, e));
      const double cloud = 0.5 + 0.25 * std::sin(q.x * 2.1 + std::sin(q.y * 1.3) * 2) +
                           0.25 * std::sin(q.y * 2.7 + q.x * 0.7);
      // The cloud field peaks at 1, so past the 0.78 threshold clouds whiten the sky by at most
      // 0.66.
      return cloud > 0.78 ? mix(sky, {250, 250, 252}, (cloud - 0.78) * 3) : sky;
    }
    case Ceiling::Stars: {
      // A chart of the night sky: stars, a few joined into figures, and a compass rose.
      if (border < 0.2) return {196, 160, 80};
      Colour c{22, 30, 64};
      const double angle = std::atan2(dy, dx), d = std::hypot(dx, dy);
      const double point = std::fabs(std::cos(2 * angle));  // four long points, four short
      // Raising the cosine and sine to the 8th power narrows them into points: reach is 1.2 m
      // along the plan's axes and 0.5 m on the diagonals, around a 15 cm disc at the centre.
      const double reach =
          1.2 * std::pow(point, 8) + 0.5 * std::pow(std::fabs(std::sin(2 * angle)), 8);
      if (d < std::max(0.15, reach)) return d < 0.15 ? Colour{230, 210, 150} : Colour{200, 170, 90};
      if (std::fabs(d - 1.6) < 0.02) return {150, 140, 110};  // a ring of the ecliptic
      // One possible star per 0.25 m cell: its centre lies within the cell's middle 60 %, 40 % of
      // cells show one, its radius is 1.2 to 3.7 cm and its tint runs from warm white to bluish.
      const int sx = cell(q.x, 0.25), sy = cell(q.y, 0.25);
      const std::uint32_t h = hash(sx, sy, 11);
      const double px = (sx + 0.2 + 0.6 * unit(h)) * 0.25,
                   py = (sy + 0.2 + 0.6 * unit(h >> 16)) * 0.25;
      const double size = 0.012 + 0.025 * unit(h >> 7);
      if (unit(h >> 3) < 0.4 && std::hypot(q.x - px, q.y - py) < size)
        return mix({255, 250, 220}, {200, 220, 255}, unit(h >> 11));
      return c;
    }
  }
  return plaster;
}

}  // namespace

double elevationTangent(double y, int width, int height) {
  // Rows step in elevation tangent at the same scale as columns step in arc. For 4096 by 308 the
  // radius is about 651.9, and the top edge gives 154 / 651.9 ≈ 0.236, about 13.3° up.
  const double radius = width / (2 * kPi);  // pixels: the cylinder the picture is rolled from
  return (height / 2.0 - y) / radius;
}

Colour colourSeen(const Plan& plan, const std::vector<RayHit>& hits, Vec2 eye, Vec2 d,
                  double tanElevation, const std::vector<RgbImage>& plaques) {
  // reach is the plan distance at which the ray meets the floor or ceiling: with tanElevation =
  // -0.2 the floor is met 1.6 / 0.2 = 8 m out; a level ray never meets either.
  double reach = INFINITY;  // where the ray meets the floor or the ceiling
  if (tanElevation < 0) reach = kEyeHeight / -tanElevation;
  if (tanElevation > 0) reach = (kWallHeight - kEyeHeight) / tanElevation;
  // Hits come nearest first, so the first solid one before reach is what is seen; t is plan
  // distance, so z is the ray's height at that hit.
  for (const RayHit& h : hits) {
    if (h.t >= reach) break;
    const double z = kEyeHeight + h.t * tanElevation;
    if (h.face >= 0) {
      // A doorway, or the space above a bookcase, lets the ray go on to what lies behind.
      if (openAt(plan.faces[h.face], h.u, z)) continue;
      return faceSeen(plan, h, z, plaques);
    }
    const Pillar& p = plan.pillars[h.pillar];
    if (z < p.z0 || z > p.z1) continue;
    return pillarSeen(plan, h, z);
  }
  // A level ray that passes every hit without meeting anything solid shows dark grey.
  if (!std::isfinite(reach)) return {20, 20, 20};
  // For a flat floor or ceiling the cosine between ray and normal is the sine of the elevation,
  // got here from its tangent.
  const double sinElevation = std::fabs(tanElevation) / std::sqrt(1 + tanElevation * tanElevation);
  const double k = lighting(reach, sinElevation);
  if (tanElevation > 0)
    return scaled(ceilingSeen(plan, {eye.x + reach * d.x, eye.y + reach * d.y}), k);
  return scaled(floorSeen(plan, {eye.x + reach * d.x, eye.y + reach * d.y}), k);
}

RgbImage renderPanorama(const Plan& plan, Vec2 eye, const std::vector<RgbImage>& plaques, int width,
                        int height) {
  const int kW = width, kH = height;
  constexpr int kSub = 2;  // rays per pixel along each axis
  RgbImage image = makeImage(kW, kH, {0, 0, 0});
  // Rows are sampled kSub times as finely as pixels: sub-row r sits at (r + 0.5) / kSub pixels, so
  // for kSub = 2 at 0.25 and 0.75 within each pixel.
  std::vector<double> tangents(static_cast<std::size_t>(kH * kSub));
  for (int r = 0; r < kH * kSub; ++r) tangents[r] = elevationTangent((r + 0.5) / kSub, kW, kH);
  std::vector<Colour> column(kH);
  std::vector<RayHit> hits;
  for (int c = 0; c < kW; ++c) {
    std::fill(column.begin(), column.end(), Colour{});
    for (int i = 0; i < kSub; ++i) {
      const Vec2 d = columnDirection((c + (i + 0.5) / kSub) / kW);
      // One castRay per sub-column serves every row, because a ray's path on the plan is the same
      // at every elevation; only the height at each hit changes.
      castRay(plan, eye, d, hits);
      for (int r = 0; r < kH * kSub; ++r) {
        const Colour x = colourSeen(plan, hits, eye, d, tangents[r], plaques);
        // Sub-rows 2r and 2r + 1 add into pixel row r; with 2 sub-columns each pixel gets 4
        // samples, hence the divide by kSub * kSub.
        Colour& sum = column[r / kSub];
        sum.r += x.r, sum.g += x.g, sum.b += x.b;
      }
    }
    for (int r = 0; r < kH; ++r) putPixel(image, c, r, scaled(column[r], 1.0 / (kSub * kSub)));
  }
  return image;
}

RgbImage renderSphere(const Plan& plan, Vec2 eye, const std::vector<RgbImage>& plaques, int width) {
  const int height = width / 2;
  constexpr int kSub = 2;  // rays per pixel across
  RgbImage image = makeImage(width, height, {0, 0, 0});
  std::vector<double> tangents(static_cast<std::size_t>(height));
  // Row r looks (0.5 - (r + 0.5) / height) · 180° up; the half-row offset keeps the top and bottom
  // rows short of ±90°, where the tangent would be infinite.
  for (int r = 0; r < height; ++r) tangents[r] = std::tan((0.5 - (r + 0.5) / height) * kPi);
  std::vector<Colour> column(static_cast<std::size_t>(height));
  std::vector<RayHit> hits;
  for (int c = 0; c < width; ++c) {
    std::fill(column.begin(), column.end(), Colour{});
    for (int i = 0; i < kSub; ++i) {
      const Vec2 d = columnDirection((c + (i + 0.5) / kSub) / width);
      castRay(plan, eye, d, hits);
      for (int r = 0; r < height; ++r) {
        const Colour x = colourSeen(plan, hits, eye, d, tangents[r], plaques);
        // Rows are not subdivided here, so each pixel sums kSub samples and is divided by kSub.
        column[r].r += x.r, column[r].g += x.g, column[r].b += x.b;
      }
    }
    for (int r = 0; r < height; ++r) putPixel(image, c, r, scaled(column[r], 1.0 / kSub));
  }
  return image;
}

}  // namespace sampletour
