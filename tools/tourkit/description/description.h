// The tour description that `ostrivane-tour build` makes a tour from: a TOML file read with
// toml++, every mistake in it reported with its file:line:column, all of them in one pass.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tour/window_geometry.h"
#include "tourkit/base/finding.h"
#include "tourkit/base/toml_limits.h"

namespace tourkit {

// A finding about a description at path, at place: printed "path:line:column: ...".
Finding descriptionFinding(FindingKind kind, const std::string& path, SourcePlace place,
                           std::string message);

struct PointDescription {
  std::string id;             // the name links may give the point by; "" for none
  std::string photo;          // the path as written, relative to the description's folder
  std::string photoPath;      // the path to open: the description's folder joined with photo
  double x = 0, y = 0;        // plan units, y downward as on the mini-map
  double heading = 0;         // degrees counterclockwise from +x as the mini-map shows it
  bool headingGiven = false;  // 'heading' was written (the photo's compass then gives way)
  double horizon = 0.5;       // height of the horizon in the photo, 0 top, 1 bottom
  double turn = 360;          // degrees of the full turn the photo covers, centred on heading
  bool turnGiven = false;     // 'turn' was written (metadata in the photo then gives way)
  SourcePlace photoPlace;
  SourcePlace atPlace;
  SourcePlace turnPlace;
  SourcePlace idPlace;
};

// How the viewer shows a room: the band around the horizon (the default, today's viewer), or
// the whole sphere in perspective, looking up, down and closer.
enum class RoomView { Band, Sphere };

// The value the description writes for a view: "band" or "sphere".
const char* viewText(RoomView view);

// How wide a room's floor plan lies, in plan units, where 'floor-plan-width' is not given.
inline constexpr double kFloorPlanWidth = 20;

struct RoomDescriptionEntry {
  std::string name;
  std::string folder;  // given or made from the name
  std::string icon;    // photo to crop the icon from; empty for a drawn one
  std::string iconPath;
  SourcePlace iconPlace;
  std::vector<std::pair<int, int>> links;
  std::vector<PointDescription> points;
  // A drawing of the room ('floor-plan', a picture) laid under its points on the plans:
  // its top-left corner at floorPlanX, floorPlanY ('floor-plan-at') and floorPlanWidth plan
  // units across ('floor-plan-width'), its height in its own proportion.
  std::string floorPlan;      // as written; "" for none
  std::string floorPlanPath;  // the path to open
  SourcePlace floorPlanPlace;
  double floorPlanX = 0, floorPlanY = 0;
  double floorPlanWidth = kFloorPlanWidth;
  // The plan direction of compass north, counterclockwise from +x like a heading (90: north
  // is up on the plan); the description's own when the room gives none.
  double north = 0;
  bool northGiven = false;
  // 0xRRGGBB under the transparent pixels of its photos; the description's own when the room
  // gives none.
  std::uint32_t background = 0;
  // 'view': the room's own, else the description's, else the band.
  RoomView view = RoomView::Band;
  bool viewGiven = false;  // the room writes its own 'view'
  SourcePlace viewPlace;   // of the room's own value, or of the description's it took
};

struct TourDescriptionFile {
  std::string title;
  std::string subtitle;
  double north = 0;  // for every room that gives none
  bool northGiven = false;
  std::uint32_t background = 0;  // 0xRRGGBB, for every room that gives none, and the title
  // A picture of the author's to cut the title from instead of drawing it; empty for none.
  std::string titlePicture;      // as written, relative to the description's folder
  std::string titlePicturePath;  // the path to open
  SourcePlace titlePicturePlace;
  RoomView view = RoomView::Band;  // for every room that gives none
  bool viewGiven = false;
  SourcePlace viewPlace;
  std::vector<RoomDescriptionEntry> rooms;
};

// A colour as the description writes it, "#rrggbb", from 0xRRGGBB.
std::string colourText(std::uint32_t rgb);

// The menu shows its icons in a column down the window, room for kMenuIcons of them.
inline constexpr int kMostRooms = kMenuIcons;

// The largest description read or written: a bound on the work and memory of one.
inline constexpr std::uintmax_t kMaxDescriptionBytes = std::uintmax_t{16} << 20;

// A room's folder from its name: ASCII letters lowered, digits kept, every other run of
// characters one '-', none at either end. Empty when the name holds no letter or digit.
std::string folderFromName(const std::string& name);

// Reads and checks the description at path. Returns false with every error found (missing
// photos included, each a DescriptionMistake) when there is any; then the description is not
// to be built.
bool readTourDescription(const std::string& path, TourDescriptionFile& out,
                         std::vector<Finding>& errors);

}  // namespace tourkit
