// Reading a tour description with toml++: first the TOML itself (a syntax error stops
// there), then every key, type and value, and the photos the points name.
#include "tourkit/description/description.h"

#include <glib.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tour/text.h"
#include "tourkit/base/suggest.h"

namespace fs = std::filesystem;

namespace tourkit {

namespace {

// The longest name a folder may have on the file systems a tour is written to (NAME_MAX).
constexpr std::size_t kMostFolderBytes = 255;

struct Reader {
  std::string path;
  fs::path folder;
  std::vector<Finding>* errors;

  void error(SourcePlace place, const std::string& message) {
    errors->push_back(descriptionFinding(FindingKind::DescriptionMistake, path, place, message));
  }
};

}  // namespace

namespace {

SourcePlace placeOf(const toml::source_region& region) {
  return {static_cast<int>(region.begin.line), static_cast<int>(region.begin.column)};
}

SourcePlace placeOf(const toml::node& node) { return placeOf(node.source()); }

const char* typeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a number";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date-time";
    default:
      return "nothing";
  }
}

// A key or name in a message, quoted and with control bytes escaped, as check prints them.
std::string quotedKey(const std::string& key) { return ::quoted(key); }

// Reports every key of table that is not one of known.
void unknownKeys(Reader& r, const toml::table& table, std::initializer_list<const char*> known,
                 const std::string& where) {
  for (auto&& [key, value] : table) {
    bool ok = false;
    for (const char* k : known) ok = ok || key.str() == k;
    if (!ok) {
      std::string list;
      for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + k;
      r.error(placeOf(key.source().begin.line ? key.source() : value.source()),
              "unknown key " + quotedKey(std::string(key.str())) + " in " + where +
                  " (known keys: " + list + ")");
    }
  }
}

// A string value: false (with an error when required) when missing or of another type.
bool readString(Reader& r, const toml::table& table, const char* key, SourcePlace tablePlace,
                const std::string& where, bool required, std::string& out, SourcePlace* place) {
  const toml::node* node = table.get(key);
  if (!node) {
    if (required) r.error(tablePlace, where + " has no " + quotedKey(key));
    return false;
  }
  if (place) *place = placeOf(*node);
  if (!node->is_string()) {
    r.error(placeOf(*node), quotedKey(key) + " must be a string, not " + typeName(*node));
    return false;
  }
  out = node->as_string()->get();
  return true;
}

bool readNumber(Reader& r, const toml::node& node, const std::string& what, double& out) {
  if (!node.is_number()) {
    r.error(placeOf(node), what + " must be a number, not " + typeName(node));
    return false;
  }
  out = node.is_integer() ? static_cast<double>(node.as_integer()->get())
                          : node.as_floating_point()->get();
  if (!std::isfinite(out)) {
    r.error(placeOf(node), what + " must be a finite number");
    return false;
  }
  return true;
}

