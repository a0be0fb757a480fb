// Drawing a room's plan with cairo, from the tour as read and its findings, into a PNG file.
#include "tourkit/checking/plan_picture.h"

#include <SDL.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "tour/files.h"
#include "tour/picture.h"
#include "tour/window_geometry.h"

namespace tourkit {

namespace {

constexpr int kWidth = 1024;             // pixels
constexpr int kMargin = 24;              // pixels around the plan and the strips
constexpr int kHeader = 40;              // the room's name above the plan
constexpr int kMaxPlanHeight = 640;      // pixels
constexpr double kMaxScale = 60;         // pixels per plan unit, for rooms of few close points
constexpr double kCircle = 0.4;          // plan units: 0.08 map units at 0.2 map units per unit
constexpr double kMinCircle = 6;         // pixels, so a large plan keeps visible circles
constexpr double kLabelRoom = 170;       // pixels right of the plan for the last labels
constexpr double kLineHeight = 16;       // pixels per line of the legend
constexpr int kStripHeight = 90;         // pixels, at most, of each panorama strip
constexpr int kStripLabel = 20;          // pixels above each strip for its label
constexpr std::size_t kMaxStrips = 120;  // strips drawn at most
constexpr std::size_t kMaxListed = 12;   // findings listed in the legend at most
constexpr double kTickBeyond = 1.5;      // circle radii a heading's tick reaches past its circle
// The north arrow turns in a square in the plan's upper-right corner: its arm from the middle
// to the tip, pixels, then its "N" and a little room.
constexpr double kNorthArm = 20;
constexpr double kNorthSquare = 2 * (kNorthArm + 16);
// The mini-map's window around the current point, plan units: 4/3 map units across and 1
// down at 0.2 map units per plan unit.
constexpr double kWindowHalfWidth = 4.0 / 3 / kMiniMapPlanScale;
constexpr double kWindowHalfHeight = 1 / kMiniMapPlanScale;
static_assert(kWindowHalfWidth == 4.0 / 3 / 0.2 && kWindowHalfHeight == 1 / 0.2);

bool finite(const ViewPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void setColour(cairo_t* cr, const PlanColour& c, double alpha = 1) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void text(cairo_t* cr, double x, double y, const std::string& s) {
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, s.c_str());
}

// The text, cut short with "..." where it would run past maxWidth pixels. Cuts fall between
// UTF-8 sequences.
std::string fitted(cairo_t* cr, std::string s, double maxWidth) {
  // No glyph is narrower than a couple of pixels: what lies past that many bytes never shows,
  // and measuring it (once per byte cut) would cost time and memory square in its length.
  const std::size_t most = static_cast<std::size_t>(maxWidth / 2) + 4;
  bool cut = false;
  if (s.size() > most) {
    s.resize(most);
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
    cut = true;
  }
  cairo_text_extents_t e;
  const std::string whole = cut ? s + "..." : s;
  cairo_text_extents(cr, whole.c_str(), &e);
  if (e.x_advance <= maxWidth) return whole;
  while (!s.empty()) {
    do s.pop_back();
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80);
    if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
    const std::string t = s + "...";
    cairo_text_extents(cr, t.c_str(), &e);
    if (e.x_advance <= maxWidth) return t;
  }
  return "...";
}

int legendLines(std::size_t findings, bool ticks) {
  return 2 + ticks + static_cast<int>(std::min(findings, kMaxListed)) + (findings > kMaxListed);
}

// The point's heading is known and its tick drawn.
bool hasTick(const RoomRead& room, std::size_t i) {
  return i < room.headings.size() && finite(room.description.points[i]);
}

bool anyTick(const RoomRead& room) {
  for (std::size_t i = 0; i < room.description.points.size(); ++i)
    if (hasTick(room, i)) return true;
  return false;
}

// The plan's direction (screen's too, y downward) of an angle counterclockwise from +x.
double radians(double degrees) { return degrees * M_PI / 180; }

std::size_t stripCount(const RoomDescription& d) { return std::min(d.points.size(), kMaxStrips); }

// cairo's objects, each released with its own function when it goes out of scope.
struct SurfaceRelease {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Context = std::unique_ptr<cairo_t, ContextRelease>;

// What a plan draws from: the room, its findings, and where each point and line goes.
struct PlanSheet {
  const TourRead& tour;
  const RoomRead& room;
  const RoomDescription& d;
  const PlanLayout& l;
  const Reachability& reach;
  const std::vector<Finding>& findings;
  std::set<int> markedLines;  // lines that a finding names: its points and links are marked

