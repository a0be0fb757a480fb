// The flat pictures of a tour, drawn with cairo: the title (with each room's plan), the room
// icons, the return button, and name plates. Both `ostrivane-tour build` and the sample-tour
// generator draw through here, so every tour looks of a piece. Text is set in DejaVu Sans.
// Every picture comes out the same, byte for byte, for the same input.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tour/window_geometry.h"
#include "tourkit/artwork/rgb_image.h"

namespace tourkit {

// The sizes the pictures are drawn at, as the screens show them (tour/window_geometry.h).
inline constexpr int kTitleWidth = kWindowWidth, kTitleHeight = kWindowHeight;
inline constexpr int kIconColumn = kMenuIconPixelsWide;  // the title's left part, under the icons
inline constexpr int kIconWidth = kMenuIconPixelsWide, kIconHeight = kMenuIconPixelsHigh;
inline constexpr int kButtonSide = kReturnSide;
inline constexpr double kIconPitch = kMenuIconPitch;  // pixels from one icon to the next

// 0..255 per channel.
struct ArtColour {
  double r = 0, g = 0, b = 0;
};

// A colour for the room at that position in the tour, from a fixed palette.
ArtColour roomColour(int index);

// A plan in plan units (y downward, as on the mini-map). Rooms are drawn first (floor,
// points, links, name), then the details over them.
struct PlanRoom {
  std::string name;
  ArtColour colour;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the floor
  std::vector<std::pair<double, double>> points;
  std::vector<std::pair<int, int>> links;  // indices into points
};
struct PlanBox {  // a filled rectangle, e.g. a doorway or a bookcase
  double x0, y0, x1, y1;
  ArtColour colour;
};
struct PlanStroke {  // a line of a width in pixels, e.g. a window in a wall
  double ax, ay, bx, by;
  double width;
  ArtColour colour;
};
struct PlanDisc {  // e.g. a column
  double x, y, radius;
  ArtColour colour;
};
struct PlanDrawing {
  std::vector<PlanRoom> rooms;
  double wall = 0;             // plan units of wall drawn around the rooms' outline, 0 for none
  std::vector<PlanBox> boxes;  // drawn over the floors, before the points
  std::vector<PlanStroke> strokes;
  std::vector<PlanDisc> discs;
  bool compass = false;  // an arrow to -y marked N beside the plan
};

// The room's plan alone: its points and links on a floor around them with a margin.
PlanDrawing roomPlan(const std::string& name, ArtColour colour,
                     const std::vector<std::pair<double, double>>& points,
                     const std::vector<std::pair<int, int>>& links);

struct TitleArt {
  std::string title;               // large, across the top
  std::string subtitle;            // under it, may be empty
  std::string caption;             // a small line under the rule
  int rooms = 0;                   // icons the menu shows in the left column
  std::vector<PlanDrawing> plans;  // laid out side by side below the caption, each to fit
};

RgbImage drawTitle(const TitleArt& art);
// The icon: the name (and a small caption) on the room's colour, or on the photo when one
// is given (kIconWidth by kIconHeight).
RgbImage drawIcon(const std::string& name, const std::string& caption, ArtColour colour,
                  const RgbImage* photo = nullptr);
RgbImage drawMenuButton();
// A plate with the name in large letters, width by height.
RgbImage drawNamePlate(const std::string& name, int width, int height);

// Whether fontconfig finds DejaVu Sans; when not, false with a message naming the package
// that brings it and the font used instead (the pictures are still drawn).
bool artworkFontFound(std::string& message);

// Frees the fonts and caches that cairo and fontconfig keep for the whole process; call
// once at the end, after the last drawing (leak checkers then see nothing left over).
void releaseArtwork();

// "one", "two", ... "twenty", then digits.
std::string countWord(std::size_t n);

}  // namespace tourkit
