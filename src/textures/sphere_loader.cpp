// Loading a sphere room's spheres, a bounded number at a time.
#include "textures/sphere_loader.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "textures/texture.h"
#include "tour/text.h"

namespace {
void roomIsBand(const std::string& path, int line, const std::string& fault) {
  std::fprintf(stderr, "%s: %s: line %d: %s; the room is shown as its band\n", kProgramName,
               quoted(path).c_str(), line, fault.c_str());
}

int currentPicture(const SphereRoom& spheres, const Room& room) {
  if (room.currentPoint < 0 || static_cast<std::size_t>(room.currentPoint) >= room.points.size())
    return -1;
  const int picture = room.points[static_cast<std::size_t>(room.currentPoint)].textureIndex;
  if (picture < 0 || static_cast<std::size_t>(picture) >= spheres.file.spheres.size()) return -1;
  return picture;
}

HeldSphere* held(SphereRoom& spheres, int picture) {
  for (HeldSphere& h : spheres.held)
    if (h.picture == picture) return &h;
  return nullptr;
}

// The current point's picture, then the others by the plan distance of the nearest point
// that shows each, at most kSpheresHeld in all.
std::vector<int> wanted(const SphereRoom& spheres, const Room& room) {
  const int current = currentPicture(spheres, room);
  std::vector<int> out;
  if (current < 0) return out;
  out.push_back(current);
  const ViewPoint& c = room.points[static_cast<std::size_t>(room.currentPoint)];
  std::vector<double> distance(spheres.file.spheres.size(),
                               std::numeric_limits<double>::infinity());
  for (const ViewPoint& p : room.points) {
    if (p.textureIndex < 0 || static_cast<std::size_t>(p.textureIndex) >= distance.size()) continue;
    const double dx = static_cast<double>(p.x) - c.x, dy = static_cast<double>(p.y) - c.y;
    distance[p.textureIndex] = std::min(distance[p.textureIndex], dx * dx + dy * dy);
  }
  std::vector<int> others;
  for (std::size_t i = 0; i < distance.size(); ++i)
    if (static_cast<int>(i) != current && distance[i] < std::numeric_limits<double>::infinity())
      others.push_back(static_cast<int>(i));
  std::stable_sort(others.begin(), others.end(),
                   [&](int a, int b) { return distance[a] < distance[b]; });
  for (int o : others) {
    if (out.size() == kSpheresHeld) break;
    out.push_back(o);
  }
  return out;
}

// A place for picture among the held spheres, letting go of one that is not wanted.
HeldSphere& holdPlace(SphereRoom& spheres, int picture, const std::vector<int>& want) {
  if (HeldSphere* h = held(spheres, picture)) return *h;
  if (spheres.held.size() >= kSpheresHeld) {
    const auto away =
        std::find_if(spheres.held.begin(), spheres.held.end(), [&](const HeldSphere& h) {
          return std::find(want.begin(), want.end(), h.picture) == want.end();
        });
    const auto gone = away != spheres.held.end() ? away : spheres.held.begin();
    unloadTextures(gone->tiles);
    spheres.held.erase(gone);
  }
  spheres.held.push_back(HeldSphere{picture, {}});
  return spheres.held.back();
}

// Loads the next tile of h; false (the room made a band room) when it cannot be.
bool loadTile(SphereRoom& spheres, HeldSphere& h) {
  const SphereTile& tile =
      spheres.file.spheres[static_cast<std::size_t>(h.picture)].tiles[h.tiles.size()];
  std::string error;
  const TextureId texture =
      loadTileTexture(spheres.directory + tile.name, tile.width, tile.height, error);
  if (texture == 0) {
    roomIsBand(spheres.path, tile.line, "tile " + quoted(tile.name) + " cannot be shown: " + error);
    releaseSphereRoom(spheres);
    return false;
  }
  h.tiles.push_back(texture);
  return true;
}
}  // namespace

SphereRoom openSphereRoom(const std::string& directory, const Room& room) {
  SphereRoom spheres;
  spheres.directory = directory;
  spheres.path = directory + kSphereFileName;
  LineSource lines;
  std::string error;
  if (!openLines(spheres.path, lines, error)) return spheres;  // a band room
  int line = 0;
  const bool ok = parseSphereFile(lines, spheres.file, line, error);
  closeLines(lines);
  if (!ok) {
    roomIsBand(spheres.path, line, error);
    spheres.file = SphereFile{};
    return spheres;
  }
  if (spheres.file.spheres.size() != room.textures.size()) {
    roomIsBand(spheres.path, lines.lineNumber,
               "it gives " + std::to_string(spheres.file.spheres.size()) +
                   " spheres for the room's " + std::to_string(room.textures.size()) + " pictures");
    spheres.file = SphereFile{};
    return spheres;
  }
  spheres.active = !spheres.file.spheres.empty();
  return spheres;
}

bool holdCurrentSphere(SphereRoom& spheres, const Room& room) {
  if (!spheres.active) return false;
  const std::vector<int> want = wanted(spheres, room);
  if (want.empty()) return false;
  HeldSphere& h = holdPlace(spheres, want[0], want);
  const std::size_t count = spheres.file.spheres[static_cast<std::size_t>(want[0])].tiles.size();
  while (h.tiles.size() < count)
    if (!loadTile(spheres, h)) return false;
  return true;
}

const Sphere* currentSphereFile(const SphereRoom& spheres, const Room& room) {
  const int picture = currentPicture(spheres, room);
  return spheres.active && picture >= 0 ? &spheres.file.spheres[static_cast<std::size_t>(picture)]
                                        : nullptr;
}

const HeldSphere* currentSphere(const SphereRoom& spheres, const Room& room) {
  const Sphere* file = currentSphereFile(spheres, room);
  if (!file) return nullptr;
  for (const HeldSphere& h : spheres.held)
    if (&spheres.file.spheres[static_cast<std::size_t>(h.picture)] == file)
      return h.tiles.size() == file->tiles.size() ? &h : nullptr;
  return nullptr;
}

bool loadNextTile(SphereRoom& spheres, const Room& room) {
  if (!spheres.active) return false;
  const std::vector<int> want = wanted(spheres, room);
  for (int picture : want) {
    const std::size_t count = spheres.file.spheres[static_cast<std::size_t>(picture)].tiles.size();
    const HeldSphere* h = held(spheres, picture);
    if (h && h->tiles.size() == count) continue;
    return loadTile(spheres, holdPlace(spheres, picture, want));
  }
  return false;
}

void releaseSphereRoom(SphereRoom& spheres) {
  for (HeldSphere& h : spheres.held) unloadTextures(h.tiles);
  spheres.held.clear();
  spheres.active = false;
}
