// What each edit of a description changes: its rooms, points and links found in the parsed
// tree, the text changed through toml_splice.h, and the same change made in the tree with
// toml++, which the new text must parse back to before it is kept.
#include "tourkit/description/description_edit.h"

#include <glib.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "tour/text.h"
#include "tourkit/base/toml_text.h"
#include "tourkit/description/description.h"
#include "tourkit/description/toml_splice.h"

namespace tourkit {

namespace {

// Each edit parses the whole text again, so a call's work is the edits times the text.
constexpr std::size_t kMostEdits = 1000;
// Both placeOk and editFloorPlan's width check are bounded by this value, and their refusal
// messages spell it out as 1000000, so those texts must change along with it.
constexpr double kFarthest = 1e6;  // plan units from 0, as far as the reader takes 'at'

// A number as written and as toml++ reads it back: an integer when written as one.
struct Number {
  // The text is what goes into the file and the value is what goes into the tree. The two must
  // read back alike, or applyEdit's read-back check refuses the edit.
  std::string text;
  double value = 0;
  // True when the text has neither '.' nor 'e', so toml++ will read it back as an integer. The
  // tree then gets an int64 rather than a double to match.
  bool whole = false;
};

// A text such as "90" holds neither '.' nor 'e', so it is whole. A text such as "0.5" holds '.',
// so it is not, and the tree keeps the double.
Number numberOf(double v) {
  Number n{tomlNumber(v), v, false};
  n.whole = n.text.find_first_of(".e") == std::string::npos;
  return n;
}

// The tree's side of a setKey. insert_or_assign replaces any value already under key, storing an
// int64 when n is whole so the tree holds the type the written text parses to.
void assign(toml::table& table, const std::string& key, const Number& n) {
  if (n.whole)
    table.insert_or_assign(key, static_cast<std::int64_t>(n.value));
  else
    table.insert_or_assign(key, n.value);
}

// The two-element array that 'at' and 'floor-plan-at' hold in the tree. Each element is typed by
// its Number's whole flag, as its text will read back.
toml::array pairOf(const Number& x, const Number& y) {
  toml::array pair;
  for (const Number* n : {&x, &y}) {
    if (n->whole)
      pair.push_back(static_cast<std::int64_t>(n->value));
    else
      pair.push_back(n->value);
  }
  return pair;
}

// For example, room 3 with count 0 gives "room 3 is out of range: the description has no rooms".
// Count 1 gives "has 1 room (0)", and count 3 gives "has 3 rooms (0 to 2)". count - 1 is only
// reached when count is at least 2.
std::string outOfRange(const std::string& what, const std::string& holder, std::size_t count,
                       const std::string& unit) {
  const std::string has = count == 0   ? "no " + unit + "s"
                          : count == 1 ? "1 " + unit + " (0)"
                                       : std::to_string(count) + " " + unit + "s (0 to " +
                                             std::to_string(count - 1) + ")";
  return what + " is out of range: " + holder + " has " + has;
}

// Returns what c.refuse returns on failure, which every caller treats as "stop". The NUL check
// comes first; UTF-8 is then checked by glib over the string's full length.
bool textOk(TextChange& c, const std::string& s, const std::string& what) {
  if (s.find('\0') != std::string::npos) return c.refuse(what + " holds a NUL byte");
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr))
    return c.refuse(what + " " + ::quoted(s) + " is not UTF-8 text");
  return true;
}

// isfinite must come first: fabs(NaN) > kFarthest is false, so a NaN would pass the range check
// alone.
bool placeOk(TextChange& c, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return c.refuse("'at' must be two finite numbers");
  if (std::fabs(x) > kFarthest || std::fabs(y) > kFarthest)
    return c.refuse("'at' is too far out: at most 1000000 plan units from 0");
  return true;
}

// An empty array passes, so an empty 'room' or 'point' array is not refused.
bool tablesOnly(const toml::array& array) {
  for (const toml::node& node : array)
    if (!node.is_table()) return false;
  return true;
}

// A null array counts as empty, so a missing 'room' or 'point' key is handled like an empty one.
std::size_t countOf(const toml::array* array) { return array ? array->size() : 0; }

// The description's rooms; null when it has none yet.
bool roomsOf(TextChange& c, TomlText& doc, toml::array*& rooms) {
  // No 'room' key is not an error; callers then see a count of 0. A 'room' that is not an array of
  // tables is refused, which is why later as_table() calls on its elements never give null.
  rooms = nullptr;
  toml::node* node = doc.root.get("room");
  if (!node) return true;
  rooms = node->as_array();
  if (!rooms || !tablesOnly(*rooms))
    return c.refuse("the description's 'room' is not an array of tables ([[room]])");
  return true;
}

// With no rooms the count is 0, so every index is refused before rooms is dereferenced. The index
// is tested for < 0 before the cast, so a negative one cannot wrap to a huge size_t.
bool roomAt(TextChange& c, TomlText& doc, int index, toml::table*& room) {
  toml::array* rooms = nullptr;
  if (!roomsOf(c, doc, rooms)) return false;
  const std::size_t count = countOf(rooms);
  if (index < 0 || static_cast<std::size_t>(index) >= count)
    return c.refuse(outOfRange("room " + std::to_string(index), "the description", count, "room"));
  room = rooms->get(static_cast<std::size_t>(index))->as_table();
  return true;
}

// Room r's points; null when it has none yet.
bool pointsOf(TextChange& c, toml::table& room, int r, toml::array*& points) {
  // As with roomsOf: no 'point' key leaves points null without refusing, while a malformed one is
  // refused.
  points = nullptr;
  toml::node* node = room.get("point");
  if (!node) return true;
  points = node->as_array();
  if (!points || !tablesOnly(*points))
    return c.refuse("room " + std::to_string(r) +
                    "'s 'point' is not an array of tables ([[room.point]])");
  return true;
}

// A null points array counts as 0, so any index into it is refused. Success therefore also proves
// points is non-null.
bool pointIn(TextChange& c, const toml::array* points, int r, int index) {
  const std::size_t count = countOf(points);
  if (index < 0 || static_cast<std::size_t>(index) >= count)
    return c.refuse(
        outOfRange("point " + std::to_string(index), "room " + std::to_string(r), count, "point"));
  return true;
}

