// A sphere room's spheres as textures: its tile file (tour/sphere_file.h) read when the room
// opens, the current point's sphere loaded before it is shown, the rest one tile at a time
// between frames, the current sphere's first and nearest spheres next, each sphere's tiles in
// the order the view wants them, and never more than kSpheresHeld spheres at once, so texture
// memory stays flat however many points a room has and however long a visit lasts. Where the
// platform fetches tiles over the network (the web), it is told which tiles come next, and a
// sphere is first shown once its tiles in view are in. A room whose tile file or tiles are
// faulty is named once on standard error and shown as its band.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tour/sphere_file.h"
#include "tour/tour.h"

inline constexpr std::size_t kSpheresHeld = 3;  // the current point's and two more

struct HeldSphere {
  int picture = -1;                     // index into the room's pictures (and the file's spheres)
  std::vector<TextureId> tiles;         // one per tile, in the file's order; 0 until loaded
  std::vector<std::uint8_t> mipmapped;  // per tile: it has its mipmaps
  std::size_t loaded = 0;               // tiles loaded
  bool shown = false;                   // its first frame's tiles are in: it may be drawn
};

// The order a sphere's tiles are wanted in, from where the view looks now.
using TileWant = std::function<TileOrder(const Sphere&)>;

struct SphereRoom {
  bool active = false;  // the room is shown as spheres
  std::string directory, path;
  SphereFile file;
  std::vector<HeldSphere> held;
  std::vector<std::string> fetching;  // what the platform was last told comes next
};

// Reads directory + "sphere.rm" for room (loaded, its pictures in room.textures), where the
// platform says the room may have one. A room without the file is a band room, silently; a
// file with a fault, or with another count of spheres than the room has pictures, is named
// with its line on standard error and the room is shown as its band. Loads nothing yet.
SphereRoom openSphereRoom(const std::string& directory, const Room& room);

// The current point's sphere, loaded now as far as it must be before it is shown: whole on the
// desktop, its tiles in view (the first of want's order) where the platform shows spheres by
// view. False when the room is not (or no longer) shown as spheres: a tile that cannot be
// loaded, or has another size than its place, is named on standard error with its file and
// line, the room's sphere textures are released and the room shows its band from then on.
bool holdCurrentSphere(SphereRoom& spheres, const Room& room, const TileWant& want);

// The current point's sphere once it may be shown, else null. Its tiles not yet loaded are 0.
const HeldSphere* currentSphere(const SphereRoom& spheres, const Room& room);
const Sphere* currentSphereFile(const SphereRoom& spheres, const Room& room);

// The work between frames, one step a call: the mipmaps of one tile of the current sphere
// that has none (it was loaded without, to be shown at once), else the next tile not yet
// loaded, in want's order, of the current sphere and then of the nearest others (by the plan
// distance of the nearest point that shows each), with its mipmaps, letting the farthest held
// sphere go when kSpheresHeld are held. A tile the platform has not fetched yet is passed
// over. False when there is nothing to do now (or the room is not shown as spheres).
bool loadNextTile(SphereRoom& spheres, const Room& room, const TileWant& want);

// Deletes every texture held, tells the platform no tile comes next, and leaves the room a
// band room.
void releaseSphereRoom(SphereRoom& spheres);