// 'background' as "#RRGGBB", hex digits in either case, into out as 0xRRGGBB; out is left as it
// was when the key is not given or is malformed (then with an error at its value).
void readBackground(Reader& r, const toml::table& table, const std::string& where,
                    std::uint32_t& out) {
  std::string text;
  SourcePlace place;
  if (!readString(r, table, "background", {}, where, false, text, &place)) return;
  const auto hex = [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  if (text.size() != 7 || text[0] != '#' || !std::all_of(text.begin() + 1, text.end(), hex)) {
    r.error(place,
            "'background' must be a colour written \"#RRGGBB\" (six hex digits, e.g. "
            "\"#3366cc\"), not " +
                ::quoted(text));
    return;
  }
  out = static_cast<std::uint32_t>(std::stoul(text.substr(1), nullptr, 16));
}

// 'view' as "band" or "sphere" into out, with placeOut at its value; false when the key is not
// given or is not one of them (then with an error at its value, and out as it was).
bool readView(Reader& r, const toml::table& table, RoomView& out, SourcePlace& placeOut) {
  const toml::node* node = table.get("view");
  if (!node) return false;
  const SourcePlace place = placeOf(*node);
  std::string message = "'view' must be \"band\" (the default) or \"sphere\", not ";
  if (!node->is_string()) {
    r.error(place, message + typeName(*node));
    return false;
  }
  const std::string& text = node->as_string()->get();
  for (RoomView v : {RoomView::Band, RoomView::Sphere})
    if (text == viewText(v)) {
      out = v;
      placeOut = place;
      return true;
    }
  message += ::quoted(text);
  std::string why;
  if (const std::string meant =
          suggestName({viewText(RoomView::Band), viewText(RoomView::Sphere)}, text, why);
      !meant.empty())
    message += "; did you mean " + ::quoted(meant) + "? (" + why + ")";
  r.error(place, message);
  return false;
}

// The tables of an array of tables ([[key]]), or none with an error.
std::vector<const toml::table*> tablesOf(Reader& r, const toml::node& node,
                                         const std::string& key) {
  std::vector<const toml::table*> out;
  const toml::array* array = node.as_array();
  if (!array || !array->is_array_of_tables()) {
    r.error(placeOf(node), quotedKey(key) + " must be an array of tables ([[" + key + "]]), not " +
                               typeName(node));
    return out;
  }
  for (const toml::node& item : *array) out.push_back(item.as_table());
  return out;
}

void readPhoto(Reader& r, const std::string& name, SourcePlace place, std::string& path,
               const char* what) {
  if (name.empty()) {
    r.error(place, std::string(what) + " is empty");
    return;
  }
  const fs::path full = r.folder / name;
  std::error_code ec;
  const fs::file_status status = fs::status(full, ec);
  if (ec || !fs::exists(status)) {
    std::string message = std::string(what) + " " + ::quoted(name) + " not found (looked for " +
                          ::quoted(full.string()) + ")";
    std::string why;
    const std::string meant =
        suggestName(folderEntries(full.parent_path().empty() ? "." : full.parent_path().string()),
                    full.filename().string(), why);
    if (!meant.empty())
      message += "; did you mean " + ::quoted((fs::path(name).parent_path() / meant).string()) +
                 "? (" + why + ")";
    else if (name.find('\\') != std::string::npos)
      message += "; write paths with '/'";
    r.error(place, message);
  } else if (!fs::is_regular_file(status))
    r.error(place, std::string(what) + " " + ::quoted(name) + " is not a file");
  else
    path = full.string();  // left empty for a photo that is not there
}

PointDescription readPoint(Reader& r, const toml::table& table, const std::string& where) {
  PointDescription p;
  const SourcePlace place = placeOf(table);
  unknownKeys(r, table, {"id", "photo", "at", "heading", "horizon", "turn"}, where);
  if (readString(r, table, "id", place, where, false, p.id, &p.idPlace) && p.id.empty())
    r.error(p.idPlace, "'id' is empty");
  if (readString(r, table, "photo", place, where, true, p.photo, &p.photoPlace))
    readPhoto(r, p.photo, p.photoPlace, p.photoPath, "photo");
  if (const toml::node* at = table.get("at")) {
    const toml::array* a = at->as_array();
    if (!a || a->size() != 2)
      r.error(placeOf(*at), "'at' must be an array of two numbers [x, y], not " +
                                (a ? "an array of " + std::to_string(a->size()) : typeName(*at)));
    else {
      const bool x = readNumber(r, *a->get(0), "x of 'at'", p.x);
      const bool y = readNumber(r, *a->get(1), "y of 'at'", p.y);
      constexpr double kFarthest = 1e6;  // plan units; far beyond any mini-map
      if (x && y && (std::fabs(p.x) > kFarthest || std::fabs(p.y) > kFarthest))
        r.error(placeOf(*at), "'at' is too far out: at most 1000000 plan units from 0");
      else if (x && y)
        p.atPlace = placeOf(*at);
    }
  } else {
    r.error(place, where + " has no 'at'");
  }
  if (const toml::node* h = table.get("heading"))
    p.headingGiven = readNumber(r, *h, "'heading'", p.heading);
  if (const toml::node* h = table.get("horizon")) {
    if (readNumber(r, *h, "'horizon'", p.horizon) && (p.horizon < 0 || p.horizon > 1)) {
      r.error(placeOf(*h), "'horizon' must be between 0 (top) and 1 (bottom)");
      p.horizon = 0.5;
    }
  }
  if (const toml::node* t = table.get("turn")) {
    p.turnPlace = placeOf(*t);
    if (!readNumber(r, *t, "'turn'", p.turn)) {
      p.turn = 360;
    } else if (!(p.turn > 0 && p.turn <= 360)) {
      r.error(placeOf(*t),
              "'turn' is the photo's angle across, more than 0 and at most 360 "
              "degrees");
      p.turn = 360;
    } else {
      p.turnGiven = true;
    }
  }
  return p;
}

// A room's point ids, for its links: each with its point (the first, where one is given
// twice), and how many unknown ones have had a suggestion, which costs a pass over them all.
struct PointIds {
  std::map<std::string, int> point;
  std::vector<std::string> ids;
  int suggested = 0;
};
constexpr int kMostIdSuggestions = 16;  // per room; a list of thousands of wrong ids is a typo in
                                        // none of them

PointIds pointIds(const RoomDescriptionEntry& room) {
  PointIds out;
  for (std::size_t i = 0; i < room.points.size(); ++i)
    if (!room.points[i].id.empty() &&
        out.point.insert({room.points[i].id, static_cast<int>(i)}).second)
      out.ids.push_back(room.points[i].id);
  return out;
}

// The point a link's end names: its number, or its id. -1 (with an error) when it names none.
int linkEnd(Reader& r, const toml::node& end, const RoomDescriptionEntry& room, PointIds& ids) {
  const int count = static_cast<int>(room.points.size());
  if (const toml::value<std::string>* id = end.as_string()) {
    if (const auto it = ids.point.find(id->get()); it != ids.point.end()) return it->second;
    std::string message =
        "no point of room " + ::quoted(room.name) + " has the id " + ::quoted(id->get());
    std::string why;
    if (ids.suggested++ < kMostIdSuggestions)
      if (const std::string meant = suggestName(ids.ids, id->get(), why); !meant.empty())
        message += "; did you mean " + ::quoted(meant) + "? (" + why + ")";
    r.error(placeOf(end), message);
    return -1;
  }
  if (!end.is_integer()) {
    r.error(placeOf(end),
            "a link's end must be a point's number or its id, not " + std::string(typeName(end)));
    return -1;
  }
  const std::int64_t v = end.as_integer()->get();
  if (v >= 0 && v < count) return static_cast<int>(v);
  r.error(placeOf(end),
          "point " + std::to_string(v) + " is out of range: room " + ::quoted(room.name) + " has " +
              (count == 0 ? std::string("no points")
               : count == 1
                   ? std::string("1 point (0)")
                   : std::to_string(count) + " points (0 to " + std::to_string(count - 1) + ")"));
  return -1;
}

// Links are read after the points, so each end can be found among them: a link is a pair of
// point numbers or ids (mixed, if need be).
void readLinks(Reader& r, const toml::node& node, RoomDescriptionEntry& room) {
  const toml::array* links = node.as_array();
  if (!links) {
    r.error(placeOf(node), "'links' must be an array of pairs of point numbers or ids, not " +
                               std::string(typeName(node)));
    return;
  }
  std::set<std::pair<int, int>> given;  // each link as (lower end, higher end)
  PointIds ids = pointIds(room);
  for (const toml::node& item : *links) {
    const toml::array* pair = item.as_array();
    if (!pair || pair->size() != 2) {
      r.error(placeOf(item), "a link must be a pair of point numbers or ids [a, b], not " +
                                 (pair ? "an array of " + std::to_string(pair->size())
                                       : std::string(typeName(item))));
      continue;
    }
    const int ends[2] = {linkEnd(r, *pair->get(0), room, ids),
                         linkEnd(r, *pair->get(1), room, ids)};
    if (ends[0] < 0 || ends[1] < 0) continue;
    // Both would only clutter the mini-map: the viewer draws every link, to itself too.
    if (ends[0] == ends[1]) {
      r.error(placeOf(item), "link joins point " + std::to_string(ends[0]) + " to itself");
      continue;
    }
    if (!given.insert(std::minmax(ends[0], ends[1])).second) {
      r.error(placeOf(item), "link between points " + std::to_string(ends[0]) + " and " +
                                 std::to_string(ends[1]) + " is given twice");
      continue;
    }
    room.links.push_back({ends[0], ends[1]});
  }
}

bool validFolder(const std::string& folder) {
  if (folder.empty() || folder[0] == '-') return false;
  for (unsigned char c : folder)
    if (c >= 0x80 || (!std::isalnum(c) && c != '-' && c != '_')) return false;
  return true;
}

// The description's text, when the file is one, within the size and the limits the parser
// is given; else false with the error.
bool readDescriptionText(Reader& r, std::string& text) {
  const std::string& path = r.path;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    r.error({}, fs::exists(path, ec) ? "not a file" : "no such file");
    return false;
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > kMaxDescriptionBytes) {
    r.error({}, "the description is " + std::to_string(size >> 20) + " MiB, over the limit of " +
                    std::to_string(kMaxDescriptionBytes >> 20) + " MiB");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    r.error({}, "cannot be read");
    return false;
  }
  SourcePlace tooFar;
  std::string what;
  if (!withinParserLimits(text, tooFar, what)) {
    r.error(tooFar, what);
    return false;
  }
  return true;
}