// The room and point an edit names.
bool pointAt(TextChange& c, TomlText& doc, const DescriptionEdit& e, toml::table*& point) {
  // The order matters. The || short-circuits, so pointsOf only runs on a room that exists, and
  // points->get only runs after pointIn proves the index in range.
  toml::table* room = nullptr;
  toml::array* points = nullptr;
  if (!roomAt(c, doc, e.room, room) || !pointsOf(c, *room, e.room, points) ||
      !pointIn(c, points, e.room, e.point))
    return false;
  point = points->get(static_cast<std::size_t>(e.point))->as_table();
  return true;
}

// A missing id, or one that is not a string, gives "", the same as no id.
std::string pointId(const toml::array& points, std::size_t j) {
  const toml::node* id = points.get(j)->as_table()->get("id");
  return id && id->is_string() ? id->as_string()->get() : std::string();
}

// What names a point in a link: its number, and its id where it is the first point with it
// (the one the reader takes).
struct PointName {
  // The index in the room's point array, as a link writes it with a number.
  long long number;
  std::string id;
};

// For example, with ids ["a", "b", "a"], nameOf(2) gives {2, ""} because point 0 already has "a",
// while nameOf(0) gives {0, "a"}. An empty id ends the loop at once.
PointName nameOf(const toml::array& points, std::size_t point) {
  std::string id = pointId(points, point);
  for (std::size_t j = 0; j < point && !id.empty(); ++j)
    if (pointId(points, j) == id) id.clear();
  return {static_cast<long long>(point), id};
}

// "" when the point has no string 'photo'.
std::string photoOf(const toml::array& points, std::size_t j) {
  const toml::node* photo = points.get(j)->as_table()->get("photo");
  return photo && photo->is_string() ? photo->as_string()->get() : std::string();
}

// An id for a point of photo, as init gives one: the letters and digits of the photo's name,
// with a number where another point of the room has it.
std::string freshId(const toml::array* points, const std::string& photo) {
  // find_last_of gives npos when there is no '/', and npos + 1 wraps to 0, keeping the whole
  // string. The dot > 0 test keeps a name such as ".jpg" whole instead of emptying it.
  std::string name = photo.substr(photo.find_last_of('/') + 1);
  if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
    name.erase(dot);
  // By the header's rule, "photos/Hall East.JPG" becomes "hall-east". A name with no letter or
  // digit, such as "___.jpg", falls back to "point".
  std::string stem = folderFromName(name);
  if (stem.empty()) stem = "point";
  const auto taken = [&](const std::string& id) {
    for (std::size_t j = 0; j < countOf(points); ++j)
      if (pointId(*points, j) == id) return true;
    return false;
  };
  std::string id = stem;
  // Tries the stem, then stem-2, stem-3 and so on. For example, with "hall" and "hall-2" taken,
  // this gives "hall-3". It ends, since the room holds finitely many ids.
  for (int n = 2; taken(id); ++n) id = stem + "-" + std::to_string(n);
  return id;
}
// The same for a points array known to exist.
std::string freshId(const toml::array& points, const std::string& photo) {
  return freshId(&points, photo);
}

// An integer end matches by number. A string end matches only when nameOf kept the point's id,
// i.e. it is the first point with that id. Ends of any other type match nothing.
bool names(const toml::node& end, const PointName& point) {
  if (const toml::value<std::int64_t>* number = end.as_integer())
    return number->get() == point.number;
  const toml::value<std::string>* id = end.as_string();
  return id && !point.id.empty() && id->get() == point.id;
}

// Which links of a room join points a and b, either way round.
std::vector<bool> linksBetween(const toml::array& links, const toml::array& points, int a, int b) {
  // Gives one flag per link, so callers can drop exactly those. Every link joining the pair is
  // flagged, including duplicates. Entries that are not two-element arrays stay false and are left
  // alone.
  const PointName na = nameOf(points, static_cast<std::size_t>(a)),
                  nb = nameOf(points, static_cast<std::size_t>(b));
  std::vector<bool> found(links.size(), false);
  for (std::size_t k = 0; k < links.size(); ++k) {
    const toml::array* pair = links.get(k)->as_array();
    if (!pair || pair->size() != 2) continue;
    // Both get() calls are non-null, since the size was just checked to be 2.
    const toml::node &e0 = *pair->get(0), &e1 = *pair->get(1);
    found[k] = (names(e0, na) && names(e1, nb)) || (names(e0, nb) && names(e1, na));
  }
  return found;
}

bool editMove(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  toml::table* point = nullptr;
  // The place is checked before the point is looked up, so a bad 'at' is reported even when the
  // indexes are also wrong.
  if (!placeOk(c, e.x, e.y) || !pointAt(c, doc, e, point)) return false;
  const Number x = numberOf(e.x), y = numberOf(e.y);
  const toml::node* at = point->get("at");
  const toml::array* written = at ? at->as_array() : nullptr;
  // When 'at' is already a pair, only the two numbers' texts are replaced, keeping the brackets,
  // spacing and any comments between them. A missing or misshapen 'at' is rewritten whole through
  // setKey.
  if (written && written->size() == 2) {
    c.replace(rangeOf(doc, *written->get(0)), x.text);
    c.replace(rangeOf(doc, *written->get(1)), y.text);
  } else {
    setKey(c, doc, *point, "at", "[" + x.text + ", " + y.text + "]");
  }
  // The tree follows the text whichever way it was written, replacing even a malformed 'at'.
  point->insert_or_assign("at", pairOf(x, y));
  return true;
}

// heading, horizon and turn: a number of a point's.
bool editPointNumber(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  // kEditKinds routes only "heading", "horizon" and "turn" here, so the op is itself the key.
  // Heading takes any finite number, horizon 0 to 1 inclusive, and turn more than 0 up to 360.
  const std::string& key = e.op;
  if (!std::isfinite(e.value)) return c.refuse("'" + key + "' must be a finite number");
  if (key == "horizon" && !(e.value >= 0 && e.value <= 1))
    return c.refuse("'horizon' must be between 0 (top) and 1 (bottom)");
  if (key == "turn" && !(e.value > 0 && e.value <= 360))
    return c.refuse("'turn' is the photo's angle across, more than 0 and at most 360 degrees");
  toml::table* point = nullptr;
  if (!pointAt(c, doc, e, point)) return false;
  const Number n = numberOf(e.value);
  setKey(c, doc, *point, key, n.text);
  assign(*point, key, n);
  return true;
}

