// Cairo draws every shape and letter; the fonts are DejaVu Sans through fontconfig, with
// hinting off so the pictures do not depend on the desktop's font settings.
#include "tourkit/artwork/artwork.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tourkit {

namespace {

// Channels run from 0 to 255; setColour and the gradients divide them by 255 for Cairo's 0 to 1
// range.
const ArtColour kInk{12, 17, 32};
const ArtColour kCream{246, 236, 210};
const ArtColour kGold{214, 178, 98};
const ArtColour kWhite{255, 255, 255};
const ArtColour kBlack{0, 0, 0};
const char kFont[] = "DejaVu Sans";

// Moves each channel from a toward b by the fraction t: t 0 gives a, t 1 gives b, and mix(kInk,
// kWhite, 0.5) has red 12 + (255 − 12) × 0.5 = 133.5.
ArtColour mix(ArtColour a, ArtColour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// Multiplies each channel by k, so a k below 1 darkens the colour, as drawIcon's 0.62 does for its
// gradient's foot.
ArtColour scaled(ArtColour c, double k) { return {c.r * k, c.g * k, c.b * k}; }

// A picture being drawn; finish() hands its pixels over and frees it.
struct Canvas {
  // Both pointers belong to the canvas until finish() destroys them; after that the canvas must
  // not be used again.
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
};

// Every picture starts here with grey antialiasing and no hinting, so the same text gives the same
// pixels on any machine; the options object is destroyed once it has been set on the context.
Canvas openCanvas(int width, int height) {
  Canvas c;
  c.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  c.cr = cairo_create(c.surface);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(c.cr, options);
  cairo_font_options_destroy(options);
  return c;
}

// Destroys the context first, then flushes the surface so all drawing has reached its memory
// before the pixels are read.
RgbImage finish(Canvas& c) {
  cairo_destroy(c.cr);
  cairo_surface_flush(c.surface);
  RgbImage out;
  out.width = cairo_image_surface_get_width(c.surface);
  out.height = cairo_image_surface_get_height(c.surface);
  const int stride = cairo_image_surface_get_stride(c.surface);
  const unsigned char* data = cairo_image_surface_get_data(c.surface);
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  std::uint8_t* to = out.rgb.data();
  for (int y = 0; y < out.height; ++y) {
    // Rows are stride bytes apart, which may be more than width × 4. Each pixel is one 32-bit word
    // with red in bits 16 to 23, green in bits 8 to 15 and blue in the lowest byte, unpacked into
    // three bytes.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < out.width; ++x) {
      *to++ = static_cast<std::uint8_t>(row[x] >> 16);
      *to++ = static_cast<std::uint8_t>(row[x] >> 8);
      *to++ = static_cast<std::uint8_t>(row[x]);
    }
  }
  cairo_surface_destroy(c.surface);
  return out;
}

// alpha 1 draws opaque; the shadows and the plan's drop shadow pass less.
void setColour(cairo_t* cr, ArtColour c, double alpha = 1) {
  cairo_set_source_rgba(cr, c.r / 255, c.g / 255, c.b / 255, alpha);
}

// Takes two corners, not a corner and a size, and turns them into Cairo's width and height.
void fillRect(cairo_t* cr, double x0, double y0, double x1, double y1, ArtColour c,
              double alpha = 1) {
  setColour(cr, c, alpha);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_fill(cr);
}

// The pattern runs along y alone, from y0 to y1, so every column of the rectangle gets the same
// colours.
void verticalGradient(cairo_t* cr, double x0, double y0, double x1, double y1, ArtColour top,
                      ArtColour bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r / 255, top.g / 255, top.b / 255);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r / 255, bottom.g / 255, bottom.b / 255);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Starts a new path so the arc is not joined by a line to a point left over from earlier drawing.
void disc(cairo_t* cr, double x, double y, double r, ArtColour c) {
  setColour(cr, c);
  cairo_new_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
  cairo_fill(cr);
}

