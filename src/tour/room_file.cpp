// Reading and writing "info.rm": the three sections and what keeps a room from being shown. No GL
// here: the tools link this alone; loading a room's textures is textures/room_loader.cpp's.
#include "tour/room_file.h"

namespace {
// Ends both section 1 and section 2.
const char kSectionEnd[] = "-";
// Together with an empty line, ends section 3; the writer always writes it.
const char kLinksEnd[] = "eof";
}  // namespace

// The three loops share one LineSource, each starting where the previous one stopped. A section
// the file never ends leaves its End field at 0.
RoomDescription parseRoomDescription(
    LineSource& lines, bool keepText,
    const std::function<void(const std::string& name, int line)>& onPicture) {
  RoomDescription d;
  std::string line;
  while (readLine(lines, line)) {
    if (line == kSectionEnd) {
      d.picturesEnd = lines.lineNumber;
      break;
    }
    d.pictures.push_back(line);
    d.pictureLines.push_back(lines.lineNumber);
    if (onPicture) onPicture(line, lines.lineNumber);
  }

  while (readLine(lines, line)) {
    if (line == kSectionEnd) {
      d.pointsEnd = lines.lineNumber;
      break;
    }
    // The point is filed under the line of its x, the first of its three lines.
    const int first = lines.lineNumber;
    ViewPoint p;
    p.x = readDecimal(line);
    if (keepText) d.pointText.push_back(line);
    // A point cut short is never pushed, though with keepText one or two of its lines already
    // stand in pointText.
    if (!readLine(lines, line)) {
      d.pointCutShort = true;
      break;
    }
    p.y = readDecimal(line);
    if (keepText) d.pointText.push_back(line);
    if (!readLine(lines, line)) {
      d.pointCutShort = true;
      break;
    }
    p.textureIndex = readInteger(line);
    if (keepText) d.pointText.push_back(line);
    d.points.push_back(p);
    d.pointLines.push_back(first);
  }
  // Trims those stray lines so pointText keeps exactly three entries per kept point: e.g. 2 points
  // and a dropped x line leave 7 entries, cut back to 6.
  if (keepText) d.pointText.resize(d.points.size() * 3);

  while (readLine(lines, line)) {
    if (line.empty() || line == kLinksEnd) {
      d.linksEnd = lines.lineNumber;
      break;
    }
    // A link is pushed only once both of its lines are read, so links always has an even length,
    // with pair k at entries 2k and 2k+1, and linkLines and linkText stay parallel to it.
    const int firstLine = lines.lineNumber;
    const std::int32_t first = readInteger(line);
    std::string firstText;
    if (keepText) firstText = line;
    if (!readLine(lines, line)) {
      d.linkCutShort = true;
      break;
    }
    d.links.push_back(first);
    d.links.push_back(readInteger(line));
    d.linkLines.push_back(firstLine);
    d.linkLines.push_back(lines.lineNumber);
    if (keepText) {
      d.linkText.push_back(std::move(firstText));
      d.linkText.push_back(line);
    }
  }
  return d;
}

// Points' coordinates are written as the strings given, so the writer's precision is kept exactly.
// "eof" is written even when there are no links.
std::string roomFileText(const RoomFileContent& content) {
  std::string text;
  for (const std::string& name : content.pictures) text += name + "\n";
  text += std::string(kSectionEnd) + "\n";
  for (const RoomFileContent::Point& p : content.points)
    text += p.x + "\n" + p.y + "\n" + std::to_string(p.picture) + "\n";
  text += std::string(kSectionEnd) + "\n";
  for (const auto& [a, b] : content.links)
    text += std::to_string(a) + "\n" + std::to_string(b) + "\n";
  return text + kLinksEnd + "\n";
}

// Out-of-range faults are counted rather than listed, one message per kind naming only the first
// offender. For example, 3 textures and a point naming picture 3 gives "1 point(s) ... names
// picture 3, of 3 listed".
std::vector<std::string> roomProblems(const Room& room) {
  std::vector<std::string> problems;
  const std::size_t nPoints = room.points.size();
  if (nPoints == 0) problems.push_back("no panorama points: the room cannot be shown");

  std::size_t badPictures = 0, firstBadPoint = 0;
  for (std::size_t i = 0; i < nPoints; ++i) {
    const std::int32_t t = room.points[i].textureIndex;
    // The sign is tested first, so the cast to size_t only ever sees non-negative values.
    if (t < 0 || static_cast<std::size_t>(t) >= room.textures.size()) {
      if (badPictures++ == 0) firstBadPoint = i;
    }
  }
  if (badPictures > 0)
    problems.push_back(std::to_string(badPictures) +
                       " point(s) name no listed picture (first: point " +
                       std::to_string(firstBadPoint) + " names picture " +
                       std::to_string(room.points[firstBadPoint].textureIndex) + ", of " +
                       std::to_string(room.textures.size()) + " listed); they show black");

  std::size_t badLinks = 0, firstBadLink = 0;
  // Links are checked entry by entry, not pair by pair, so a link with both ends bad counts twice.
  for (std::size_t i = 0; i < room.links.size(); ++i) {
    const std::int32_t p = room.links[i];
    if (p < 0 || static_cast<std::size_t>(p) >= nPoints) {
      if (badLinks++ == 0) firstBadLink = i;
    }
  }
  if (badLinks > 0)
    problems.push_back(std::to_string(badLinks) + " link entr(ies) name no point (first: entry " +
                       std::to_string(firstBadLink) + " names point " +
                       std::to_string(room.links[firstBadLink]) + ", of " +
                       std::to_string(nPoints) + " points); those links are not drawn");
  return problems;
}