// A room of -1 edits the description's own 'north' at the root; any other index must name a room,
// and other negatives are refused by roomAt.
bool editNorth(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  if (!std::isfinite(e.value)) return c.refuse("'north' must be a finite number");
  toml::table* table = &doc.root;
  if (e.room != -1 && !roomAt(c, doc, e.room, table)) return false;
  const Number n = numberOf(e.value);
  setKey(c, doc, *table, "north", n.text);
  assign(*table, "north", n);
  return true;
}

// How a room is shown: the band or the whole sphere, written as the reader takes it.
bool editView(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  // Only the exact texts viewText gives are taken. They are written as a TOML string; room -1
  // means the description's own 'view', as in editNorth.
  if (e.text != viewText(RoomView::Band) && e.text != viewText(RoomView::Sphere))
    return c.refuse("'view' is \"band\" or \"sphere\", not " + ::quoted(e.text));
  toml::table* table = &doc.root;
  if (e.room != -1 && !roomAt(c, doc, e.room, table)) return false;
  setKey(c, doc, *table, "view", tomlString(e.text));
  table->insert_or_assign("view", e.text);
  return true;
}

// Where a room's floor plan lies ('floor-plan-at', 'floor-plan-width'), and its picture.
bool editFloorPlan(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  // Checks run in order: the room, then the place, then the picture's text, then the width
  // (e.value) in the range above 0 and up to kFarthest.
  if (!roomAt(c, doc, e.room, room) || !placeOk(c, e.x, e.y) || !textOk(c, e.photo, "the picture"))
    return false;
  if (!(e.value > 0 && e.value <= kFarthest))
    return c.refuse("the floor plan's width is more than 0 and at most 1000000 plan units");
  // An empty picture keeps the one already written, which is only possible when the room has a
  // 'floor-plan'.
  if (e.photo.empty() && !room->get("floor-plan"))
    return c.refuse("room " + std::to_string(e.room) +
                    " has no floor plan yet: give its picture as 'picture'");
  if (!e.photo.empty()) {
    setKey(c, doc, *room, "floor-plan", tomlString(e.photo));
    room->insert_or_assign("floor-plan", e.photo);
  }
  const Number x = numberOf(e.x), y = numberOf(e.y), width = numberOf(e.value);
  const toml::node* at = room->get("floor-plan-at");
  // The new pair text is made after the existing 'floor-plan-at' node when there is one, then
  // replaces that node whole, even if it was not a pair. Otherwise it goes in as a new key.
  const std::string pair = pairLike(doc, at, x.text, y.text);
  if (at)
    c.replace(rangeOf(doc, *at), pair);
  else
    insertKey(c, doc, *room, "floor-plan-at", pair);
  room->insert_or_assign("floor-plan-at", pairOf(x, y));
  setKey(c, doc, *room, "floor-plan-width", width.text);
  assign(*room, "floor-plan-width", width);
  return true;
}

// title and subtitle.
bool editTitle(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  // op is "title" or "subtitle". A subtitle may be set empty; a title may not.
  if (!textOk(c, e.text, "the " + e.op)) return false;
  if (e.op == "title" && e.text.empty()) return c.refuse("the title is empty; a tour needs one");
  setKey(c, doc, doc.root, e.op, tomlString(e.text));
  doc.root.insert_or_assign(e.op, e.text);
  return true;
}

// The room and its points a link edit names, with both ends among them and apart.
bool linkEnds(TextChange& c, TomlText& doc, const DescriptionEdit& e, toml::table*& room,
              toml::array*& points, toml::array*& links) {
  // Both ends must be in range and differ. links stays null when the room has no 'links'. Only a
  // non-array 'links' is refused here; its elements are left to linksBetween.
  if (!roomAt(c, doc, e.room, room) || !pointsOf(c, *room, e.room, points) ||
      !pointIn(c, points, e.room, e.a) || !pointIn(c, points, e.room, e.b))
    return false;
  if (e.a == e.b)
    return c.refuse("a link joins two points, and point " + std::to_string(e.a) +
                    " would be joined to itself");
  toml::node* node = room->get("links");
  links = node ? node->as_array() : nullptr;
  if (node && !links)
    return c.refuse("room " + std::to_string(e.room) + "'s 'links' is not an array");
  return true;
}

// Writes id into a point that has none: first, under its [[header]], as init writes it.
void giveId(TextChange& c, const TomlText& doc, const toml::table& point, const std::string& id) {
  // An inline point { ... } takes the id as one more key.
  if (point.is_inline()) {
    insertKey(c, doc, point, "id", tomlString(id));
    return;
  }
  // The indent is taken from the earliest-written key whose value does not sit on lines of its
  // own. With no such key it falls back to the indent where the table itself begins.
  std::size_t first = doc.text.size();
  for (auto&& [key, value] : point)
    if (!ownLines(value)) first = std::min(first, rangeOf(doc, key.source()).begin);
  const std::string indent =
      first < doc.text.size() ? indentAt(doc, first) : indentAt(doc, rangeOf(doc, point).begin);
  // The id line goes on the line after the point's range, which the comment above places first
  // under its header.
  insertLines(c, doc, lineAfter(doc, rangeOf(doc, point).end), {indent + "id = " + tomlString(id)});
}