// Round caps reach half the width beyond each end, so the arrow's three strokes meet without gaps.
void segment(cairo_t* cr, double ax, double ay, double bx, double by, double width, ArtColour c) {
  setColour(cr, c);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, ax, ay);
  cairo_line_to(cr, bx, by);
  cairo_stroke(cr);
}

void useFont(cairo_t* cr, bool bold, double size) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// Leaves the font selected as a side effect, which centredText relies on when it reads the font's
// extents. The width is the pen's advance, not the ink's box.
double textWidth(cairo_t* cr, bool bold, double size, const std::string& text) {
  useFont(cr, bold, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e.x_advance;
}

// The largest size up to maxSize (and at least 7) at which the text fits in maxWidth.
double fittingSize(cairo_t* cr, bool bold, double maxSize, double maxWidth,
                   const std::string& text) {
  double size = maxSize;
  while (size > 7 && textWidth(cr, bold, size, text) > maxWidth) size -= 1;
  return size;
}

// One line of text centred on cx with the top of its letters' box at y; returns the line's
// height. A shadow, when asked for, falls down and right by a sixteenth of the size.
double centredText(cairo_t* cr, bool bold, double size, const std::string& text, double cx,
                   double y, ArtColour colour, bool shadow = false) {
  const double width = textWidth(cr, bold, size, text);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  const double x = cx - width / 2, baseline = y + fe.ascent;
  if (shadow) {
    const double offset = std::max(1.0, std::floor(size / 16));
    setColour(cr, kBlack, 0.85);
    cairo_move_to(cr, x + offset, baseline + offset);
    cairo_show_text(cr, text.c_str());
  }
  setColour(cr, colour);
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, text.c_str());
  return fe.ascent + fe.descent;
}

