// What a visitor would see broken (errors) or what works but looks or costs worse
// (warnings), found in a tour read as the program reads it.
#include "tourkit/checking/checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "tour/data_layout.h"
#include "tour/window_geometry.h"
#include "tourkit/checking/orientation.h"

namespace tourkit {

namespace {

constexpr std::int64_t kDriverSide = 8192;  // pixels; many drivers take no larger texture
// The viewer shows a tenth of a panorama's width across the window's width and its whole
// height down the window's height, so a picture of 40:3 shows undistorted.
constexpr double kPanoramaShape = 10.0 * kWindowWidth / kWindowHeight;
static_assert(kPanoramaShape == 40.0 / 3);
constexpr double kShapeTolerance = 1.1;  // a picture shown stretched by more is "far" off
constexpr double kSizeTolerance = 2;     // an icon shown at more than twice or half its size

std::string str(std::size_t n) { return std::to_string(n); }

std::string decimal(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3g", v);
  return b;
}

Finding make(FindingKind kind, const std::string& path, int line, std::string message) {
  return makeFinding(kind, path, line, std::move(message));
}

// "3 pictures (0 to 2)", "1 picture (0)", "no pictures".
std::string countRange(std::size_t n, const char* one, const char* many) {
  if (n == 0) return std::string("no ") + many;
  if (n == 1) return std::string("1 ") + one + " (0)";
  return str(n) + " " + many + " (0 to " + str(n - 1) + ")";
}

std::string didYouMean(const std::string& suggestion, const std::string& why) {
  if (suggestion.empty()) return "";
  return "; did you mean " + ::quoted(suggestion) + "? (" + why + ")";
}

// Where a finding about a picture stands: the line that names it, or the file itself.
void pictureSite(const TourRead& tour, const PictureRead& p, std::string& path, int& line) {
  if (p.role == PictureRole::Icon) {
    path = kRoomListPath;
    line = tour.rooms[p.room].listLine;
  } else if (p.role == PictureRole::Panorama || p.role == PictureRole::SphereTile) {
    path = p.listedIn;
    line = p.line;
  } else {
    path = p.path;
    line = 0;
  }
}

std::string pictureSubject(const TourRead& tour, const PictureRead& p) {
  switch (p.role) {
    case PictureRole::Title:
      return "the title picture";
    case PictureRole::Button:
      return "the return button's picture";
    case PictureRole::Icon:
      return "the icon of room " + ::quoted(tour.rooms[p.room].name) + ", " + ::quoted(p.path) +
             ",";
    case PictureRole::SphereTile:
      return "tile " + ::quoted(p.name);
    case PictureRole::Panorama:
      break;
  }
  return "picture " + ::quoted(p.name);
}

// Shown size of the pictures the program draws at a fixed size.
bool shownSize(PictureRole role, int& w, int& h) {
  switch (role) {
    case PictureRole::Title:
      w = kWindowWidth, h = kWindowHeight;
      return true;
    case PictureRole::Button:
      w = h = kReturnSide;
      return true;
    case PictureRole::Icon:
      w = kMenuIconPixelsWide, h = kMenuIconPixelsHigh;
      return true;
    case PictureRole::Panorama:
    case PictureRole::SphereTile:
      break;
  }
  return false;
}

// How much wider than true the viewer shows a panorama of this size: 1024 / (w / 10) across,
// 768 / h down.
double panoramaStretch(std::int64_t width, std::int64_t height) {
  return kPanoramaShape * static_cast<double>(height) / width;
}

bool farOff(double ratio, double tolerance) { return ratio > tolerance || ratio < 1 / tolerance; }

// How a title, icon or button of this size is scaled to the size it is shown at, and whether
// that is far from true: out of shape, or by more than kSizeTolerance either way.
struct Scaling {
  double across = 1, down = 1;
  bool far = false;
};
Scaling scalingTo(int shownW, int shownH, std::int64_t width, std::int64_t height) {
  Scaling s;
  s.across = static_cast<double>(shownW) / width;
  s.down = static_cast<double>(shownH) / height;
  s.far = farOff(s.across / s.down, kShapeTolerance) || farOff(s.across, kSizeTolerance) ||
          farOff(s.down, kSizeTolerance);
  return s;
}

// Whether a picture of this size, in its role, gets a panorama-shape or picture-size warning.
bool offShape(PictureRole role, std::int64_t width, std::int64_t height) {
  int shownW = 0, shownH = 0;
  if (role == PictureRole::Panorama) return farOff(panoramaStretch(width, height), kShapeTolerance);
  return shownSize(role, shownW, shownH) && scalingTo(shownW, shownH, width, height).far;
}

// The program shows a tagged JPEG as stored; where the tag turns it a quarter, the picture's
// shape once turned tells whether the tag is what a shape or size warning beside it is about.
Finding orientationFinding(const PictureRead& p, const std::string& path, int line,
                           const std::string& subject) {
  std::string m = subject + " has the EXIF orientation " + std::to_string(p.orientation) + " (" +
                  orientationMeaning(p.orientation) +
                  "), which the program ignores: it shows the pixels as stored";
  if (orientationSwapsSides(p.orientation)) {
    m += ", " + str(p.width) + " by " + str(p.height) + " pixels, where the photo is meant to be " +
         str(p.height) + " by " + str(p.width);
    if (p.width > 0 && p.height > 0 && offShape(p.role, p.width, p.height) &&
        !offShape(p.role, p.height, p.width))
      m += p.role == PictureRole::Panorama
               ? ", the panorama shape 40:3: the tag, not the photo, is why it is shown out of "
                 "shape"
               : ", near the size it is shown at: the tag, not the picture, is why it is shown "
                 "out of shape";
  }
  return make(FindingKind::ExifOrientation, path, line,
              m + "; turn the pixels themselves: make the picture with ostrivane-tour build, "
                  "which applies the tag, or run exiftran -ai (or jpegtran) on it");
}

// A panorama far from 40:3, or a title, icon or button far from the size it is shown at.
void checkShape(const PictureRead& p, const std::string& path, int line, const std::string& subject,
                std::vector<Finding>& out) {
  const std::string size = str(p.width) + " by " + str(p.height) + " pixels";
  int shownW = 0, shownH = 0;
  if (p.role == PictureRole::Panorama) {
    const double stretch = panoramaStretch(p.width, p.height);
    if (farOff(stretch, kShapeTolerance))
      out.push_back(make(
          FindingKind::PanoramaShape, path, line,
          subject + " is " + size + ", far from the panorama shape 40:3: " +
              (stretch > 1
                   ? "the viewer shows it stretched " + decimal(stretch) + " times across"
                   : "the viewer shows it squashed to " + decimal(stretch) + " of its width")));
  } else if (shownSize(p.role, shownW, shownH)) {
    const Scaling s = scalingTo(shownW, shownH, p.width, p.height);
    if (s.far)
      out.push_back(make(FindingKind::PictureSize, path, line,
                         subject + " is " + size + " but is shown at " + str(shownW) + " by " +
                             str(shownH) + ": scaled " + decimal(s.across) + " times across and " +
                             decimal(s.down) + " times down"));
  }
}

void checkPicture(const TourRead& tour, const PictureRead& p, std::vector<Finding>& out) {
  std::string path;
  int line = 0;
  pictureSite(tour, p, path, line);
  const std::string subject = pictureSubject(tour, p);
  if (!p.opened) {
    out.push_back(make(
        FindingKind::MissingFile, path, line,
        subject + " cannot be opened: " + p.openError + didYouMean(p.suggestion, p.suggestionWhy)));
    return;
  }
  if (!p.formatError.empty()) {
    out.push_back(
        make(FindingKind::BadPicture, path, line, subject + " cannot be shown: " + p.formatError));
    return;
  }
  if (!p.decodeError.empty()) {
    out.push_back(
        make(FindingKind::Undecodable, path, line, subject + " does not decode: " + p.decodeError));
    return;
  }
  if (!p.decodeWarning.empty())
    out.push_back(
        make(FindingKind::DamagedPicture, path, line, subject + " is damaged: " + p.decodeWarning));
  if (!p.sized) return;
  if (p.orientation > 1) out.push_back(orientationFinding(p, path, line, subject));
  if (p.width > kDriverSide || p.height > kDriverSide)
    out.push_back(make(FindingKind::LargePicture, path, line,
                       subject + " is " + str(p.width) + " by " + str(p.height) +
                           " pixels, larger than " + str(kDriverSide) +
                           " pixels on a side, which many graphics drivers refuse: the program "
                           "scales it down at every load"));
  if (p.width > 0 && p.height > 0) checkShape(p, path, line, subject, out);
}

// A line past the length the tools read: no name or number is that long.
Finding longLine(const std::string& path, int line) {
  return make(FindingKind::LongLine, path, line,
              "line " + std::to_string(line) + " is longer than " + str(kLongestLine) +
                  " bytes; only its first " + str(kLongestLine) +
                  " are read (no name or number is that long: is this the right file?)");
}

// One finding for every room past the menu's last: the tools read no further than the menu.
Finding roomsOffMenu(const TourRead& tour) {
  const std::size_t n = tour.roomsPastMenu;
  const std::string first = ::quoted(tour.firstPastMenu);
  return make(FindingKind::RoomOffMenu, kRoomListPath, kMenuIcons + 1,
              n == 1 ? "1 room is listed after the " + str(kMenuIcons) + " the menu shows, " +
                           first + ": its icon lies below the window, so it can never be chosen"
                     : str(n) + " rooms are listed after the " + str(kMenuIcons) +
                           " the menu shows, from " + first +
                           " on: their icons lie below the window, so they can never be chosen");
}

void checkRoomList(const TourRead& tour, std::vector<Finding>& out) {
  const char* list = kRoomListPath;
  if (!tour.listOpened) {
    out.push_back(make(FindingKind::MissingFile, list, 0,
                       "the room list cannot be opened: " + tour.listError +
                           didYouMean(tour.listSuggestion, tour.listSuggestionWhy) +
                           "; the menu shows no rooms"));
    return;
  }
  if (tour.listLongLine) out.push_back(longLine(list, tour.listLongLine));
  if (tour.rooms.empty())
    out.push_back(make(FindingKind::NoRooms, list, 0,
                       "the room list names no rooms: the menu offers nothing to choose"));
  for (std::size_t i = 0; i < tour.rooms.size(); ++i) {
    const RoomRead& room = tour.rooms[i];
    if (!room.directoryFound) {
      out.push_back(make(FindingKind::MissingRoom, list, room.listLine,
                         "room " + ::quoted(room.name) + " has no directory " +
                             ::quoted(room.directory) +
                             didYouMean(room.suggestion, room.suggestionWhy)));
      continue;
    }
    if (room.icon >= 0) checkPicture(tour, tour.pictures[room.icon], out);
  }
  if (tour.roomsPastMenu > 0) out.push_back(roomsOffMenu(tour));
}

// Whether a line that should hold a number is wholly a number, as the program's reader takes
// it (blanks at its end allowed): a decimal for a coordinate, an integer for an index.
bool whollyDecimal(const std::string& line) {
  const char* s = line.c_str();
  char* end = nullptr;
  std::strtod(s, &end);
  if (end == s) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == '\0' && static_cast<std::size_t>(end - s) == line.size();
}

bool whollyInteger(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string::npos) return false;
  if (line[i] == '+' || line[i] == '-') ++i;
  const std::size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  if (i == digits) return false;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i == line.size();
}

// A line that an author meant as the end mark "-": with a byte-order mark before it, or
// blanks or a CR around it.
bool looksLikeEndMark(const std::string& line) {
  std::string s = line;
  if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
  const std::size_t a = s.find_first_not_of(" \t\r");
  const std::size_t b = s.find_last_not_of(" \t\r");
  return a != std::string::npos && s.substr(a, b - a + 1) == "-" && s != "-";
}

// What a line that is not wholly a number is read as by the program.
std::string readAs(const std::string& text, bool integer) {
  if (text == "EOF") return "'EOF' in capitals is read as index 0, not as the end mark 'eof'";
  const std::string value =
      integer ? std::to_string(readInteger(text)) : decimal(readDecimal(text));
  return ::quoted(text) + " is not wholly a number: it is read as " + (integer ? "index " : "") +
         value;
}

void checkNumbers(const RoomRead& room, std::vector<Finding>& out) {
  const RoomDescription& d = room.description;
  static const char* const kWhat[3] = {"the x of point ", "the y of point ",
                                       "the picture index of point "};
  for (std::size_t i = 0; i < d.points.size() && 3 * i + 2 < d.pointText.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const std::string& text = d.pointText[3 * i + k];
      const bool integer = k == 2;
      if (integer ? whollyInteger(text) : whollyDecimal(text)) continue;
      out.push_back(make(FindingKind::NotANumber, room.infoPath, d.pointLines[i] + k,
                         kWhat[k] + str(i) + ": " + readAs(text, integer)));
    }
  for (std::size_t e = 0; e < d.links.size() && e < d.linkText.size(); ++e) {
    const std::string& text = d.linkText[e];
    if (whollyInteger(text)) continue;
    const std::string end = e % 2 ? "the second end of link " : "the first end of link ";
    if (e % 2 == 1 && (text.empty() || text == "eof")) {
      out.push_back(make(FindingKind::OddLinkLines, room.infoPath, d.linkLines[e],
                         "an odd number of link lines: " +
                             std::string(text.empty() ? "the empty line" : "the end mark 'eof'") +
                             " here is read as point 0, " + end + str(e / 2) +
                             ", and section 3 goes on after it"));
      continue;
    }
    out.push_back(make(FindingKind::NotANumber, room.infoPath, d.linkLines[e],
                       end + str(e / 2) + ": " + readAs(text, true)));
  }
}

std::string pointPlace(const ViewPoint& p) {
  return "(" + decimal(p.x) + ", " + decimal(p.y) + ")";
}

// Where a room description is read out of step: a section 1 whose "-" was forgotten, so that
// the points' lines became picture names (up to the "-" meant for section 2, or the file's
// end). from is the first such line (0 when there is none); nearMark the line meant as the
// "-" but not exactly that, when there is one.
struct BrokenSection {
  int from = 0;
  std::string nearMark;
};

BrokenSection findBrokenSection(const TourRead& tour, const RoomRead& room) {
  BrokenSection broken;
  for (int p : room.panoramas) {
    const PictureRead& picture = tour.pictures[p];
    if (picture.opened) continue;
    if (looksLikeEndMark(picture.name)) {
      broken.from = picture.line;
      broken.nearMark = picture.name;
      break;
    }
    if (whollyDecimal(picture.name)) {
      broken.from = picture.line;
      break;
    }
  }
  return broken;
}

// How the description's sections end: a broken section 1 is named as the cause, once, rather
// than its effects (numbers as missing pictures, links read as points); else a file cut short
// anywhere, and a room left without points.
void checkSections(const RoomRead& room, const BrokenSection& broken, std::vector<Finding>& out) {
  const std::string& path = room.infoPath;
  const RoomDescription& d = room.description;
  if (broken.from && !broken.nearMark.empty()) {
    out.push_back(make(FindingKind::SectionNeverEnds, path, broken.from,
                       "section 1 (pictures) never ends where it should: this line, " +
                           ::quoted(broken.nearMark) +
                           ", is not exactly '-', so it is read as a picture name, and the "
                           "points' numbers after it too"));
  } else if (broken.from) {
    out.push_back(make(FindingKind::SectionNeverEnds, path, broken.from,
                       "section 1 (pictures) never ends where it should: its line '-' is missing "
                       "before this line, so the points' numbers are read as picture names and "
                       "the points and links are not what they seem"));
  } else if (d.picturesEnd == 0) {
    if (room.lastLine == 0)
      out.push_back(make(FindingKind::EmptyDescription, path, 0,
                         "the room description is empty: the room has no pictures and no "
                         "points"));
    else
      out.push_back(make(FindingKind::CutShort, path, room.lastLine,
                         "the file ends in section 1 (pictures): no line '-' ends it, so the "
                         "room has no points"));
  } else if (d.pointCutShort) {
    out.push_back(make(FindingKind::CutShort, path, room.lastLine,
                       "the file ends inside the three lines (x, y, picture index) of point " +
                           str(d.points.size()) + ": that point is dropped"));
  } else if (d.pointsEnd == 0) {
    out.push_back(make(FindingKind::CutShort, path, room.lastLine,
                       "the file ends in section 2 (points): no line '-' ends it, so the room "
                       "has no links"));
  } else if (d.linkCutShort) {
    out.push_back(make(FindingKind::CutShort, path, room.lastLine,
                       "the file ends after the first line of link " + str(d.links.size() / 2) +
                           ": that link is dropped"));
  }
  if (d.points.empty() && d.picturesEnd != 0 && !d.pointCutShort && !broken.from)
    out.push_back(make(FindingKind::NoPoints, path, d.pointsEnd ? d.pointsEnd : room.lastLine,
                       "the room has no points: the viewer has nothing to show"));
}

// Points that use no listed picture and links that name no point; returns which pictures
// the points use.
std::vector<bool> checkIndexes(const RoomRead& room, std::vector<Finding>& out) {
  const std::string& path = room.infoPath;
  const RoomDescription& d = room.description;
  const std::size_t nPictures = d.pictures.size(), nPoints = d.points.size();
  std::vector<bool> used(nPictures, false);
  for (std::size_t i = 0; i < nPoints; ++i) {
    const std::int32_t t = d.points[i].textureIndex;
    if (t >= 0 && static_cast<std::size_t>(t) < nPictures)
      used[t] = true;
    else
      out.push_back(make(FindingKind::PictureIndex, path, d.pointLines[i] + 2,
                         "point " + str(i) + " uses picture " + std::to_string(t) +
                             ", but the room lists " +
                             countRange(nPictures, "picture", "pictures")));
  }
  for (std::size_t e = 0; e < d.links.size(); ++e) {
    const std::int32_t q = d.links[e];
    if (q < 0 || static_cast<std::size_t>(q) >= nPoints)
      out.push_back(make(FindingKind::LinkIndex, path, d.linkLines[e],
                         "link " + str(e / 2) + " names point " + std::to_string(q) +
                             ", but the room has " + countRange(nPoints, "point", "points")));
  }
  return used;
}

// Points whose circle is mostly under another's, and points that can never be shown.
Reachability checkReachability(const RoomRead& room, std::vector<Finding>& out) {
  const std::string& path = room.infoPath;
  const RoomDescription& d = room.description;
  Reachability r = findReachable(d.points);
  for (std::size_t j = 0; j < d.points.size(); ++j) {
    if (const std::string under = mostlyUnderWarning(r, j); !under.empty())
      out.push_back(
          make(FindingKind::CoveredPoint, path, d.pointLines[j], under + "; move them apart"));
    if (r.reachable[j]) continue;
    std::string why;
    if (r.hiddenBy[j] >= 0) {
      why = "it is hidden under point " + str(r.hiddenBy[j]) +
            ", which has a lower index and takes every press on its circle";
    } else {
      why = tooFarReason(d.points, r, j);
    }
    out.push_back(make(FindingKind::Unreachable, path, d.pointLines[j],
                       "point " + str(j) + " can never be shown: " + why));
  }
  return r;
}

void checkUnusedPictures(const RoomRead& room, const std::vector<bool>& used,
                         std::vector<Finding>& out) {
  const RoomDescription& d = room.description;
  for (std::size_t i = 0; i < d.pictures.size(); ++i)
    if (!used[i])
      out.push_back(make(FindingKind::UnusedPicture, room.infoPath, d.pictureLines[i],
                         "picture " + ::quoted(d.pictures[i]) + " is loaded but no point uses it"));
}

// Points at one place, links of a point to itself and links given twice.
void checkRepeats(const RoomRead& room, std::vector<Finding>& out) {
  const std::string& path = room.infoPath;
  const RoomDescription& d = room.description;
  std::map<std::pair<float, float>, std::size_t> places;
  for (std::size_t i = 0; i < d.points.size(); ++i) {
    const ViewPoint& p = d.points[i];
    if (std::isnan(p.x) || std::isnan(p.y)) continue;
    const auto [it, fresh] = places.emplace(std::make_pair(p.x + 0.0f, p.y + 0.0f), i);
    if (!fresh)
      out.push_back(make(FindingKind::SamePlace, path, d.pointLines[i],
                         "point " + str(i) + " stands at the same place as point " +
                             str(it->second) + " " + pointPlace(p)));
  }

  std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> links;
  for (std::size_t e = 0; e + 1 < d.links.size(); e += 2) {
    const std::int32_t a = d.links[e], b = d.links[e + 1];
    if (a == b) {
      out.push_back(
          make(FindingKind::SelfLink, path, d.linkLines[e],
               "link " + str(e / 2) + " joins point " + std::to_string(a) + " to itself"));
      continue;
    }
    const auto [it, fresh] = links.emplace(std::minmax(a, b), e / 2);
    if (!fresh)
      out.push_back(make(FindingKind::RepeatedLink, path, d.linkLines[e],
                         "link " + str(e / 2) + " (points " + std::to_string(a) + " and " +
                             std::to_string(b) + ") repeats link " + str(it->second)));
  }
}

// What follows a missing "-" is read out of step; only the cause is worth reading.
void keepOnlyTheCause(int brokenFrom, std::vector<Finding>& out) {
  std::vector<Finding> kept;
  for (Finding& f : out)
    if (f.kind == FindingKind::SectionNeverEnds || (f.line > 0 && f.line < brokenFrom))
      kept.push_back(std::move(f));
  out.swap(kept);
}

// A sphere room's tile file: its first fault, the count of its spheres against the room's
// pictures, and each tile, which must be of its place's size.
void checkSphereFile(const TourRead& tour, const RoomRead& room, std::vector<Finding>& out) {
  if (!room.sphereFound) return;
  const std::string& path = room.spherePath;
  const std::string band = "; the program shows the room as its band";
  if (!room.sphereError.empty()) {
    out.push_back(make(FindingKind::SphereFile, path, 0,
                       "the tile file cannot be opened: " + room.sphereError + band));
    return;
  }
  if (room.sphereFaultLine) {
    out.push_back(
        make(FindingKind::SphereFile, path, room.sphereFaultLine, room.sphereFault + band));
    return;
  }
  if (room.sphere.spheres.size() != room.description.pictures.size())
    out.push_back(make(FindingKind::SphereFile, path, room.sphereLastLine,
                       "it gives " + str(room.sphere.spheres.size()) + " spheres for the " +
                           str(room.description.pictures.size()) + " pictures of its info.rm" +
                           band));
  std::size_t k = 0;
  for (const Sphere& sphere : room.sphere.spheres)
    for (const SphereTile& tile : sphere.tiles) {
      if (k >= room.tiles.size()) return;
      const PictureRead& p = tour.pictures[room.tiles[k++]];
      const std::size_t before = out.size();
      checkPicture(tour, p, out);
      if (out.size() == before && p.sized && (p.width != tile.width || p.height != tile.height))
        out.push_back(make(FindingKind::SphereFile, path, tile.line,
                           "tile " + ::quoted(tile.name) + " is " + str(p.width) + " by " +
                               str(p.height) + " pixels, not the " + str(tile.width) + " by " +
                               str(tile.height) + " of its place in the sphere" + band));
    }
}

}  // namespace