  double px(double x) const { return l.originX + x * l.scale; }
  double py(double y) const { return l.originY + y * l.scale; }
  bool pointMarked(std::size_t i) const {
    if (i < reach.reachable.size() && !reach.reachable[i]) return true;
    const int first = d.pointLines[i];
    return markedLines.count(first) || markedLines.count(first + 1) || markedLines.count(first + 2);
  }
};

void drawHeading(cairo_t* cr, const PlanSheet& p) {
  cairo_set_font_size(cr, 20);
  setColour(cr, kPlanPoint);
  text(cr, kMargin, 28,
       (p.room.shownName.empty() ? "Room " + ::quoted(p.room.name)
                                 : p.room.shownName + " (room " + ::quoted(p.room.name) + ")") +
           " (" + p.room.infoPath + ")");
}

// The mini-map's window when the room opens at point 0.
void drawStartWindow(cairo_t* cr, const PlanSheet& p) {
  if (p.d.points.empty() || !finite(p.d.points[0])) return;
  const ViewPoint& start = p.d.points[0];
  const double dash[] = {6, 4};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_line_width(cr, 1.5);
  setColour(cr, kPlanStart, 0.8);
  cairo_rectangle(cr, p.px(start.x - kWindowHalfWidth), p.py(start.y - kWindowHalfHeight),
                  2 * kWindowHalfWidth * p.l.scale, 2 * kWindowHalfHeight * p.l.scale);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

// The room's floor plan, under everything else on the plan and faded so that the points stand
// out, where its picture decodes (fitted to kFloorPlanSide); nothing where it does not.
constexpr int kFloorPlanSide = 4096;
void drawFloorPlan(cairo_t* cr, const PlanSheet& p) {
  const RoomRead& room = p.room;
  if (room.floorPlan.empty() || !(room.floorPlanWidth > 0)) return;
  std::string error, warning;
  const int fd = openTourFile(room.floorPlan, error);
  std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (!file) {
    if (fd >= 0) ::close(fd);
    return;
  }
  SDL_RWops* src = SDL_RWFromFP(file, SDL_TRUE);
  if (!src) {
    std::fclose(file);
    return;
  }
  RgbPicture picture;
  if (!decodePicture(src, kFloorPlanSide, picture, error, warning)) return;
  const Surface image(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height));
  cairo_surface_flush(image.get());
  unsigned char* rows = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* from = picture.pixels + y * rgbRowStride(picture.width);
    auto* to = reinterpret_cast<std::uint32_t*>(rows + y * stride);
    for (int x = 0; x < picture.width; ++x, from += 3)
      to[x] = (std::uint32_t{from[0]} << 16) | (std::uint32_t{from[1]} << 8) | from[2];
  }
  cairo_surface_mark_dirty(image.get());
  releasePicture(picture);
  const int width = cairo_image_surface_get_width(image.get());
  cairo_save(cr);
  cairo_rectangle(cr, 0, kHeader, p.l.width, p.l.legendTop - kLineHeight - kHeader);
  cairo_clip(cr);
  cairo_translate(cr, p.px(room.floorPlanX), p.py(room.floorPlanY));
  const double s = room.floorPlanWidth * p.l.scale / width;
  cairo_scale(cr, s, s);
  cairo_set_source_surface(cr, image.get(), 0, 0);
  cairo_paint_with_alpha(cr, 0.45);
  cairo_restore(cr);
}

// Links, under the circles.
void drawLinks(cairo_t* cr, const PlanSheet& p) {
  const RoomDescription& d = p.d;
  cairo_set_line_width(cr, 2);
  for (std::size_t e = 0; e + 1 < d.links.size(); e += 2) {
    const std::int32_t a = d.links[e], b = d.links[e + 1];
    if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= d.points.size() ||
        static_cast<std::size_t>(b) >= d.points.size())
      continue;
    const ViewPoint &from = d.points[a], &to = d.points[b];
    if (!finite(from) || !finite(to)) continue;
    const bool marked =
        p.markedLines.count(d.linkLines[e]) || p.markedLines.count(d.linkLines[e + 1]);
    setColour(cr, marked ? kPlanMarked : kPlanPoint, marked ? 1 : 0.7);
    cairo_move_to(cr, p.px(from.x), p.py(from.y));
    cairo_line_to(cr, p.px(to.x), p.py(to.y));
    cairo_stroke(cr);
  }
}