bool editLink(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  toml::array *points = nullptr, *links = nullptr;
  if (!linkEnds(c, doc, e, room, points, links)) return false;
  const std::vector<bool> found =
      links ? linksBetween(*links, *points, e.a, e.b) : std::vector<bool>{};
  // A link between these points, in either order and by number or id, is refused rather than
  // doubled.
  if (std::find(found.begin(), found.end(), true) != found.end())
    return c.refuse("points " + std::to_string(e.a) + " and " + std::to_string(e.b) +
                    " are linked already");
  // By id, as init writes links, so that a link keeps its points when points are taken in
  // or reordered: a point without an id gets one from its photo's name.
  std::string ids[2];
  const int ends[2] = {e.a, e.b};
  for (int k = 0; k < 2; ++k) {
    const std::size_t j = static_cast<std::size_t>(ends[k]);
    // Empty both when the point has no id and when an earlier point already holds its id.
    ids[k] = nameOf(*points, j).id;
    if (!ids[k].empty()) continue;
    // The second case: a link by this id would reach the earlier point, so the edit is refused
    // rather than renaming either point.
    if (!pointId(*points, j).empty())
      return c.refuse("point " + std::to_string(j) + "'s id is another point's too");
    ids[k] = freshId(*points, photoOf(*points, j));
    // The tree gets the id at once, so freshId for the second end sees it as taken. For example,
    // two points of "hall.jpg" without ids get "hall" and then "hall-2".
    toml::table& point = *points->get(j)->as_table();
    giveId(c, doc, point, ids[k]);
    point.insert_or_assign("id", ids[k]);
  }
  toml::array pair;
  pair.push_back(ids[0]);
  pair.push_back(ids[1]);
  const std::string a = tomlString(ids[0]), b = tomlString(ids[1]);
  // The new pair is written after the room's last link, so its spacing follows that one.
  const toml::node* like = links && !links->empty() ? links->get(links->size() - 1) : nullptr;
  const std::string element = pairLike(doc, like, a, b);
  // Appends to an existing array. A room with no 'links' gets a new key holding this single pair.
  if (links) {
    appendElement(c, doc, *links, element);
    links->push_back(std::move(pair));
  } else {
    insertKey(c, doc, *room, "links", "[" + element + "]");
    toml::array fresh;  // not array{pair}, which would be the pair itself, moved
    fresh.push_back(std::move(pair));
    room->insert_or_assign("links", std::move(fresh));
  }
  return true;
}

bool editUnlink(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  toml::array *points = nullptr, *links = nullptr;
  // Every link joining the pair goes, in either order and whether its ends are numbers or ids.
  if (!linkEnds(c, doc, e, room, points, links)) return false;
  const std::vector<bool> found =
      links ? linksBetween(*links, *points, e.a, e.b) : std::vector<bool>{};
  if (std::find(found.begin(), found.end(), true) == found.end())
    return c.refuse("no link joins points " + std::to_string(e.a) + " and " + std::to_string(e.b) +
                    " in room " + std::to_string(e.room));
  // links is non-null here, since found can only hold a true when links exists. Erasing from the
  // back keeps the lower indexes in found valid.
  removeElements(c, doc, *links, found);
  for (std::size_t k = found.size(); k-- > 0;)
    if (found[k]) links->erase(links->cbegin() + static_cast<std::ptrdiff_t>(k));
  return true;
}

// A point to add, as the edit gives it.
struct NewPoint {
  // An empty id means none was given; editAddPoint then supplies one.
  std::string photo, id;
  Number x, y;
  bool turned = false;
  Number turn;
};

bool newPointOk(TextChange& c, const DescriptionEdit& e) {
  // For add-point, a value of 0 means no turn was given, and negatives are refused. add-room never
  // reads e.value for its point, since newPoint sets a turn only for add-point. An empty id passes
  // textOk.
  if (e.photo.empty()) return c.refuse("the photo is empty");
  if (e.op == "add-point" && e.value != 0 && !(e.value > 0 && e.value <= 360))
    return c.refuse("'turn' is the photo's angle across, more than 0 and at most 360 degrees");
  return textOk(c, e.photo, "the photo") && textOk(c, e.id, "the id") && placeOk(c, e.x, e.y);
}

// Turns the edit's numbers into Numbers once, so the text and the tree use the same forms.
NewPoint newPoint(const DescriptionEdit& e) {
  NewPoint p;
  p.photo = e.photo;
  p.id = e.id;
  p.x = numberOf(e.x);
  p.y = numberOf(e.y);
  if (e.op == "add-point" && e.value > 0) {
    p.turned = true;
    p.turn = numberOf(e.value);
  }
  return p;
}

// The tree's side of a new point, with the same keys the text gets: id only when given, turn only
// when turned.
toml::table pointTable(const NewPoint& p) {
  toml::table table;
  if (!p.id.empty()) table.insert("id", p.id);
  table.insert("photo", p.photo);
  table.insert("at", pairOf(p.x, p.y));
  if (p.turned) assign(table, "turn", p.turn);
  return table;
}

// The one-line form, used where the room's points, or its rooms, are written as inline tables. It
// has the key order id, photo, at, turn.
std::string inlinePoint(const NewPoint& p) {
  return "{ " + (p.id.empty() ? std::string() : "id = " + tomlString(p.id) + ", ") +
         "photo = " + tomlString(p.photo) + ", at = [" + p.x.text + ", " + p.y.text + "]" +
         (p.turned ? ", turn = " + p.turn.text : std::string()) + " }";
}

// A point init left as a comment ("# [[room.point]]", "# id = ...", "# photo = ...", ...,
// after a comment line on the photo): its lines and the values written in them.
struct CommentedPoint {
  // Byte range from the first line's start to the start of the line after the last, so the removal
  // takes the trailing newline too.
  TextRange lines;
  std::string id;
  bool turned = false;
  double turn = 0;
};

// A comment line's key = value, read as TOML; empty when the line is not one.
toml::table commentedValue(const std::string& line) {
  // Parses what follows the first '#', so "  # turn = 180" gives {turn = 180}. Prose, code lines,
  // and lines whose rest is not TOML give an empty table.
  const std::size_t hash = line.find_first_not_of(" \t");
  if (hash == std::string::npos || line[hash] != '#') return {};
  try {
    return toml::parse(line.substr(hash + 1));
  } catch (const toml::parse_error&) {
    return {};
  }
}

bool commentedHeader(const std::string& line) {
  const std::size_t hash = line.find_first_not_of(" \t");
  if (hash == std::string::npos || line[hash] != '#') return false;
  const std::size_t at = line.find_first_not_of(" \t", hash + 1);
  // Whitespace may come before '#' and between '#' and the header. 14 is the length of
  // "[[room.point]]", and compare clamps at the line's end, so a shorter line just fails.
  return at != std::string::npos && line.compare(at, 14, "[[room.point]]") == 0;
}

