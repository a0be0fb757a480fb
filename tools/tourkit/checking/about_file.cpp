// Writing and reading build's about file with toml++: both sides of its shape in one place.
#include "tourkit/checking/about_file.h"

#include <toml++/toml.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tourkit/base/toml_limits.h"

namespace fs = std::filesystem;

namespace tourkit {

// Builds one TOML table per kind of value, each keyed by room folder. The rooms table is always
// written, even when empty; the headings, north and floor-plans tables are written only when some
// room fills them.
std::string aboutText(const About& about) {
  toml::table root{{"title", about.title}};
  toml::table names, headings, north, floorPlans;
  // Every room gets its name entry, even an empty one, so each folder appears under [rooms].
  for (const auto& [folder, room] : about.rooms) {
    names.insert(folder, room.name);
    if (!room.headings.empty()) {
      toml::array list;
      for (double h : room.headings) list.push_back(h);
      headings.insert(folder, std::move(list));
    }
    // The north is written only when northKnown is set, so a real north of 0 stays distinct from
    // having no north.
    if (room.northKnown) north.insert(folder, room.north);
    // The place is written as a two-element array "at", which is the exact shape readAboutFile
    // requires before it takes the plan back.
    if (!room.floorPlan.empty())
      floorPlans.insert(folder, toml::table{{"picture", room.floorPlan},
                                            {"at", toml::array{room.floorPlanX, room.floorPlanY}},
                                            {"width", room.floorPlanWidth}});
  }
  root.insert("rooms", std::move(names));
  if (!headings.empty()) root.insert("headings", std::move(headings));
  if (!north.empty()) root.insert("north", std::move(north));
  if (!floorPlans.empty()) root.insert("floor-plans", std::move(floorPlans));
  // The comment header goes before the tables, so the file is still TOML that this reader parses.
  std::ostringstream text;
  text << "# Written by ostrivane-tour build: the tour's title and, by room folder, each room's\n"
          "# name, its points' headings in point order as build turned their panoramas, and\n"
          "# where north lies on its plan where the description says (degrees counterclockwise\n"
          "# from +x as the mini-map shows it), and the floor plan laid under its plan.\n"
       << root << "\n";
  return text.str();
}

namespace {

// The headings of a list that holds finite numbers alone; none otherwise.
std::vector<double> headingsOf(const toml::node& node) {
  // A single non-number or non-finite item drops the whole list, so a room never gets a partial
  // list that would no longer line up with its points. For example, [0.0, "x", 90.0] gives no
  // headings at all.
  std::vector<double> out;
  const toml::array* list = node.as_array();
  if (!list) return out;
  for (const toml::node& item : *list) {
    const std::optional<double> h = item.value<double>();
    if (!h || !std::isfinite(*h)) return {};
    out.push_back(*h);
  }
  return out;
}

}  // namespace

bool readAboutFile(const std::string& path, About& about) {
  constexpr std::uintmax_t kMostAboutBytes = 1 << 20;
  // The About is reset first, so every early false return leaves it empty.
  about = About{};
  std::error_code ec;
  // If either filesystem call fails, ec is set and the file is refused. kMostAboutBytes is 1 <<
  // 20, which is 1048576 bytes.
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMostAboutBytes || ec)
    return false;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file comes with the tour, from anyone: held against the parser's limits first.
  SourcePlace place;
  std::string what;
  // Reaching the end of the file is expected; any other stream failure refuses the file.
  if (!in.good() && !in.eof()) return false;
  if (!withinParserLimits(text, place, what)) return false;
  toml::table root;
  try {
    // The path is passed as the source name for the parser's positions, and any parse_error turns
    // into false.
    root = toml::parse(text, path);
  } catch (const toml::parse_error&) {
    return false;
  }
  about.title = root["title"].value_or(std::string());
  // Each section is read on its own, and operator[] creates a room for any folder it names. A
  // folder listed only under [headings] therefore gets a room with an empty name.
  if (const toml::table* names = root["rooms"].as_table())
    for (const auto& [folder, name] : *names)
      about.rooms[std::string(folder.str())].name = name.value_or(std::string());
  if (const toml::table* headings = root["headings"].as_table())
    for (const auto& [folder, list] : *headings)
      about.rooms[std::string(folder.str())].headings = headingsOf(list);
  if (const toml::table* north = root["north"].as_table())
    for (const auto& [folder, value] : *north) {
      const std::optional<double> n = value.value<double>();
      // A north that is not a finite number is skipped, and northKnown stays false.
      if (!n || !std::isfinite(*n)) continue;
      AboutRoom& room = about.rooms[std::string(folder.str())];
      room.north = *n;
      room.northKnown = true;
    }
  if (const toml::table* plans = root["floor-plans"].as_table())
    for (const auto& [folder, value] : *plans) {
      const toml::table* plan = value.as_table();
      if (!plan) continue;
      const toml::array* at = (*plan)["at"].as_array();
      const std::string picture = (*plan)["picture"].value_or(std::string());
      const double width = (*plan)["width"].value_or(NAN);
      // If "at" is missing or its length is not 2, x and y become NaN, and the finiteness test
      // below rejects them.
      const double x = at && at->size() == 2 ? at->get(0)->value_or(NAN) : NAN;
      const double y = at && at->size() == 2 ? at->get(1)->value_or(NAN) : NAN;
      // !(width > 0) also rejects a NaN width, because every comparison with NaN is false.
      if (picture.empty() || !(width > 0) || !std::isfinite(width) || !std::isfinite(x) ||
          !std::isfinite(y))
        continue;
      // The room is created or filled only after all four values have passed the checks.
      AboutRoom& room = about.rooms[std::string(folder.str())];
      room.floorPlan = picture;
      room.floorPlanX = x;
      room.floorPlanY = y;
      room.floorPlanWidth = width;
    }
  return true;
}

}  // namespace tourkit