// Starts inverted, so the first add sets both corners; until then empty() is true.
struct Bounds {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void add(double x, double y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  bool empty() const { return x1 < x0; }
};

Bounds roomsBounds(const PlanDrawing& plan) {
  Bounds b;
  for (const PlanRoom& r : plan.rooms) b.add(r.x0, r.y0), b.add(r.x1, r.y1);
  return b;
}

// The rooms' box is grown by the wall's thickness on every side before boxes and discs are added;
// strokes do not count. No content gives the unit square, and a zero extent is widened by half a
// unit each way, so the scales divided by it stay finite.
Bounds planBounds(const PlanDrawing& plan) {
  Bounds b = roomsBounds(plan);
  if (!b.empty())
    b.add(b.x0 - plan.wall, b.y0 - plan.wall), b.add(b.x1 + plan.wall, b.y1 + plan.wall);
  for (const PlanBox& x : plan.boxes) b.add(x.x0, x.y0), b.add(x.x1, x.y1);
  for (const PlanDisc& d : plan.discs)
    b.add(d.x - d.radius, d.y - d.radius), b.add(d.x + d.radius, d.y + d.radius);
  if (b.empty()) b.add(0, 0), b.add(1, 1);
  if (b.x1 - b.x0 < 1e-9) b.x0 -= 0.5, b.x1 += 0.5;
  if (b.y1 - b.y0 < 1e-9) b.y0 -= 0.5, b.y1 += 0.5;
  return b;
}

constexpr double kCompassRoom = 64;  // pixels right of a plan kept for its compass
constexpr double kMostScale = 60;    // pixels per plan unit, so a small room is not a poster

// Mixes 45% of a dark blue into the room's colour.
ArtColour floorColour(ArtColour room) { return mix(room, {24, 32, 56}, 0.45); }

// Draws the plan scaled to fit the cell (left, top, width, height), centred in it.
void drawPlan(cairo_t* cr, const PlanDrawing& plan, double left, double top, double width,
              double height) {
  const Bounds b = planBounds(plan);
  const double room = plan.compass ? kCompassRoom : 0;
  const double scale =
      std::min({(width - room) / (b.x1 - b.x0), height / (b.y1 - b.y0), kMostScale});
  const double ox = left + (width - room - (b.x1 - b.x0) * scale) / 2 - b.x0 * scale;
  const double oy = top + (height - (b.y1 - b.y0) * scale) / 2 - b.y0 * scale;
  auto X = [&](double x) { return ox + x * scale; };
  auto Y = [&](double y) { return oy + y * scale; };

  // The wall is drawn around the rooms alone: first a shadow 6 pixels right and down at 0.45
  // opacity, then the wall's face. A plan with no wall still gets 3 pixels' worth in plan units.
  const Bounds rb = roomsBounds(plan);
  if (!rb.empty()) {
    const double w = plan.wall > 0 ? plan.wall : 3 / scale;  // a thin rim at least
    fillRect(cr, X(rb.x0 - w) + 6, Y(rb.y0 - w) + 6, X(rb.x1 + w) + 6, Y(rb.y1 + w) + 6, kBlack,
             0.45);
    fillRect(cr, X(rb.x0 - w), Y(rb.y0 - w), X(rb.x1 + w), Y(rb.y1 + w), {226, 216, 192});
  }
  // Order sets what covers what: floors, then boxes, strokes, discs, then each room's links,
  // points and name on top. Stroke widths stay in pixels, while disc radii are scaled.
  for (const PlanRoom& r : plan.rooms)
    fillRect(cr, X(r.x0), Y(r.y0), X(r.x1), Y(r.y1), floorColour(r.colour));
  for (const PlanBox& x : plan.boxes) fillRect(cr, X(x.x0), Y(x.y0), X(x.x1), Y(x.y1), x.colour);
  for (const PlanStroke& s : plan.strokes)
    segment(cr, X(s.ax), Y(s.ay), X(s.bx), Y(s.by), s.width, s.colour);
  for (const PlanDisc& d : plan.discs) disc(cr, X(d.x), Y(d.y), d.radius * scale, d.colour);
  for (const PlanRoom& r : plan.rooms) {
    // A link whose index falls outside the room's points is skipped.
    for (const auto& [i, j] : r.links) {
      if (i < 0 || j < 0 || i >= static_cast<int>(r.points.size()) ||
          j >= static_cast<int>(r.points.size()))
        continue;
      segment(cr, X(r.points[i].first), Y(r.points[i].second), X(r.points[j].first),
              Y(r.points[j].second), 1.6, kWhite);
    }
    for (const auto& [x, y] : r.points) {
      disc(cr, X(x), Y(y), 5.5, {30, 30, 30});
      disc(cr, X(x), Y(y), 4.2, {255, 214, 70});
    }
    // The name fits the room's width less 12 pixels and sits 6 pixels below its top, in the space
    // roomPlan leaves above the points.
    const double size = fittingSize(cr, true, 20, (r.x1 - r.x0) * scale - 12, r.name);
    centredText(cr, true, size, r.name, X((r.x0 + r.x1) / 2), Y(r.y0) + 6, kCream, true);
  }
  if (plan.compass) {
    // North is up, as on the viewer's mini-map.
    const double cx = X(b.x1) + 26, cy = Y(rb.empty() ? b.y0 : rb.y0) + 30;
    segment(cr, cx, cy + 22, cx, cy - 14, 3, kGold);
    segment(cr, cx, cy - 22, cx - 8, cy - 8, 3, kGold);
    segment(cr, cx, cy - 22, cx + 8, cy - 8, 3, kGold);
    centredText(cr, true, 18, "N", cx, cy + 26, kGold);
  }
}

// Side by side in rows, as many columns as give the plans the largest common scale.
void layOutPlans(cairo_t* cr, const std::vector<PlanDrawing>& plans, double left, double top,
                 double width, double height) {
  const int n = static_cast<int>(plans.size());
  if (n == 0) return;
  constexpr double kGap = 18;  // pixels between cells
  int bestColumns = 1;
  double bestScale = -1;
  for (int columns = 1; columns <= n; ++columns) {
    const int rows = (n + columns - 1) / columns;
    const double cw = (width - kGap * (columns - 1)) / columns;
    const double ch = (height - kGap * (rows - 1)) / rows;
    double scale = 1e300;
    for (const PlanDrawing& p : plans) {
      const Bounds b = planBounds(p);
      scale = std::min(
          {scale, (cw - (p.compass ? kCompassRoom : 0)) / (b.x1 - b.x0), ch / (b.y1 - b.y0)});
    }
    if (scale > bestScale + 1e-9) bestScale = scale, bestColumns = columns;
  }
  const int rows = (n + bestColumns - 1) / bestColumns;
  const double cw = (width - kGap * (bestColumns - 1)) / bestColumns;
  const double ch = (height - kGap * (rows - 1)) / rows;
  for (int i = 0; i < n; ++i) {
    const int row = i / bestColumns, column = i % bestColumns;
    // A last row holding fewer plans is centred on its own: 5 plans in 2 columns leave 1 in the
    // third row.
    const int inRow = std::min(bestColumns, n - row * bestColumns);
    const double rowLeft = left + (width - inRow * cw - (inRow - 1) * kGap) / 2;  // centred
    drawPlan(cr, plans[i], rowLeft + column * (cw + kGap), top + row * (ch + kGap), cw, ch);
  }
}

// The apex is at top; the base lies 0.8 × side below it, side wide.
void upTriangle(cairo_t* cr, double cx, double top, double side, ArtColour c) {
  setColour(cr, c);
  cairo_move_to(cr, cx, top);
  cairo_line_to(cr, cx + side / 2, top + side * 0.8);
  cairo_line_to(cr, cx - side / 2, top + side * 0.8);
  cairo_close_path(cr);
  cairo_fill(cr);
}

}  // namespace