std::vector<Finding> checkRoom(const TourRead& tour, std::size_t index, Reachability* reach) {
  std::vector<Finding> out;
  if (reach) *reach = Reachability{};
  const RoomRead& room = tour.rooms[index];
  if (!room.directoryFound) return out;
  const std::string& path = room.infoPath;
  if (!room.infoOpened) {
    out.push_back(make(FindingKind::MissingFile, path, 0,
                       "the room description cannot be opened: " + room.infoError +
                           didYouMean(room.infoSuggestion, room.infoSuggestionWhy) +
                           "; the room shows nothing"));
    return out;
  }
  const RoomDescription& d = room.description;
  const BrokenSection broken = findBrokenSection(tour, room);
  checkSections(room, broken, out);
  for (int p : room.panoramas) {
    const PictureRead& picture = tour.pictures[p];
    if (broken.from && picture.line >= broken.from) continue;
    checkPicture(tour, picture, out);
  }
  const std::vector<bool> used = checkIndexes(room, out);
  const Reachability r = checkReachability(room, out);
  if (reach) *reach = r;
  if (!broken.from && !d.points.empty()) checkUnusedPictures(room, used, out);
  checkRepeats(room, out);
  if (!broken.from) checkNumbers(room, out);
  if (room.longLine) out.push_back(longLine(path, room.longLine));
  if (room.textAfterLine)
    out.push_back(make(FindingKind::TextAfterEnd, path, room.textAfterLine,
                       "text after the end of section 3 (line " + str(d.linksEnd) +
                           " ends it) is never read: " + ::quoted(room.textAfter)));
  if (broken.from) {
    keepOnlyTheCause(broken.from, out);
    if (reach) *reach = Reachability{};
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  std::vector<Finding> sphere;
  checkSphereFile(tour, room, sphere);
  std::stable_sort(sphere.begin(), sphere.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  out.insert(out.end(), sphere.begin(), sphere.end());
  return out;
}

std::string outsideMessage(const TourRead::Outside& o) {
  return "read through a link that leads out of the tour, to " + ::quoted(o.target) +
         "; a site made with 'web' leaves it out";
}

std::vector<Finding> checkTour(const TourRead& tour) {
  std::vector<Finding> out;
  for (const TourRead::Outside& o : tour.outside)
    out.push_back(make(FindingKind::OutsideTour, o.path, 0, outsideMessage(o)));
  checkRoomList(tour, out);
  if (tour.title >= 0) checkPicture(tour, tour.pictures[tour.title], out);
  if (tour.button >= 0) checkPicture(tour, tour.pictures[tour.button], out);
  for (std::size_t i = 0; i < tour.rooms.size(); ++i) {
    std::vector<Finding> room = checkRoom(tour, i);
    out.insert(out.end(), std::make_move_iterator(room.begin()),
               std::make_move_iterator(room.end()));
  }
  return out;
}

void warningsAsErrors(std::vector<Finding>& findings) {
  for (Finding& f : findings) f.severity = Severity::Error;
}

}  // namespace tourkit