const PlanColour& pointColour(const PlanSheet& p, std::size_t i) {
  return p.pointMarked(i) ? kPlanMarked : i == 0 ? kPlanStart : kPlanPoint;
}

// Each known heading as a tick from the point's circle outward, in the point's colour, under
// the circles and labels.
void drawTicks(cairo_t* cr, const PlanSheet& p) {
  cairo_set_line_width(cr, p.l.circleLine);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (std::size_t i = 0; i < p.d.points.size(); ++i) {
    if (!hasTick(p.room, i)) continue;
    const double a = radians(p.room.headings[i]);
    const double dx = std::cos(a), dy = -std::sin(a);
    const double x = p.px(p.d.points[i].x), y = p.py(p.d.points[i].y);
    setColour(cr, pointColour(p, i));
    cairo_move_to(cr, x + dx * p.l.circleRadius, y + dy * p.l.circleRadius);
    cairo_line_to(cr, x + dx * p.l.tickEnd, y + dy * p.l.tickEnd);
    cairo_stroke(cr);
  }
}

// The arrow to the room's north, its head at the tip and "N" beyond it.
void drawNorth(cairo_t* cr, const PlanSheet& p) {
  if (!p.l.north) return;
  constexpr double kHead = 10, kHeadHalfWidth = 6, kLetterGap = 9;  // pixels
  const double a = radians(p.room.north);
  const double dx = std::cos(a), dy = -std::sin(a);
  const double cx = p.l.northX, cy = p.l.northY, arm = p.l.northArm;
  setColour(cr, kPlanPoint);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, cx - dx * arm, cy - dy * arm);
  cairo_line_to(cr, cx + dx * (arm - kHead), cy + dy * (arm - kHead));
  cairo_stroke(cr);
  const double bx = cx + dx * (arm - kHead), by = cy + dy * (arm - kHead);
  cairo_move_to(cr, cx + dx * arm, cy + dy * arm);
  cairo_line_to(cr, bx - dy * kHeadHalfWidth, by + dx * kHeadHalfWidth);
  cairo_line_to(cr, bx + dy * kHeadHalfWidth, by - dx * kHeadHalfWidth);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 14);
  cairo_text_extents_t e;
  cairo_text_extents(cr, "N", &e);
  const double lx = cx + dx * (arm + kLetterGap), ly = cy + dy * (arm + kLetterGap);
  text(cr, lx - e.x_bearing - e.width / 2, ly - e.y_bearing - e.height / 2, "N");
  cairo_restore(cr);
}

// Circles, in index order as the mini-map draws them, then their labels.
void drawPoints(cairo_t* cr, const PlanSheet& p) {
  const RoomDescription& d = p.d;
  cairo_set_font_size(cr, 12);
  cairo_set_line_width(cr, p.l.circleLine);
  for (std::size_t i = 0; i < d.points.size(); ++i) {
    const ViewPoint& point = d.points[i];
    if (!finite(point)) continue;
    setColour(cr, pointColour(p, i));
    cairo_new_sub_path(cr);
    cairo_arc(cr, p.px(point.x), p.py(point.y), p.l.circleRadius, 0, 2 * M_PI);
    cairo_stroke(cr);
  }
  for (std::size_t i = 0; i < d.points.size(); ++i) {
    const ViewPoint& point = d.points[i];
    if (!finite(point)) continue;
    const std::int32_t t = point.textureIndex;
    const std::string picture = t >= 0 && static_cast<std::size_t>(t) < d.pictures.size()
                                    ? d.pictures[t]
                                    : "picture " + std::to_string(t) + "?";
    setColour(cr, p.pointMarked(i) ? kPlanMarked : kPlanPoint);
    text(cr, p.px(point.x) + p.l.circleRadius + 3, p.py(point.y) - 3,
         std::to_string(i) + " " + picture);
  }
}