// The TOML itself; a syntax error stops the reading there.
bool parseDescription(Reader& r, const std::string& text, toml::table& root) {
  try {
    root = toml::parse(text, r.path);
  } catch (const toml::parse_error& e) {
    std::string message(e.description());
    // "photos\a.jpg" in a TOML string is an escape sequence: the path was written for Windows.
    if (message.find("escape sequence") != std::string::npos) message += "; write paths with '/'";
    r.error(placeOf(e.source()), message);
    return false;
  }
  return true;
}

// The folders given so far, by their lower-cased name: the room that took each, and where.
using FolderOwners = std::map<std::string, std::pair<int, SourcePlace>>;

// The room's folder, given or made from its name, checked for its characters, its length
// and for a clash with another room's folder (in any case, as some file systems fold it).
void readRoomFolder(Reader& r, const toml::table& table, int index, SourcePlace place,
                    RoomDescriptionEntry& room, FolderOwners& folders) {
  const std::string where = "room " + std::to_string(index);
  SourcePlace folderPlace = place;
  if (readString(r, table, "folder", place, where, false, room.folder, &folderPlace)) {
    if (!validFolder(room.folder))
      r.error(folderPlace, "folder " + ::quoted(room.folder) +
                               " must be ASCII letters, digits, '-' and '_', not starting "
                               "with '-'");
  } else if (!room.name.empty()) {
    room.folder = folderFromName(room.name);
    if (const toml::node* n = table.get("name")) folderPlace = placeOf(*n);
    if (room.folder.empty())
      r.error(folderPlace, "name " + ::quoted(room.name) +
                               " has no letter or digit to make a folder from: give 'folder'");
  }
  if (room.folder.size() > kMostFolderBytes)
    r.error(folderPlace, "folder " + ::quoted(room.folder.substr(0, 40)) + "... is " +
                             std::to_string(room.folder.size()) + " bytes, longer than the " +
                             std::to_string(kMostFolderBytes) +
                             " a file system takes: give the room a shorter 'folder'");
  if (!room.folder.empty()) {
    std::string key;
    for (unsigned char c : room.folder) key += static_cast<char>(std::tolower(c));
    const auto [it, fresh] = folders.insert({key, {index, folderPlace}});
    if (!fresh)
      r.error(folderPlace, "folder " + ::quoted(room.folder) + " is used by room " +
                               std::to_string(it->second.first) + " too (line " +
                               std::to_string(it->second.second.line) + ")");
  }
}

