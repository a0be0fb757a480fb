// A sphere room's spheres as textures: its tile file (tour/sphere_file.h) read when the room
// opens, the current point's sphere loaded whole before it is shown, the others one tile at a
// time between frames, nearest first, and never more than kSpheresHeld spheres at once, so
// texture memory stays flat however many points a room has and however long a visit lasts.
// A room whose tile file or tiles are faulty is named once on standard error and shown as
// its band.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tour/sphere_file.h"
#include "tour/tour.h"

inline constexpr std::size_t kSpheresHeld = 3;  // the current point's and two more

struct HeldSphere {
  int picture = -1;              // index into the room's pictures (and the file's spheres)
  std::vector<TextureId> tiles;  // as loaded so far, in the file's order
};

struct SphereRoom {
  bool active = false;  // the room is shown as spheres
  std::string directory, path;
  SphereFile file;
  std::vector<HeldSphere> held;
};

// Reads directory + "sphere.rm" for room (loaded, its pictures in room.textures). A room
// without the file is a band room, silently; a file with a fault, or with another count of
// spheres than the room has pictures, is named with its line on standard error and the room
// is shown as its band. Loads nothing yet.
SphereRoom openSphereRoom(const std::string& directory, const Room& room);

// The current point's sphere, loaded whole now if it is not. False when the room is not (or
// no longer) shown as spheres: a tile that cannot be loaded, or has another size than its
// place, is named on standard error with its file and line, the room's sphere textures are
// released and the room shows its band from then on.
bool holdCurrentSphere(SphereRoom& spheres, const Room& room);

// The current point's sphere when it is whole, else null.
const HeldSphere* currentSphere(const SphereRoom& spheres, const Room& room);
const Sphere* currentSphereFile(const SphereRoom& spheres, const Room& room);

// Loads one tile of the nearest other sphere not yet held whole (by the plan distance of the
// nearest point that shows it), letting the farthest held one go when kSpheresHeld are held.
// False when there is nothing left to load (or the room is not shown as spheres).
bool loadNextTile(SphereRoom& spheres, const Room& room);

// Deletes every texture held and leaves the room a band room.
void releaseSphereRoom(SphereRoom& spheres);
