// The sample's description as init writes one: ids from the photos' names, links by id, and a
// comment on each point saying what build makes of its photo.
#include "sample_tour/photos.h"

#include <cstdio>

#include "sample_tour/panorama.h"

namespace sampletour {

namespace {

// Names here are plain ASCII; quotes and backslashes are escaped all the same.
std::string tomlString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

std::string pointId(std::size_t point) { return "view" + std::to_string(point); }

std::string roomSection(const RoomPlan& room) {
  std::string text = "\n[[room]]\nname = " + tomlString(room.name) + "\n";
  if (!room.links.empty()) {
    text += "links = [";
    for (std::size_t i = 0; i < room.links.size(); ++i)
      text += (i ? ", [" : "[") + tomlString(pointId(room.links[i].first)) + ", " +
              tomlString(pointId(room.links[i].second)) + "]";
    text += "]\n";
  }
  const std::string size =
      std::to_string(kPanoramaWidth) + " by " + std::to_string(kPanoramaHeight);
  for (std::size_t p = 0; p < room.points.size(); ++p)
    text += "  # " + photoPath(room, p) + ": " + size +
            ": a strip of a full turn; its band around the horizon is cut to 40:3\n" +
            "  [[room.point]]\n  id = " + tomlString(pointId(p)) +
            "\n  photo = " + tomlString(photoPath(room, p)) + "\n  at = [" +
            number(room.points[p].x) + ", " + number(room.points[p].y) + "]\n";
  return text;
}

}  // namespace

std::string photoPath(const RoomPlan& room, std::size_t point) {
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
      tomlString(plan.building) +
      "\n# Where north lies on the plan (degrees counterclockwise from +x; 90: up).\nnorth = 90\n";
  for (const RoomPlan& room : plan.rooms) text += roomSection(room);
  return text;
}

}  // namespace sampletour