// The one block in the text that init left for photo; false when there is none, or more.
bool commentedPoint(const TomlText& doc, const std::string& photo, CommentedPoint& found) {
  // Each line's text comes without its trailing newline characters.
  const std::vector<std::size_t>& starts = doc.lineStarts;
  const auto line = [&](std::size_t k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : doc.text.size();
    std::string text = doc.text.substr(starts[k], end - starts[k]);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  };
  // True for a comment line holding exactly one of these keys; a run of such lines forms the
  // block.
  const auto pointKey = [](const toml::table& t) {
    for (const char* key : {"id", "photo", "at", "turn", "heading", "horizon"})
      if (t.size() == 1 && t.contains(key)) return true;
    return false;
  };
  int blocks = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::string text = line(k);
    // A cheap test before parsing, since only a "photo" line can anchor a block.
    if (text.find("photo") == std::string::npos) continue;
    const toml::table value = commentedValue(text);
    const toml::node* named = value.size() == 1 ? value.get("photo") : nullptr;
    if (!named || !named->is_string() || named->as_string()->get() != photo) continue;
    std::size_t first = k;
    // Walks up over commented key lines. For example, lines "# [[room.point]]", "# id = ...", "#
    // photo = ..." with k = 2 stop with first at 1, since the header line parses to a 'room' key
    // that pointKey rejects.
    while (first > 0 && !commentedHeader(line(first)) && pointKey(commentedValue(line(first - 1))))
      --first;
    // A block must start with a commented header; a "photo" line without one is not init's block
    // and is skipped.
    if (!commentedHeader(line(first))) {
      if (first == 0 || !commentedHeader(line(first - 1))) continue;
      --first;
    }
    std::size_t last = k;
    while (last + 1 < starts.size() && pointKey(commentedValue(line(last + 1)))) ++last;
    CommentedPoint block;
    // The header line is skipped. Where id or turn appears twice, the later line wins.
    for (std::size_t j = first + 1; j <= last; ++j) {
      const toml::table t = commentedValue(line(j));
      if (const toml::node* id = t.get("id"); id && id->is_string())
        block.id = id->as_string()->get();
      if (const toml::node* turn = t.get("turn"); turn && turn->is_number()) {
        block.turned = true;
        // Reads an integer or a float turn alike as a double.
        block.turn = turn->value_or(0.0);
      }
    }
    // init's words on the photo above it go too: "# PHOTO: what build makes of it".
    if (first > 0) {
      const std::string above = line(first - 1);
      const std::size_t hash = above.find_first_not_of(" \t");
      const std::size_t said =
          hash == std::string::npos ? hash : above.find_first_not_of(" ", hash + 1);
      if (hash != std::string::npos && above[hash] == '#' && said != std::string::npos &&
          above.compare(said, photo.size() + 1, photo + ":") == 0)
        --first;
    }
    block.lines = {starts[first], last + 1 < starts.size() ? starts[last + 1] : doc.text.size()};
    found = block;
    ++blocks;
  }
  // found holds the last match, but two or more matches give false, so the caller uses none of
  // them.
  return blocks == 1;
}

// What a new [[room.point]] takes from a neighbour's lines.
struct PointStyle {
  // These defaults are used when no room has a point under a [[header]] to copy.
  std::string header = "[[room.point]]";
  std::string headerIndent = "  ", keyIndent = "  ";
  bool blankBefore = false;
  bool atFirst = false;            // 'at' is written before 'photo'
  const toml::node* at = nullptr;  // the neighbour's, whose spacing a new 'at' copies
};

// keyIndent comes from the earliest-written key. Offset 0 stands for "not found": a header table's
// keys follow its header, so none starts at 0. atFirst needs both keys, with 'at' earlier.
PointStyle pointStyle(const TomlText& doc, const toml::table* like) {
  PointStyle s;
  if (!like) return s;
  const std::size_t header = rangeOf(doc, *like).begin;
  s.header = headerText(doc, *like, "[[room.point]]");
  s.headerIndent = s.keyIndent = indentAt(doc, header);
  s.blankBefore = blankBefore(doc, header);
  std::size_t first = doc.text.size(), photo = 0, at = 0;
  for (auto&& [key, value] : *like) {
    const std::size_t begin = rangeOf(doc, key.source()).begin;
    if (begin <= first) {
      first = begin;
      s.keyIndent = indentAt(doc, begin);
    }
    if (key.str() == "photo") photo = begin;
    if (key.str() == "at") {
      at = begin;
      s.at = &value;
    }
  }
  s.atFirst = photo > 0 && at > 0 && at < photo;
  return s;
}

// The last point with a [[header]] in room r, else in the nearest room before it that has
// one, else after it: the neighbour a new point is written like.
const toml::table* pointLike(const toml::array* rooms, std::size_t r) {
  // Only a points array written with [[headers]] gives a neighbour: its last point.
  const auto lastOf = [&](std::size_t k) -> const toml::table* {
    const toml::node* node = rooms->get(k)->as_table()->get("point");
    const toml::array* points = node ? node->as_array() : nullptr;
    return points && headerArray(*points) ? points->back().as_table() : nullptr;
  };
  const std::size_t count = countOf(rooms);
  // k starts at min(r + 1, count) and is decremented before use, so this visits r down to 0. The
  // min covers r == count, which roomLines passes for a room not yet written. For example, r = 2
  // of 5 rooms visits 2, 1, 0, then 3, 4.
  for (std::size_t k = std::min(r + 1, count); k-- > 0;)
    if (const toml::table* like = lastOf(k)) return like;
  for (std::size_t k = r + 1; k < count; ++k)
    if (const toml::table* like = lastOf(k)) return like;
  return nullptr;
}

// In order: an optional blank line, the header, the id, then photo and at in the neighbour's
// order, then turn.
std::vector<std::string> pointLines(const TomlText& doc, const PointStyle& s, const NewPoint& p) {
  std::vector<std::string> lines;
  if (s.blankBefore) lines.push_back("");
  lines.push_back(s.headerIndent + s.header);
  if (!p.id.empty()) lines.push_back(s.keyIndent + "id = " + tomlString(p.id));
  const std::string photo = s.keyIndent + "photo = " + tomlString(p.photo);
  const std::string at = s.keyIndent + "at = " + pairLike(doc, s.at, p.x.text, p.y.text);
  lines.push_back(s.atFirst ? at : photo);
  lines.push_back(s.atFirst ? photo : at);
  if (p.turned) lines.push_back(s.keyIndent + "turn = " + p.turn.text);
  return lines;
}

