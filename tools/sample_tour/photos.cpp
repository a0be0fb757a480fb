// The sample's description as init writes one: ids from the photos' names, links by id, and a
// comment on each point saying what build makes of its photo.
#include "sample_tour/photos.h"

#include <cstdio>

#include "sample_tour/panorama.h"
#include "tourkit/base/toml_text.h"

namespace sampletour {

namespace {

// Ids use only the point's index, so every room's points are named view0, view1 and so on again;
// photoPath uses the same index for the photo's name.
std::string pointId(std::size_t point) { return "view" + std::to_string(point); }

std::string roomSection(const RoomPlan& room) {
  std::string text = "\n[[room]]\nname = " + tourkit::tomlString(room.name) + "\n";
  // Only sphere rooms get a view line; band rooms leave it out.
  if (room.sphere)
    text += "view = \"sphere\"                 # every photo is a whole sphere: look all round\n";
  if (!room.links.empty()) {
    text += "links = [";
    // Each link pair becomes a two-element array of point ids; the i test puts a comma before
    // every pair but the first.
    for (std::size_t i = 0; i < room.links.size(); ++i)
      text += (i ? ", [" : "[") + tourkit::tomlString(pointId(room.links[i].first)) + ", " +
              tourkit::tomlString(pointId(room.links[i].second)) + "]";
    text += "]\n";
  }
  // Every point of a room gets the same note, giving the picture size of a sphere or a band photo.
  const std::string said =
      room.sphere ? std::to_string(kSphereWidth) + " by " + std::to_string(kSphereWidth / 2) +
                        ": a full sphere (2:1), shown whole"
                  : std::to_string(kPhotoBandWidth) + " by " + std::to_string(kPhotoBandHeight) +
                        ": a strip of a full turn; its band around the horizon is cut to 40:3";
  for (std::size_t p = 0; p < room.points.size(); ++p)
    text += "  # " + photoPath(room, p) + ": " + said + "\n" +
            "  [[room.point]]\n  id = " + tourkit::tomlString(pointId(p)) +
            "\n  photo = " + tourkit::tomlString(photoPath(room, p)) + "\n  at = [" +
            tourkit::tomlNumber(room.points[p].x) + ", " + tourkit::tomlNumber(room.points[p].y) +
            "]\n";
  return text;
}

}  // namespace

std::string photoPath(const RoomPlan& room, std::size_t point) {
  // Same N as pointId, so a point's id and photo name match.
  return room.directory + "/view" + std::to_string(point) + ".jpg";
}

std::string photosDescription(const Plan& plan) {
  std::string text =
      "# The sample tour of the " + plan.building +
      " as photos, one folder per room: written by\n"
      "# ostrivane_sample_tour in the form ostrivane-tour init writes, with the building's own\n"
      "# places and links.\n"
      "#   ostrivane-tour build library.toml -o TOUR\n"
      "#   ostrivane-tour edit library.toml\n\n"
      "title = " +
      tourkit::tomlString(plan.building) +
      "\n# Where north lies on the plan (degrees counterclockwise from +x; 90: up).\nnorth = 90\n";
  // Rooms follow in plan order, after the title and north.
  for (const RoomPlan& room : plan.rooms) text += roomSection(room);
  return text;
}

}  // namespace sampletour