// The legend and the room's findings, under the plan; returns the top of what follows.
double drawLegend(cairo_t* cr, const PlanSheet& p) {
  double y = p.l.legendTop;
  cairo_set_font_size(cr, 13);
  double x = kMargin;
  auto swatch = [&](const PlanColour& c, const std::string& label) {
    setColour(cr, c);
    cairo_set_line_width(cr, 3);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + 6, y - 4, 6, 0, 2 * M_PI);
    cairo_stroke(cr);
    setColour(cr, kPlanPoint);
    text(cr, x + 18, y, label);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, label.c_str(), &ext);
    x += 18 + ext.x_advance + 24;
  };
  swatch(kPlanStart, "point 0, where the room opens");
  swatch(kPlanPoint, "point (index, picture)");
  swatch(kPlanMarked, "never shown, or named in a finding");
  y += kLineHeight;
  setColour(cr, kPlanStart);
  text(cr, kMargin, y, "dashed: the mini-map's window around point 0");
  y += kLineHeight;
  if (anyTick(p.room)) {
    setColour(cr, kPlanPoint);
    text(cr, kMargin, y, "tick: the way the point's photo faces (its heading)");
    y += kLineHeight;
  }
  const std::vector<Finding>& findings = p.findings;
  for (std::size_t i = 0; i < findings.size() && i < kMaxListed; ++i, y += kLineHeight) {
    setColour(cr, findings[i].severity == Severity::Error ? kPlanMarked : kPlanPoint);
    text(cr, kMargin, y, fitted(cr, formatFinding(findings[i]), kWidth - 2 * kMargin));
  }
  if (findings.size() > kMaxListed) {
    text(cr, kMargin, y, "... and " + std::to_string(findings.size() - kMaxListed) + " more");
    y += kLineHeight;
  }
  return y + kMargin;
}

// Paints the scaled-down picture with its upper-left corner at (x, y).
void paintSmall(cairo_t* cr, const SmallPicture& s, double x, double y) {
  const Surface strip(cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.width, s.height));
  cairo_surface_flush(strip.get());
  unsigned char* dst = cairo_image_surface_get_data(strip.get());
  const int stride = cairo_image_surface_get_stride(strip.get());
  const std::size_t srcStride = (static_cast<std::size_t>(s.width) * 3 + 3) & ~std::size_t{3};
  for (int row = 0; row < s.height; ++row)
    for (int col = 0; col < s.width; ++col) {
      const std::uint8_t* in = &s.rgb[row * srcStride + col * 3];
      auto* out = reinterpret_cast<std::uint32_t*>(dst + row * stride) + col;
      *out = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    }
  cairo_surface_mark_dirty(strip.get());
  cairo_set_source_surface(cr, strip.get(), x, y);
  cairo_paint(cr);
}

// A strip of each point's panorama, scaled down, labelled with its point, from y down.
void drawStrips(cairo_t* cr, const PlanSheet& p, double y) {
  const RoomDescription& d = p.d;
  std::vector<SmallPicture> small(d.pictures.size());
  std::vector<std::string> smallError(d.pictures.size());
  std::vector<bool> tried(d.pictures.size(), false);
  const int stripWidth = kWidth - 2 * kMargin;
  for (std::size_t i = 0; i < stripCount(d) && y < p.l.height; ++i) {
    const std::int32_t t = d.points[i].textureIndex;
    setColour(cr, kPlanPoint);
    cairo_set_font_size(cr, 13);
    const bool valid = t >= 0 && static_cast<std::size_t>(t) < d.pictures.size();
    text(cr, kMargin, y + 14,
         "point " + std::to_string(i) + ": " +
             (valid ? ::quoted(d.pictures[t]) : "no picture " + std::to_string(t)));
    y += kStripLabel;
    if (valid) {
      if (!tried[t]) {
        tried[t] = true;
        const std::vector<int>& panoramas = p.room.panoramas;
        if (panoramas.size() > static_cast<std::size_t>(t) && p.tour.pictures[panoramas[t]].opened)
          decodeSmall(p.tour.root, p.tour.pictures[panoramas[t]].path, stripWidth, kStripHeight,
                      small[t], smallError[t]);
        else
          smallError[t] = "cannot be opened";
      }
      if (small[t].width > 0) {
        paintSmall(cr, small[t], kMargin, y);
      } else {
        setColour(cr, kPlanMarked);
        text(cr, kMargin, y + 14, "cannot be shown: " + smallError[t]);
      }
    }
    y += kStripHeight + 6;
  }
  if (d.points.size() > kMaxStrips) {
    setColour(cr, kPlanPoint);
    text(cr, kMargin, y + 14,
         "... and " + std::to_string(d.points.size() - kMaxStrips) + " more points");
  }
}

}  // namespace