bool editAddPoint(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  toml::array *points = nullptr, *rooms = nullptr;
  // rooms is also fetched because pointLike may take its neighbour from another room.
  if (!newPointOk(c, e) || !roomAt(c, doc, e.room, room) || !pointsOf(c, *room, e.room, points) ||
      !roomsOf(c, doc, rooms))
    return false;
  // Only an id the edit gives is checked against the room's here. An id taken from a commented
  // block is cleared below instead of refused.
  for (std::size_t j = 0; !e.id.empty() && j < countOf(points); ++j)
    if (pointId(*points, j) == e.id)
      return c.refuse("id " + ::quoted(e.id) + " is point " + std::to_string(j) + "'s already");
  NewPoint p = newPoint(e);
  CommentedPoint block;
  const bool commented = commentedPoint(doc, e.photo, block);
  // A block init left for this photo is removed and replaced by the real point. Its id and turn
  // are kept unless the edit gives its own; a block id already in use in the room is dropped.
  if (commented) {
    removeLines(c, doc, block.lines.begin, block.lines.end);
    if (p.id.empty() && !block.id.empty()) {
      p.id = block.id;
      for (std::size_t j = 0; j < countOf(points); ++j)
        if (pointId(*points, j) == p.id) p.id.clear();
    }
    // The block's turn is held to the same range newPointOk enforces on a given one.
    if (!p.turned && block.turned && block.turn > 0 && block.turn <= 360) {
      p.turned = true;
      p.turn = numberOf(block.turn);
    }
  }
  if (p.id.empty()) p.id = freshId(points, p.photo);
  // Three forms. An inline 'point = [...]' gets an element appended. An inline room with no points
  // gets a 'point' key. Otherwise header lines go after the room's whole subtree, styled after a
  // neighbour.
  if (points && !headerArray(*points)) {
    appendElement(c, doc, *points, inlinePoint(p));
  } else if (!points && room->is_inline()) {
    insertKey(c, doc, *room, "point", "[" + inlinePoint(p) + "]");
  } else {
    const PointStyle style = pointStyle(doc, pointLike(rooms, static_cast<std::size_t>(e.room)));
    insertLines(c, doc, lineAfter(doc, subtreeEnd(doc, *room)), pointLines(doc, style, p));
  }
  if (!points) {
    // insert_or_assign stores its own array, so the pointer is fetched back from the room.
    room->insert_or_assign("point", toml::array{});
    points = room->get("point")->as_array();
  }
  points->push_back(pointTable(p));
  return true;
}

// After a point is removed: which of the room's links go (those that name it), and the
// later points' numbers one less in the others.
void followRemovedPoint(TextChange& c, const TomlText& doc, toml::array& links,
                        const PointName& removed) {
  // For example, removing point 1 from [[0, 1], [2, 3], ["a", 2]] drops [0, 1] and makes the
  // others [1, 2] and ["a", 1]. Links naming the removed point's id also go; ends written as ids
  // never shift.
  std::vector<bool> gone(links.size(), false);
  for (std::size_t k = 0; k < links.size(); ++k) {
    toml::array* pair = links.get(k)->as_array();
    if (!pair || pair->size() != 2) continue;
    gone[k] = names(*pair->get(0), removed) || names(*pair->get(1), removed);
    if (gone[k]) continue;
    for (toml::node& end : *pair) {
      toml::value<std::int64_t>* number = end.as_integer();
      if (!number || number->get() <= removed.number) continue;
      c.replace(rangeOf(doc, end), std::to_string(number->get() - 1));
      // Keeps the tree's number in step with the replaced text.
      number->get() -= 1;
    }
  }
  // Nothing is removed when no link named the point.
  if (std::find(gone.begin(), gone.end(), true) == gone.end()) return;
  removeElements(c, doc, links, gone);
  for (std::size_t k = gone.size(); k-- > 0;)
    if (gone[k]) links.erase(links.cbegin() + static_cast<std::ptrdiff_t>(k));
}

bool editRemovePoint(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  toml::array* points = nullptr;
  if (!roomAt(c, doc, e.room, room) || !pointsOf(c, *room, e.room, points) ||
      !pointIn(c, points, e.room, e.point))
    return false;
  const std::size_t index = static_cast<std::size_t>(e.point);
  // Taken before the erase below, since nameOf reads the points array.
  const PointName name = nameOf(*points, index);
  const bool headed = headerArray(*points);
  // A point under a header loses all its lines, while an inline point loses only its element.
  if (headed) {
    const TextRange lines = tableLines(doc, *points->get(index)->as_table());
    removeLines(c, doc, lines.begin, lines.end);
  } else {
    std::vector<bool> gone(points->size(), false);
    gone[index] = true;
    removeElements(c, doc, *points, gone);
  }
  if (toml::node* links = room->get("links"); links && links->is_array())
    followRemovedPoint(c, doc, *links->as_array(), name);
  points->erase(points->cbegin() + e.point);
  // With its last [[room.point]] lines gone, the text reads back with no 'point' key, so the tree
  // drops it too. An inline array keeps its key, left empty.
  if (headed && points->empty()) room->erase("point");
  return true;
}

