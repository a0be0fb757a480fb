// Loading a sphere room's spheres, a bounded number at a time.
#include "textures/sphere_loader.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "textures/texture.h"
#include "tour/platform.h"
#include "tour/text.h"

namespace {
// Only names the fault; callers make the room a band room themselves.
void roomIsBand(const std::string& path, int line, const std::string& fault) {
  std::fprintf(stderr, "%s: %s: line %d: %s; the room is shown as its band\n", kProgramName,
               quoted(path).c_str(), line, fault.c_str());
}

// Checks the point and its picture both, so callers may index room.points and the file's spheres
// with the result.
int currentPicture(const SphereRoom& spheres, const Room& room) {
  if (room.currentPoint < 0 || static_cast<std::size_t>(room.currentPoint) >= room.points.size())
    return -1;
  const int picture = room.points[static_cast<std::size_t>(room.currentPoint)].textureIndex;
  if (picture < 0 || static_cast<std::size_t>(picture) >= spheres.file.spheres.size()) return -1;
  return picture;
}

// A plain scan: held never grows past kSpheresHeld, as holdPlace lets one go before adding.
HeldSphere* held(SphereRoom& spheres, int picture) {
  for (HeldSphere& h : spheres.held)
    if (h.picture == picture) return &h;
  return nullptr;
}

// The current point's picture, then the others by the plan distance of the nearest point
// that shows each, at most kSpheresHeld in all.
std::vector<int> wantedSpheres(const SphereRoom& spheres, const Room& room) {
  // Distances are squared, which keeps their order, and are measured from the current point;
  // pictures no point shows are left out. Example: current picture 2, and pictures 0, 1, 3 at 25,
  // 4, 4, give 2, 1, 3, with 0 past the cap of three.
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
    // The one let go is the first held that want does not name, else the front, the one held
    // longest, as places are added at the back.
    const auto away =
        std::find_if(spheres.held.begin(), spheres.held.end(), [&](const HeldSphere& h) {
          return std::find(want.begin(), want.end(), h.picture) == want.end();
        });
    const auto gone = away != spheres.held.end() ? away : spheres.held.begin();
    // Its textures go before its entry, or their names would be lost.
    unloadTextures(gone->tiles);
    spheres.held.erase(gone);
  }
  const std::size_t count = spheres.file.spheres[static_cast<std::size_t>(picture)].tiles.size();
  // Both per-tile vectors follow the file's tile order, with 0 meaning not loaded; the reference
  // returned lasts only until held next changes.
  HeldSphere h;
  h.picture = picture;
  h.tiles.assign(count, 0);
  h.mipmapped.assign(count, 0);
  spheres.held.push_back(std::move(h));
  return spheres.held.back();
}

std::string tilePath(const SphereRoom& spheres, int picture, std::size_t index) {
  return spheres.directory +
         spheres.file.spheres[static_cast<std::size_t>(picture)].tiles[index].name;
}

// Loads tile index of h, with its mipmaps or without; false (the room made a band room) when
// it cannot be.
bool loadTile(SphereRoom& spheres, HeldSphere& h, std::size_t index, bool mipmaps) {
  const SphereTile& tile = spheres.file.spheres[static_cast<std::size_t>(h.picture)].tiles[index];
  std::string error;
  const TextureId texture =
      loadTileTexture(tilePath(spheres, h.picture, index), tile.width, tile.height, mipmaps, error);
  // releaseSphereRoom empties held, so callers must return at once without touching h.
  if (texture == 0) {
    roomIsBand(spheres.path, tile.line, "tile " + quoted(tile.name) + " cannot be shown: " + error);
    releaseSphereRoom(spheres);
    return false;
  }
  h.tiles[index] = texture;
  // loadNextTile later adds mipmaps where this is 0; loaded counts distinct tiles, since no caller
  // loads into a nonzero place.
  h.mipmapped[index] = mipmaps ? 1 : 0;
  ++h.loaded;
  return true;
}

// Tells the platform the tiles not yet loaded of the wanted spheres, in the order they will be
// loaded, where that has changed: those of the current sphere are needed at once.
void fetchAhead(SphereRoom& spheres, const std::vector<int>& want, const TileWant& order) {
  std::vector<std::string> paths;
  // needed counts the current sphere's paths: 4 of its tiles missing and 6 of the next give 10
  // paths and needed 4; a complete current sphere leaves it 0.
  std::size_t needed = 0;
  for (int picture : want) {
    const Sphere& sphere = spheres.file.spheres[static_cast<std::size_t>(picture)];
    const HeldSphere* h = held(spheres, picture);
    if (h && h->loaded == sphere.tiles.size()) continue;
    for (std::size_t i : order(sphere).tiles)
      if (!h || !h->tiles[i]) paths.push_back(tilePath(spheres, picture, i));
    if (picture == want[0]) needed = paths.size();
  }
  // An unchanged list is not resent, so calling this each frame tells the platform only of
  // changes.
  if (paths == spheres.fetching) return;
  spheres.fetching = paths;
  platformFetchAhead(paths, needed);
}
}  // namespace

