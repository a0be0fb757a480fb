// Loading a room: its description read as it streams, its panoramas made textures (where
// the platform loads in the background, only the first shown before the room's first frame).
#include "textures/room_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "textures/texture.h"
#include "tour/data_layout.h"
#include "tour/platform.h"
#include "tour/room_file.h"
#include "tour/sphere_file.h"
#include "tour/text.h"

namespace {
// The order the room's panoramas other than the first shown are loaded in: by the plan
// distance from point 0 of the nearest point that shows each, and those no point shows
// last, all in file order among equals.
std::vector<std::size_t> nearestFirst(const Room& room, std::size_t pictureCount) {
  std::vector<double> distance(pictureCount, std::numeric_limits<double>::infinity());
  for (const ViewPoint& p : room.points) {
    if (p.textureIndex < 0 || static_cast<std::size_t>(p.textureIndex) >= pictureCount) continue;
    const double dx = static_cast<double>(p.x) - room.points[0].x;
    const double dy = static_cast<double>(p.y) - room.points[0].y;
    double& d = distance[p.textureIndex];
    d = std::min(d, dx * dx + dy * dy);
  }
  std::vector<std::size_t> order(pictureCount);
  for (std::size_t i = 0; i < pictureCount; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return distance[a] < distance[b]; });
  return order;
}

// Loads the panorama point 0 shows now and leaves the rest to the platform, nearest first,
// each in a texture name reserved for it. A room that may be shown as spheres loads none now,
// and the platform fetches each only if it is shown.
void loadFirstPanorama(Room& room, const std::string& directory,
                       const std::vector<std::string>& paths) {
  const bool spheres = platformMayHaveSphereFile(directory + kSphereFileName);
  const std::int32_t first = room.points.empty() || spheres ? -1 : room.points[0].textureIndex;
  std::vector<std::pair<std::uint32_t, std::string>> pending;
  room.textures.resize(paths.size());
  if (first >= 0 && static_cast<std::size_t>(first) < paths.size())
    room.textures[first] = loadTexture(paths[first]);
  for (std::size_t i : nearestFirst(room, paths.size())) {
    if (static_cast<std::int32_t>(i) == first) continue;
    room.textures[i] = reserveTexture();
    pending.emplace_back(room.textures[i], paths[i]);
  }
  platformLoadInBackground(pending, spheres);
}
}  // namespace

Room loadRoom(const std::string& directory) {
  const std::string path = directory + kRoomFileName;
  const std::string shown = quoted(path);
  LineSource lines;
  std::string error;
  if (!openLines(path, lines, error))
    std::fprintf(stderr, "%s: %s: cannot open room description: %s\n", kProgramName, shown.c_str(),
                 error.c_str());
  Room room;
  const bool background = platformLoadsInBackground();
  std::vector<std::string> later;  // in the background: the pictures' paths, in file order
  RoomDescription d = parseRoomDescription(lines, false, [&](const std::string& name, int) {
    if (background)
      later.push_back(directory + name);
    else
      room.textures.push_back(loadTexture(directory + name));
  });
  closeLines(lines);
  if (lines.readError)
    std::fprintf(stderr, "%s: %s: reading stopped at line %d: %s\n", kProgramName, shown.c_str(),
                 lines.lineNumber + 1, std::strerror(lines.readError));
  if (d.pointCutShort)
    std::fprintf(stderr,
                 "%s: %s: the file ends inside a point's three lines; that point is dropped\n",
                 kProgramName, shown.c_str());
  if (d.linkCutShort)
    std::fprintf(stderr,
                 "%s: %s: the file ends after the first line of a link; that link is dropped\n",
                 kProgramName, shown.c_str());

  room.points = std::move(d.points);
  room.links = std::move(d.links);
  if (background) loadFirstPanorama(room, directory, later);
  for (const std::string& problem : roomProblems(room))
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, shown.c_str(), problem.c_str());
  return room;
}

void releaseRoom(Room& room) {
  platformForgetBackground();
  unloadTextures(room.textures);
  room = Room{};
}