// A new [[room]]'s lines, after the last room's and in their style, with its first point.
std::vector<std::string> roomLines(const TomlText& doc, const toml::array* rooms,
                                   const std::string& name, const NewPoint* point) {
  std::string header = "[[room]]", indent, keyIndent;
  const std::string& t = doc.text;
  // With no rooms yet, a blank line goes first unless the text is empty or blankBefore already
  // finds a blank line at its end.
  bool blank = !t.empty() && !(t.back() == '\n' && blankBefore(doc, t.size()));
  // A new room copies the last room's header text, indent and blank line before. Its key indent
  // comes from that room's earliest-written key that is not on lines of its own.
  if (rooms) {
    const toml::table& last = *rooms->back().as_table();
    const std::size_t at = rangeOf(doc, last).begin;
    header = headerText(doc, last, "[[room]]");
    indent = keyIndent = indentAt(doc, at);
    blank = blankBefore(doc, at);
    const toml::key* firstKey = nullptr;
    for (auto&& [key, value] : last)
      if (!ownLines(value) && (!firstKey || key.source().begin < firstKey->source().begin))
        firstKey = &key;
    if (firstKey) keyIndent = indentAt(doc, rangeOf(doc, firstKey->source()).begin);
  }
  std::vector<std::string> lines;
  if (blank) lines.push_back("");
  lines.push_back(indent + header);
  lines.push_back(keyIndent + "name = " + tomlString(name));
  if (point) {
    // countOf(rooms) is the new room's index, so the style comes from the last earlier room with
    // header points.
    const PointStyle style = pointStyle(doc, pointLike(rooms, countOf(rooms)));
    for (std::string& line : pointLines(doc, style, *point)) lines.push_back(std::move(line));
  }
  return lines;
}

bool editAddRoom(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  // A photo means the new room also gets a first point.
  const bool withPoint = !e.photo.empty();
  toml::array* rooms = nullptr;
  if (!textOk(c, e.text, "the name") || (withPoint && !newPointOk(c, e)) || !roomsOf(c, doc, rooms))
    return false;
  if (e.text.empty()) return c.refuse("the name is empty");
  // The limit is the number of icons the menu's column holds.
  if (countOf(rooms) >= static_cast<std::size_t>(kMostRooms))
    return c.refuse("the menu shows at most " + std::to_string(kMostRooms) + " rooms");
  const NewPoint p = newPoint(e);
  if (rooms && !headerArray(*rooms)) {
    appendElement(c, doc, *rooms,
                  "{ name = " + tomlString(e.text) +
                      (withPoint ? ", point = [" + inlinePoint(p) + "]" : std::string()) + " }");
  } else {
    // After the last room's whole subtree, so the new room does not land between that room's
    // header and its points. With no rooms it goes at the end of the text.
    const std::size_t at = rooms ? lineAfter(doc, subtreeEnd(doc, rooms->back())) : doc.text.size();
    insertLines(c, doc, at, roomLines(doc, rooms, e.text, withPoint ? &p : nullptr));
  }
  toml::table room;
  room.insert("name", e.text);
  // The braces hold a table, not an array, so they make a one-element array here, unlike the links
  // case in editLink.
  if (withPoint) room.insert("point", toml::array{pointTable(p)});
  if (!rooms) {
    doc.root.insert_or_assign("room", toml::array{});
    rooms = doc.root.get("room")->as_array();
  }
  rooms->push_back(std::move(room));
  return true;
}

bool editRemoveRoom(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  toml::array* rooms = nullptr;
  // Once roomAt succeeds, rooms is known to be non-null and to hold e.room.
  if (!roomAt(c, doc, e.room, room) || !roomsOf(c, doc, rooms)) return false;
  const bool headed = headerArray(*rooms);
  if (headed) {
    const TextRange lines = tableLines(doc, *room);
    removeLines(c, doc, lines.begin, lines.end);
  } else {
    std::vector<bool> gone(rooms->size(), false);
    gone[static_cast<std::size_t>(e.room)] = true;
    removeElements(c, doc, *rooms, gone);
  }
  rooms->erase(rooms->cbegin() + e.room);
  // The same rule as for points: no [[room]] lines left means no 'room' key when read back.
  if (headed && rooms->empty()) doc.root.erase("room");
  return true;
}

bool editRenameRoom(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  // The name is written as a TOML string in place of the old one, whatever form that had.
  if (!textOk(c, e.text, "the name") || !roomAt(c, doc, e.room, room)) return false;
  if (e.text.empty()) return c.refuse("the name is empty");
  setKey(c, doc, *room, "name", tomlString(e.text));
  room->insert_or_assign("name", e.text);
  return true;
}

bool editMoveRoom(TextChange& c, TomlText& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  toml::array* rooms = nullptr;
  if (!roomAt(c, doc, e.room, room) || !roomsOf(c, doc, rooms)) return false;
  // 'to' is the room's final index. For example, moving room 0 to 2 in [A, B, C] gives [B, C, A].
  if (e.to < 0 || static_cast<std::size_t>(e.to) >= rooms->size())
    return c.refuse(
        outOfRange("'to' " + std::to_string(e.to), "the description", rooms->size(), "room"));
  if (e.to == e.room) return true;
  const bool headed = headerArray(*rooms);
  std::vector<TextRange> slots;
  // Each slot is a room's lines or inline element, and each must end at or before the next one
  // begins.
  for (const toml::node& r : *rooms) {
    slots.push_back(headed ? tableLines(doc, *r.as_table()) : rangeOf(doc, r));
    if (slots.size() > 1 && slots[slots.size() - 2].end > slots.back().begin)
      return c.refuse("the rooms are not written one after another");
  }
  moveSlot(c, doc, slots, static_cast<std::size_t>(e.room), static_cast<std::size_t>(e.to), headed);
  // A copy is taken first, since the erase destroys the table that room points to.
  toml::table moved = *room;
  rooms->erase(rooms->cbegin() + e.room);
  rooms->insert(rooms->cbegin() + e.to, std::move(moved));
  return true;
}

using EditFunction = bool (*)(TextChange&, TomlText&, const DescriptionEdit&);

// restore's apply is null; applyEdit handles restore before ever calling apply.
struct EditKind {
  const char* op;
  EditFunction apply;
};

// Looked up by exact op. The order here is also the order the "no such edit" message lists them
// in.
constexpr EditKind kEditKinds[] = {
    {"move", editMove},
    {"heading", editPointNumber},
    {"horizon", editPointNumber},
    {"turn", editPointNumber},
    {"north", editNorth},
    {"view", editView},
    {"floor-plan", editFloorPlan},
    {"title", editTitle},
    {"subtitle", editTitle},
    {"link", editLink},
    {"unlink", editUnlink},
    {"add-point", editAddPoint},
    {"remove-point", editRemovePoint},
    {"add-room", editAddRoom},
    {"remove-room", editRemoveRoom},
    {"rename-room", editRenameRoom},
    {"move-room", editMoveRoom},
    {"restore", nullptr},
};