// Any index, negative too, maps into the ten colours: −1 gives ((−1 % 10) + 10) % 10 = 9, and 12
// gives 2.
ArtColour roomColour(int index) {
  static const ArtColour kPalette[] = {
      {140, 72, 62},  {62, 120, 88},  {58, 92, 150},  {150, 96, 48},  {104, 84, 150},
      {44, 122, 132}, {150, 70, 110}, {110, 120, 52}, {90, 100, 120}, {160, 120, 40}};
  const int n = static_cast<int>(sizeof kPalette / sizeof *kPalette);
  return kPalette[((index % n) + n) % n];
}

// Asks fontconfig which font it would use for the family name. True only when the match's family
// is exactly kFont; otherwise message names the substitute, or no font, and drawing still goes on
// with it.
bool artworkFontFound(std::string& message) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFont));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* family = nullptr;
  std::string found;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
    found = reinterpret_cast<const char*>(family);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  if (found == kFont) return true;
  message = std::string("the font ") + kFont +
            " is not installed (Debian's fonts-dejavu-core brings it); drawing text with " +
            (found.empty() ? "no font" : "'" + found + "'") + " instead";
  return false;
}

// Frees Cairo's and fontconfig's static data; Cairo requires that no Cairo object is still alive,
// so it belongs after every canvas is finished.
void releaseArtwork() {
  cairo_debug_reset_static_data();
  FcFini();
}