PlanLayout planLayout(const TourRead& tour, std::size_t index) {
  const RoomDescription& d = tour.rooms[index].description;
  // The plan's extent: every point with its heading's tick, and the mini-map's window around
  // point 0.
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool any = false;
  auto include = [&](double x, double y) {
    if (!any) {
      x0 = x1 = x;
      y0 = y1 = y;
      any = true;
    }
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  };
  const RoomRead& room = tour.rooms[index];
  for (std::size_t i = 0; i < d.points.size(); ++i) {
    if (!finite(d.points[i])) continue;
    include(d.points[i].x, d.points[i].y);
    // The tick reaches this far while the circles are larger than their least size; past
    // that, the margins take the rest, as they take the circles.
    if (!hasTick(room, i)) continue;
    const double a = radians(room.headings[i]), reach = (1 + kTickBeyond) * kCircle;
    include(d.points[i].x + std::cos(a) * reach, d.points[i].y - std::sin(a) * reach);
  }
  if (!d.points.empty() && finite(d.points[0])) {
    include(d.points[0].x - kWindowHalfWidth, d.points[0].y - kWindowHalfHeight);
    include(d.points[0].x + kWindowHalfWidth, d.points[0].y + kWindowHalfHeight);
  }
  if (!any) include(0, 0);
  const double w = std::max(x1 - x0, 1e-3), h = std::max(y1 - y0, 1e-3);
  PlanLayout l;
  // The plan's area keeps room for a circle at its left and a label at its right.
  const double left = 2 * kMargin, right = kWidth - kMargin - kLabelRoom;
  const double areaW = right - left;
  l.scale = std::min({areaW / w, (kMaxPlanHeight - 2.0 * kMargin) / h, kMaxScale});
  // The north arrow's square stands above the plan, a margin clear of its top row: as much as
  // the largest circle and a label reach above their point.
  l.north = room.northKnown;
  const double northBand = l.north ? kNorthSquare - kMargin : 0;
  const double planHeight = h * l.scale + 4 * kMargin + northBand;
  l.originX = left + (areaW - w * l.scale) / 2 - x0 * l.scale;
  l.originY = kHeader + 2 * kMargin + northBand - y0 * l.scale;
  l.circleRadius = std::max(kCircle * l.scale, kMinCircle);
  l.circleLine = 3;
  l.tickEnd = (1 + kTickBeyond) * l.circleRadius;
  l.northX = kWidth - kMargin - kNorthSquare / 2;
  l.northY = kHeader + kNorthSquare / 2;
  l.northArm = kNorthArm;
  l.width = kWidth;
  l.legendTop = kHeader + planHeight + kLineHeight;
  const std::vector<Finding> findings = checkRoom(tour, index);
  double height =
      kHeader + planHeight + legendLines(findings.size(), anyTick(room)) * kLineHeight + kMargin;
  height += stripCount(d) * (kStripLabel + kStripHeight + 6.0) + kMargin;
  l.height = static_cast<int>(std::ceil(height));
  return l;
}

bool writeRoomPlan(const TourRead& tour, std::size_t index, const std::string& path,
                   std::string& error) {
  const RoomRead& room = tour.rooms[index];
  Reachability reach;
  const std::vector<Finding> findings = checkRoom(tour, index, &reach);
  const PlanLayout l = planLayout(tour, index);
  PlanSheet plan{tour, room, room.description, l, reach, findings, {}};
  for (const Finding& f : findings)
    if (f.line > 0) plan.markedLines.insert(f.line);

  const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, l.width, l.height));
  {
    const Context context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    setColour(cr, kPlanBackground);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    drawHeading(cr, plan);
    drawFloorPlan(cr, plan);
    drawStartWindow(cr, plan);
    drawLinks(cr, plan);
    drawTicks(cr, plan);
    drawPoints(cr, plan);
    drawNorth(cr, plan);
    drawStrips(cr, plan, drawLegend(cr, plan));
  }
  const cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    error = path + ": cannot write PNG: " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace tourkit