SphereRoom openSphereRoom(const std::string& directory, const Room& room) {
  SphereRoom spheres;
  spheres.directory = directory;
  spheres.path = directory + kSphereFileName;
  // Silent returns leave active false: a band room.
  if (!platformMayHaveSphereFile(spheres.path)) return spheres;  // a band room
  LineSource lines;
  std::string error;
  if (!openLines(spheres.path, lines, error)) return spheres;  // a band room
  int line = 0;
  const bool ok = parseSphereFile(lines, spheres.file, line, error);
  closeLines(lines);
  if (!ok) {
    roomIsBand(spheres.path, line, error);
    // The partly parsed file is dropped so none of it is used.
    spheres.file = SphereFile{};
    return spheres;
  }
  // Sphere i belongs to picture i, the index points carry, so the counts must match.
  if (spheres.file.spheres.size() != room.textures.size()) {
    roomIsBand(spheres.path, lines.lineNumber,
               "it gives " + std::to_string(spheres.file.spheres.size()) +
                   " spheres for the room's " + std::to_string(room.textures.size()) + " pictures");
    spheres.file = SphereFile{};
    return spheres;
  }
  // A valid file with no spheres still leaves a band room.
  spheres.active = !spheres.file.spheres.empty();
  return spheres;
}

bool holdCurrentSphere(SphereRoom& spheres, const Room& room, const TileWant& want) {
  if (!spheres.active) return false;
  const std::vector<int> wanted = wantedSpheres(spheres, room);
  if (wanted.empty()) return false;
  HeldSphere* h = &holdPlace(spheres, wanted[0], wanted);
  // A sphere already shown needs nothing more here; the rest comes through loadNextTile.
  if (h->shown) return true;
  fetchAhead(spheres, wanted, want);
  const TileOrder order = want(spheres.file.spheres[static_cast<std::size_t>(wanted[0])]);
  // By view, only the first inView tiles of want's order load now, else all of them: order 5, 2,
  // 7, 0 with inView 3 loads 5, 2 and 7, without mipmaps, so they can be shown sooner.
  const std::size_t first = platformShowsSpheresByView() ? order.inView : order.tiles.size();
  for (std::size_t k = 0; k < first && k < order.tiles.size(); ++k) {
    if (h->tiles[order.tiles[k]]) continue;
    if (!loadTile(spheres, *h, order.tiles[k], false)) return false;
  }
  h->shown = true;
  return true;
}

// The file's description, whether or not any of it is loaded.
const Sphere* currentSphereFile(const SphereRoom& spheres, const Room& room) {
  const int picture = currentPicture(spheres, room);
  return spheres.active && picture >= 0 ? &spheres.file.spheres[static_cast<std::size_t>(picture)]
                                        : nullptr;
}

const HeldSphere* currentSphere(const SphereRoom& spheres, const Room& room) {
  const int picture = currentPicture(spheres, room);
  if (!spheres.active || picture < 0) return nullptr;
  for (const HeldSphere& h : spheres.held)
    if (h.picture == picture) return h.shown ? &h : nullptr;
  return nullptr;
}

bool loadNextTile(SphereRoom& spheres, const Room& room, const TileWant& want) {
  if (!spheres.active) return false;
  const std::vector<int> wanted = wantedSpheres(spheres, room);
  if (wanted.empty()) return false;
  // Mipmaps for the current sphere, whose tiles are drawn now, come before any new tile.
  if (HeldSphere* current = held(spheres, wanted[0])) {
    for (std::size_t i = 0; i < current->tiles.size(); ++i)
      if (current->tiles[i] && !current->mipmapped[i]) {
        addMipmaps(current->tiles[i]);
        current->mipmapped[i] = 1;
        return true;
      }
  }
  fetchAhead(spheres, wanted, want);
  for (int picture : wanted) {
    const Sphere& sphere = spheres.file.spheres[static_cast<std::size_t>(picture)];
    const HeldSphere* h = held(spheres, picture);
    if (h && h->loaded == sphere.tiles.size()) continue;
    for (std::size_t i : want(sphere).tiles) {
      if ((h && h->tiles[i]) || !platformFileArrived(tilePath(spheres, picture, i))) continue;
      // holdPlace makes room for a sphere not yet held; tiles loaded here get their mipmaps at
      // once.
      return loadTile(spheres, holdPlace(spheres, picture, wanted), i, true);
    }
  }
  return false;
}

void releaseSphereRoom(SphereRoom& spheres) {
  for (HeldSphere& h : spheres.held) unloadTextures(h.tiles);
  spheres.held.clear();
  spheres.active = false;
  // Clearing fetching lets a later fetchAhead send its list afresh.
  if (!spheres.fetching.empty()) platformFetchAhead({}, 0);
  spheres.fetching.clear();
}