// The room's points, and a point that stands where an earlier one does: the lower number
// hides the other on the mini-map for good.
void readRoomPoints(Reader& r, const toml::table& table, const std::string& where,
                    SourcePlace place, RoomDescriptionEntry& room) {
  if (const toml::node* points = table.get("point")) {
    const std::vector<const toml::table*> pointTables = tablesOf(r, *points, "room.point");
    for (std::size_t j = 0; j < pointTables.size(); ++j)
      room.points.push_back(readPoint(r, *pointTables[j], where + ", point " + std::to_string(j)));
  } else {
    r.error(place, where + " has no points: add one with [[room.point]]");
  }
  std::map<std::string, std::size_t> ids;  // the first point with each id
  for (std::size_t j = 0; j < room.points.size(); ++j) {
    const PointDescription& p = room.points[j];
    if (p.id.empty()) continue;
    const auto [first, fresh] = ids.insert({p.id, j});
    if (!fresh)
      r.error(p.idPlace, "id " + ::quoted(p.id) + " is point " + std::to_string(first->second) +
                             "'s already (line " +
                             std::to_string(room.points[first->second].idPlace.line) +
                             "): each point of a room needs its own");
  }
  // Places as the room file states them (32-bit floats), each with the first point there; a
  // map, since a description of 16 MiB holds hundreds of thousands of points.
  std::map<std::pair<float, float>, std::size_t> places;
  for (std::size_t j = 0; j < room.points.size(); ++j) {
    const PointDescription& p = room.points[j];
    if (p.atPlace.line <= 0) continue;
    const auto [first, fresh] =
        places.insert({{static_cast<float>(p.x), static_cast<float>(p.y)}, j});
    if (!fresh)
      r.error(p.atPlace, "point " + std::to_string(j) + " stands where point " +
                             std::to_string(first->second) +
                             " does: it could never be chosen on the mini-map");
  }
}