// Where a restore's `was` lies in text: at its offset, else at the one place that holds it;
// npos when nowhere, or at more than one place.
std::size_t restorePlace(const std::string& text, const DescriptionEdit& e) {
  // The offset is tried first; the <= test keeps compare from throwing. An empty 'was' matches
  // only at its own offset, since it occurs everywhere else too.
  if (e.offset <= text.size() && text.compare(e.offset, e.was.size(), e.was) == 0) return e.offset;
  if (e.was.empty()) return std::string::npos;
  const std::size_t found = text.find(e.was);
  // For example, if the bytes moved after an earlier edit, a single occurrence is still found; two
  // or more are refused as ambiguous.
  if (found == std::string::npos || text.find(e.was, found + 1) != std::string::npos)
    return std::string::npos;
  return found;
}

// A restore: the bytes put back, and the text read again (a tree of its own: a restore says
// what the text is, not what it means).
bool applyRestore(TomlText& doc, const DescriptionEdit& e, std::string& why) {
  // The bytes are spliced in at the found place, then the whole text is parsed anew and replaces
  // doc, tree and all, with no comparison against the old tree.
  TextChange c;
  if (!textOk(c, e.text, "the text") || !textOk(c, e.was, "'was'")) {
    why = c.why;
    return false;
  }
  const std::size_t at = restorePlace(doc.text, e);
  if (at == std::string::npos) {
    why = "the text it puts back has changed since; nothing is written";
    return false;
  }
  std::string text = doc.text.substr(0, at) + e.text + doc.text.substr(at + e.was.size());
  TomlText written;
  std::string problem;
  if (!readTomlText(std::move(text), written, problem)) {
    why = "the text written would not read back (" + problem + "); nothing is written";
    return false;
  }
  doc = std::move(written);
  return true;
}

// Makes one edit on doc, text and tree, and reads the text back against the tree.
bool applyEdit(TomlText& doc, const EditKind& kind, const DescriptionEdit& e, std::string& why) {
  if (e.op == "restore") return applyRestore(doc, e, why);
  TextChange c;
  // apply changes doc.root in place before any check. On a failure applyEdits stops, so that
  // changed tree is never used again.
  if (!kind.apply(c, doc, e)) {
    why = c.why;
    return false;
  }
  std::string text, problem;
  TomlText written;
  // The splices c gathered are applied to the old text at once; overlapping ones are refused.
  if (!spliced(doc.text, std::move(c.splices), text)) {
    why = "its changes to the text overlap; nothing is written";
    return false;
  }
  if (!readTomlText(std::move(text), written, problem)) {
    why = "the text written would not read back (" + problem + "); nothing is written";
    return false;
  }
  // The tree apply built must equal the new text's parse. problem names where they part, and is
  // empty at the root.
  if (!sameNode(written.root, doc.root, problem)) {
    why = "the text written would read back otherwise, at " +
          (problem.empty() ? std::string("the top") : problem) + "; nothing is written";
    return false;
  }
  doc = std::move(written);
  return true;
}

}  // namespace

// All or nothing: out is written only when every edit succeeds. Each edit applies to the text the
// one before it left.
bool applyEdits(const std::string& text, const std::vector<DescriptionEdit>& edits,
                std::string& out, std::string& error) {
  if (edits.size() > kMostEdits) {
    error = std::to_string(edits.size()) + " edits at once, more than the " +
            std::to_string(kMostEdits) + " taken";
    return false;
  }
  TomlText doc;
  std::string why;
  if (!readTomlText(text, doc, why)) {
    error = "the description cannot be edited: " + why;
    return false;
  }
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const EditKind* kind = nullptr;
    // Op names in the table are distinct, so at most one entry matches.
    for (const EditKind& k : kEditKinds)
      if (edits[i].op == k.op) kind = &k;
    if (!kind) {
      error = "edit " + std::to_string(i) + " (" + ::quoted(edits[i].op) +
              "): no such edit; the edits are";
      for (const EditKind& k : kEditKinds) error += std::string(" ") + k.op;
      return false;
    }
    if (!applyEdit(doc, *kind, edits[i], why)) {
      error = "edit " + std::to_string(i) + " (" + edits[i].op + "): " + why;
      return false;
    }
  }
  out = std::move(doc.text);
  return true;
}

// Gives the restore that turns after back into before. head is the common prefix and tail the
// common suffix, with tail kept within shorter - head so the two cannot overlap.
DescriptionEdit undoOf(const std::string& before, const std::string& after) {
  const auto lineStartsAt = [](const std::string& t, std::size_t at) {
    return at == 0 || t[at - 1] == '\n';
  };
  // For example, before "a = 1\nb = 2\n" and after "a = 1\nb = 3\n" give head 10 and tail 1.
  // Widening gives head 6 and tail 0, so was is "b = 3\n" and text is "b = 2\n".
  std::size_t head = 0;
  const std::size_t shorter = std::min(before.size(), after.size());
  while (head < shorter && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  while (tail < shorter - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  // Out to whole lines in both texts: back to the start of the first line that differs, on to
  // the end of the last.
  while (!lineStartsAt(before, head)) --head;
  // tail shrinks until both cut points fall at line starts.
  while (tail > 0 &&
         !(lineStartsAt(before, before.size() - tail) && lineStartsAt(after, after.size() - tail)))
    --tail;
  // Lines only put in, or only taken out, are found again by a line beside them.
  if (after.size() - tail == head && head > 0) {
    // Reached when after's changed span is empty; widening by a line keeps 'was' non-empty. For
    // example, before "a\nb\nc\n" and after "a\nc\n" give head 0, was "a\n" and text "a\nb\n".
    --head;
    while (!lineStartsAt(before, head)) --head;
  } else if (after.size() - tail == head && tail > 0) {
    --tail;
    while (tail > 0 && !lineStartsAt(before, before.size() - tail)) --tail;
  }
  DescriptionEdit e;
  e.op = "restore";
  // The offset is in after, where restorePlace looks first.
  e.offset = head;
  e.was = after.substr(head, after.size() - tail - head);
  e.text = before.substr(head, before.size() - tail - head);
  return e;
}

}  // namespace tourkit