// 0 gives "no", 1 to 20 their words, and 21 or more the digits, such as "21".
std::string countWord(std::size_t n) {
  static const char* kWords[] = {
      "no",       "one",     "two",     "three",     "four",     "five",     "six",
      "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
      "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
  return n < sizeof kWords / sizeof *kWords ? kWords[n] : std::to_string(n);
}

// The margin is the largest of 1 unit and 15% of either extent. Points spanning 10 by 4 give
// max(1, 1.5, 0.6) = 1.5: the room reaches 1.5 beyond them left, right and below, and 2.4 above
// for the name. No points give a single point at 0, 0 with margin 1.
PlanDrawing roomPlan(const std::string& name, ArtColour colour,
                     const std::vector<std::pair<double, double>>& points,
                     const std::vector<std::pair<int, int>>& links) {
  PlanRoom r;
  r.name = name;
  r.colour = colour;
  r.points = points;
  r.links = links;
  Bounds b;
  for (const auto& [x, y] : points) b.add(x, y);
  if (b.empty()) b.add(0, 0);
  // Room around the points for their discs and, above them, the name.
  const double margin = std::max({1.0, (b.x1 - b.x0) * 0.15, (b.y1 - b.y0) * 0.15});
  r.x0 = b.x0 - margin, r.x1 = b.x1 + margin;
  r.y0 = b.y0 - margin * 1.6, r.y1 = b.y1 + margin;
  PlanDrawing plan;
  plan.rooms.push_back(r);
  return plan;
}

// The background gradient, the darker icon column and its 3-pixel gold rule come first; the title,
// subtitle, divider, caption and plans then follow at fixed heights down the right side.
RgbImage drawTitle(const TitleArt& art) {
  Canvas c = openCanvas(kTitleWidth, kTitleHeight);
  cairo_t* cr = c.cr;
  verticalGradient(cr, 0, 0, kTitleWidth, kTitleHeight, {18, 26, 48}, {38, 54, 88});
  verticalGradient(cr, 0, 0, kIconColumn, kTitleHeight, {10, 14, 28}, {16, 22, 40});
  fillRect(cr, kIconColumn, 0, kIconColumn + 3, kTitleHeight, kGold);

  // Below the icons, a word on what they are for, where it fits.
  const double belowIcons = std::ceil(art.rooms * kIconPitch) + 24;
  if (belowIcons + 80 <= kTitleHeight) {
    const double cx = kIconColumn / 2.0;
    upTriangle(cr, cx, belowIcons, 26, kGold);
    double y = belowIcons + 30;
    y += centredText(cr, false, 19, "Choose a room", cx, y, kCream);
    centredText(cr, false, 19, "to enter it", cx, y, kCream);
  }

  const double mid = (kIconColumn + kTitleWidth) / 2.0;
  // This local hides the function textWidth for the rest of drawTitle; fittingSize still calls the
  // function itself.
  const double textWidth = kTitleWidth - kIconColumn - 60;
  centredText(cr, true, fittingSize(cr, true, 88, textWidth, art.title), art.title, mid, 26, kCream,
              true);
  if (!art.subtitle.empty())
    centredText(cr, false, fittingSize(cr, false, 40, textWidth, art.subtitle), art.subtitle, mid,
                132, kGold, true);
  fillRect(cr, mid - 200, 190, mid + 200, 192, kGold);
  centredText(cr, false, fittingSize(cr, false, 21, textWidth, art.caption), art.caption, mid, 204,
              {200, 206, 222});
  layOutPlans(cr, art.plans, kIconColumn + 40, 258, kTitleWidth - kIconColumn - 70, 480);
  return finish(c);
}

RgbImage drawIcon(const std::string& name, const std::string& caption, ArtColour colour,
                  const RgbImage* photo) {
  Canvas c = openCanvas(kIconWidth, kIconHeight);
  cairo_t* cr = c.cr;
  // The photo is used only when it is exactly the icon's size; otherwise the plain gradient is
  // drawn.
  if (photo && photo->width == kIconWidth && photo->height == kIconHeight) {
    // Flushed before the pixels are written directly, and marked dirty afterwards so Cairo knows
    // they changed.
    cairo_surface_flush(c.surface);
    unsigned char* data = cairo_image_surface_get_data(c.surface);
    const int stride = cairo_image_surface_get_stride(c.surface);
    for (int y = 0; y < kIconHeight; ++y)
      for (int x = 0; x < kIconWidth; ++x) {
        const std::uint8_t* p = &photo->rgb[(static_cast<std::size_t>(y) * kIconWidth + x) * 3];
        reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
            (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
    cairo_surface_mark_dirty(c.surface);
    // Darker towards the bottom and tinted with the room's colour, so the letters read.
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, kIconHeight);
    // The top gets the room's colour at 30% brightness, 35% opaque; the bottom black, 70% opaque.
    cairo_pattern_add_color_stop_rgba(shade, 0, colour.r / 255 * 0.3, colour.g / 255 * 0.3,
                                      colour.b / 255 * 0.3, 0.35);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.7);
    cairo_set_source(cr, shade);
    cairo_paint(cr);
    cairo_pattern_destroy(shade);
  } else {
    // Runs from the colour with 18% white mixed in down to the colour at 62% brightness.
    verticalGradient(cr, 0, 0, kIconWidth, kIconHeight, mix(colour, kWhite, 0.18),
                     scaled(colour, 0.62));
  }
  fillRect(cr, 0, 0, kIconWidth, 1, mix(colour, kWhite, 0.5));
  fillRect(cr, 0, kIconHeight - 2, kIconWidth, kIconHeight, kInk);
  fillRect(cr, kIconWidth - 3, 0, kIconWidth, kIconHeight, kGold);
  const double size = fittingSize(cr, true, 30, kIconWidth - 24, name);
  // fittingSize may leave the font at the last size it tried (8 when it stops at 7), so the font
  // is set again before its extents are read.
  useFont(cr, true, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  const double nameHeight = fe.ascent + fe.descent;
  // Centres the name in the top 48 pixels: a name 35 pixels high gets y = floor(6.5) + 2 = 8.
  centredText(cr, true, size, name, kIconWidth / 2.0, std::floor((48 - nameHeight) / 2) + 2, kWhite,
              true);
  if (!caption.empty())
    centredText(cr, false, fittingSize(cr, false, 15, kIconWidth - 24, caption), caption,
                kIconWidth / 2.0, 50, kCream);
  return finish(c);
}

RgbImage drawMenuButton() {
  Canvas c = openCanvas(kButtonSide, kButtonSide);
  cairo_t* cr = c.cr;
  // Three nested rectangles leave a 3-pixel ink border and a 2-pixel gold rim around the face.
  fillRect(cr, 0, 0, kButtonSide, kButtonSide, kInk);
  fillRect(cr, 3, 3, kButtonSide - 3, kButtonSide - 3, kGold);
  fillRect(cr, 5, 5, kButtonSide - 5, kButtonSide - 5, {34, 46, 80});
  // An arrow pointing back, as thick as the word under it.
  const double y = 24, x0 = 15, x1 = 49;
  segment(cr, x0, y, x1, y, 5, kCream);
  segment(cr, x0, y, x0 + 11, y - 10, 5, kCream);
  segment(cr, x0, y, x0 + 11, y + 10, 5, kCream);
  centredText(cr, true, 15, "Menu", kButtonSide / 2.0, 37, kCream);
  return finish(c);
}

RgbImage drawNamePlate(const std::string& name, int width, int height) {
  Canvas c = openCanvas(width, height);
  cairo_t* cr = c.cr;
  const ArtColour ground{34, 40, 58};
  // The frame is 6 pixels of ground, 6 of gold, then the ground again inside.
  fillRect(cr, 0, 0, width, height, ground);
  fillRect(cr, 6, 6, width - 6, height - 6, {196, 164, 90});
  fillRect(cr, 12, 12, width - 12, height - 12, ground);
  // The name is at most half the plate's height and 80 pixels narrower than it; its line box of
  // ascent plus descent is centred vertically.
  const double size = fittingSize(cr, true, height / 2.0, width - 80, name);
  useFont(cr, true, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  centredText(cr, true, size, name, width / 2.0, (height - fe.ascent - fe.descent) / 2,
              {248, 238, 212});
  return finish(c);
}

}  // namespace tourkit