// 'floor-plan', with where it lies: 'floor-plan-at' = [x, y] (its top-left corner, plan units)
// and 'floor-plan-width' (plan units across, more than 0); those two only beside it.
void readFloorPlan(Reader& r, const toml::table& table, const std::string& where, SourcePlace place,
                   RoomDescriptionEntry& room) {
  constexpr double kFarthest = 1e6;
  if (readString(r, table, "floor-plan", place, where, false, room.floorPlan, &room.floorPlanPlace))
    readPhoto(r, room.floorPlan, room.floorPlanPlace, room.floorPlanPath, "floor plan");
  const bool given = table.get("floor-plan") != nullptr;
  for (const char* key : {"floor-plan-at", "floor-plan-width"})
    if (const toml::node* node = table.get(key); node && !given)
      r.error(placeOf(*node), ::quoted(key) + " places a floor plan, but " + where +
                                  " has no 'floor-plan' = \"PICTURE\"");
  if (const toml::node* at = table.get("floor-plan-at")) {
    const toml::array* a = at->as_array();
    double x = 0, y = 0;
    if (!a || a->size() != 2)
      r.error(placeOf(*at), "'floor-plan-at' must be an array of two numbers [x, y], not " +
                                (a ? "an array of " + std::to_string(a->size()) : typeName(*at)));
    else if (readNumber(r, *a->get(0), "x of 'floor-plan-at'", x) &&
             readNumber(r, *a->get(1), "y of 'floor-plan-at'", y)) {
      if (std::fabs(x) > kFarthest || std::fabs(y) > kFarthest)
        r.error(placeOf(*at), "'floor-plan-at' is too far out: at most 1000000 plan units from 0");
      else
        room.floorPlanX = x, room.floorPlanY = y;
    }
  }
  if (const toml::node* width = table.get("floor-plan-width")) {
    double w = 0;
    if (readNumber(r, *width, "'floor-plan-width'", w)) {
      if (!(w > 0 && w <= kFarthest))
        r.error(placeOf(*width),
                "'floor-plan-width' is the plan units the floor plan spans: more than 0, at "
                "most 1000000");
      else
        room.floorPlanWidth = w;
    }
  }
}

