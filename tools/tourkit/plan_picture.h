// Plan pictures of rooms (`ostrivane-tour plan`): the whole plan at a scale that fits, each
// point as the mini-map draws it with its index and its picture's name, the links, points
// and links with findings in the marking colour with a legend, the mini-map's window around
// point 0 outlined, and below, a strip of each panorama labelled with its point. Drawn with
// cairo and written as PNG.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tour/window_geometry.h"
#include "tourkit/checks.h"

namespace tourkit {

// Colours of the picture (RGB, 0 to 1).
struct PlanColour {
  double r, g, b;
};
inline constexpr PlanColour kPlanBackground{0.2, 0.2, 0.5};  // the mini-map panel over black
inline constexpr PlanColour kPlanPoint{1, 1, 1};
inline constexpr PlanColour kPlanStart{1, 1, 0};   // point 0, as the current point is drawn
inline constexpr PlanColour kPlanMarked{1, 0, 0};  // a point or link with a finding

// Where the plan lies in the picture: a plan position (x, y) is at pixel
// (originX + x * scale, originY + y * scale).
struct PlanLayout {
  int width = 0, height = 0;  // of the whole picture
  double originX = 0, originY = 0, scale = 1;
  double circleRadius = 0;  // pixels, to the middle of the circle's line
  double circleLine = 0;    // width of the circle's line, pixels
  double legendTop = 0;     // baseline of the legend's first line
};

// The layout of a room's plan picture (the same for every call with the same room).
PlanLayout planLayout(const TourRead& tour, std::size_t room);

// Draws room `room` of the tour into a PNG file at path. Returns false with the reason.
bool writeRoomPlan(const TourRead& tour, std::size_t room, const std::string& path,
                   std::string& error);

// Rooms the menu shows, and so the rooms that get a plan: icons 0 to 9 lie in the window.
inline constexpr std::size_t kMenuRooms = kMenuIcons;

// The file name of the picture of each room the menu shows, in the output directory: the
// room's name with '/' and control bytes replaced by '_' (cut to 200 bytes), + ".png"; names
// that would clash, be empty or were cut get the room's number in front.
std::vector<std::string> planFileNames(const TourRead& tour);

// Writes the plan of every room the menu shows into outDir, all or nothing, as a result folder
// (result_folder.h): an outDir that exists must be one this command made (it holds the
// marker file) or be empty, and must not lie inside the tour's data/; files the author put
// there are carried over; a plan edited since is replaced only when forced.
// progress, when set, is called with each file written. Returns false with the reason.
bool writePlans(const TourRead& tour, const std::string& outDir, bool force, std::string& error,
                const std::function<void(const std::string&)>& progress = {});

}  // namespace tourkit