RoomDescriptionEntry readRoom(Reader& r, const toml::table& table, int index,
                              const TourDescriptionFile& tour, FolderOwners& folders) {
  const SourcePlace place = placeOf(table);
  const std::string where = "room " + std::to_string(index);
  RoomDescriptionEntry room;
  if (index == kMostRooms)
    r.error(place, "too many rooms: the menu shows at most " + std::to_string(kMostRooms));
  unknownKeys(r, table,
              {"name", "folder", "icon", "links", "north", "background", "view", "floor-plan",
               "floor-plan-at", "floor-plan-width", "point"},
              where);
  room.north = tour.north;
  room.northGiven = tour.northGiven;
  if (const toml::node* n = table.get("north"))
    room.northGiven = readNumber(r, *n, "'north'", room.north) || room.northGiven;
  room.background = tour.background;
  readBackground(r, table, where, room.background);
  room.view = tour.view;
  room.viewPlace = tour.viewPlace;
  room.viewGiven = readView(r, table, room.view, room.viewPlace);
  if (readString(r, table, "name", place, where, true, room.name, nullptr) && room.name.empty())
    r.error(placeOf(*table.get("name")), "'name' is empty");
  readRoomFolder(r, table, index, place, room, folders);
  if (readString(r, table, "icon", place, where, false, room.icon, &room.iconPlace))
    readPhoto(r, room.icon, room.iconPlace, room.iconPath, "icon photo");
  readRoomPoints(r, table, where, place, room);
  if (const toml::node* links = table.get("links")) readLinks(r, *links, room);
  readFloorPlan(r, table, where, place, room);
  return room;
}

}  // namespace

Finding descriptionFinding(FindingKind kind, const std::string& path, SourcePlace place,
                           std::string message) {
  return makeFinding(kind, path, place.line, std::move(message), place.column);
}

const char* viewText(RoomView view) { return view == RoomView::Sphere ? "sphere" : "band"; }

std::string colourText(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xffffff));
  return text;
}

std::string folderFromName(const std::string& name) {
  // Accented letters become their plain ones (Café: cafe), through GLib's transliteration.
  gchar* ascii = g_str_to_ascii(name.c_str(), "C");
  const std::string plain = ascii ? ascii : name;
  g_free(ascii);
  std::string out;
  bool dash = false;
  for (unsigned char c : plain) {
    if (c < 0x80 && std::isalnum(c)) {
      if (dash && !out.empty()) out += '-';
      dash = false;
      out += static_cast<char>(std::tolower(c));
    } else {
      dash = true;
    }
  }
  return out;
}

bool readTourDescription(const std::string& path, TourDescriptionFile& out,
                         std::vector<Finding>& errors) {
  const std::size_t before = errors.size();
  Reader r{path, fs::path(path).parent_path(), &errors};
  std::string text;
  toml::table root;
  if (!readDescriptionText(r, text) || !parseDescription(r, text, root)) return false;

  const SourcePlace top{1, 1};
  unknownKeys(r, root,
              {"title", "subtitle", "north", "background", "title-picture", "view", "room"},
              "the description");
  readString(r, root, "title", top, "the description", true, out.title, nullptr);
  readString(r, root, "subtitle", top, "the description", false, out.subtitle, nullptr);
  if (const toml::node* n = root.get("north"))
    out.northGiven = readNumber(r, *n, "'north'", out.north);
  readBackground(r, root, "the description", out.background);
  out.viewGiven = readView(r, root, out.view, out.viewPlace);
  if (readString(r, root, "title-picture", top, "the description", false, out.titlePicture,
                 &out.titlePicturePlace))
    readPhoto(r, out.titlePicture, out.titlePicturePlace, out.titlePicturePath, "title picture");

  const toml::node* rooms = root.get("room");
  if (!rooms) r.error(top, "the description has no rooms: add one with [[room]]");
  FolderOwners folders;
  const std::vector<const toml::table*> roomTables =
      rooms ? tablesOf(r, *rooms, "room") : std::vector<const toml::table*>{};
  for (std::size_t i = 0; i < roomTables.size(); ++i)
    out.rooms.push_back(readRoom(r, *roomTables[i], static_cast<int>(i), out, folders));
  return errors.size() == before;
}

}  // namespace tourkit
