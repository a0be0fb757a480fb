// Fuzzes the description writer: a description and a few edits, decoded from the input, must
// either be written into a text that reads back as the edits say, or be refused cleanly with
// a message and nothing written; and its undo must give the text back byte for byte. Input: one
// byte for the number of edits (0 to 4), seven bytes an edit (see decodeEdit), then the
// description's text.
#include <toml++/toml.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tourkit/description/description.h"
#include "tourkit/description/description_edit.h"

namespace {

// In the writer's own order, and one it does not know.
const char* const kOps[] = {"move",        "heading",    "horizon",      "turn",     "north",
                            "view",        "floor-plan", "title",        "subtitle", "link",
                            "unlink",      "add-point",  "remove-point", "add-room", "remove-room",
                            "rename-room", "move-room",  "fly"};
constexpr int kOpCount = sizeof kOps / sizeof kOps[0];

// Numbers that sit on the writer's limits and forms.
const double kNumbers[16] = {0,    0.5, 1,     -1,  90,       360,        0.1,       1e-7,
                             -0.0, 1e6, 1e300, NAN, INFINITY, 123456.789, -2.5e-300, 1e15};

// Words with quotes, escapes, other scripts, a control byte, a byte that is not UTF-8, a NUL.
const std::string kWords[8] = {
    "",      "Hall", "Caf\xc3\xa9 \"1\" \\", "\x01tab\t", "\xe6\x97\xa5\xe6\x9c\xac",
    "x.jpg", "\xff", std::string("n\0l", 3)};

// Seven bytes: the op; the room and the point (each -1 to 4); the link's ends a and b (a
// nibble each, -1 to 3), b also the room to move to; x and y (a nibble each into kNumbers);
// the value (kNumbers); the text, photo and id (kWords).
tourkit::DescriptionEdit decodeEdit(const std::uint8_t* b) {
  tourkit::DescriptionEdit e;
  e.op = kOps[b[0] % kOpCount];
  e.room = b[1] % 6 - 1;
  e.point = b[2] % 6 - 1;
  e.a = (b[3] & 15) % 5 - 1;
  e.b = e.to = (b[3] >> 4) % 5 - 1;
  e.x = kNumbers[b[4] & 15];
  e.y = kNumbers[b[4] >> 4];
  e.value = kNumbers[b[5] & 15];
  e.text = kWords[b[6] & 7];
  e.photo = kWords[(b[6] >> 3) & 7];
  e.id = kWords[b[6] >> 6];
  // A view is mostly one of the two the writer takes, sometimes any word.
  if (e.op == "view" && (b[6] & 3) != 3) e.text = b[6] & 1 ? "sphere" : "band";
  return e;
}

const toml::array* arrayOf(const toml::table& table, const char* key) {
  const toml::node* node = table.get(key);
  return node ? node->as_array() : nullptr;
}

// The number of points of each room, as the tree holds them; false where it is no list of
// rooms with lists of points.
bool pointCounts(const toml::table& root, std::vector<std::size_t>& counts) {
  counts.clear();
  const toml::array* rooms = arrayOf(root, "room");
  if (!rooms) return !root.get("room");
  for (const toml::node& room : *rooms) {
    if (!room.is_table()) return false;
    const toml::node* points = room.as_table()->get("point");
    if (points && !points->is_array()) return false;
    counts.push_back(points ? points->as_array()->size() : 0);
  }
  return true;
}

// The counts after the edits, as each edit that adds or removes says.
void followEdit(const tourkit::DescriptionEdit& e, std::vector<std::size_t>& counts) {
  const std::size_t r = static_cast<std::size_t>(e.room);
  if (e.op == "add-point") ++counts[r];
  if (e.op == "remove-point") --counts[r];
  if (e.op == "add-room") counts.push_back(e.photo.empty() ? 0 : 1);
  if (e.op == "remove-room") counts.erase(counts.begin() + e.room);
  if (e.op == "move-room") {
    const std::size_t moved = counts[r];
    counts.erase(counts.begin() + e.room);
    counts.insert(counts.begin() + e.to, moved);
  }
}

// The value a last edit of one number or string left where it said.
void checkLastValue(const tourkit::DescriptionEdit& e, const toml::table& root) {
  const toml::array* rooms = arrayOf(root, "room");
  const toml::node* node =
      rooms && e.room >= 0 ? rooms->get(static_cast<std::size_t>(e.room)) : nullptr;
  const toml::table* room = node ? node->as_table() : nullptr;
  const toml::array* points = room ? arrayOf(*room, "point") : nullptr;
  const toml::table* point =
      points && e.point >= 0 && static_cast<std::size_t>(e.point) < points->size()
          ? points->get(static_cast<std::size_t>(e.point))->as_table()
          : nullptr;
  const auto number = [](const toml::table* table, const char* key) {
    const toml::node* node = table ? table->get(key) : nullptr;
    return node ? node->value<double>().value_or(NAN) : NAN;
  };
  if (e.op == "heading" || e.op == "horizon" || e.op == "turn")
    check(number(point, e.op.c_str()) == e.value, "the point's value is the edit's");
  if (e.op == "move") {
    const toml::array* at = point ? arrayOf(*point, "at") : nullptr;
    check(at && at->size() == 2 && at->get(0)->value<double>() == e.x &&
              at->get(1)->value<double>() == e.y,
          "the point stands where the edit put it");
  }
  if (e.op == "north")
    check(number(e.room == -1 ? &root : room, "north") == e.value, "north is the edit's");
  if (e.op == "title" || e.op == "subtitle")
    check(root.get(e.op)->value<std::string>() == e.text, "the title is the edit's");
  if (e.op == "view")
    check((e.room == -1 ? &root : room)->get("view")->value<std::string>() == e.text,
          "the view is the edit's");
  if (e.op == "rename-room")
    check(room->get("name")->value<std::string>() == e.text, "the name is the edit's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t count = data[0] % 5;
  if (size < 1 + 7 * count) return 0;
  std::vector<tourkit::DescriptionEdit> edits;
  for (std::size_t i = 0; i < count; ++i) edits.push_back(decodeEdit(data + 1 + 7 * i));
  const std::string text(reinterpret_cast<const char*>(data) + 1 + 7 * count, size - 1 - 7 * count);

  std::string out = "untouched", error;
  const bool ok = tourkit::applyEdits(text, edits, out, error);
  check(ok == error.empty(), "refused exactly when a message is given");
  if (!ok) {
    check(out == "untouched", "nothing written when refused");
    check(error.rfind("edit ", 0) == 0 || error.rfind("the description cannot be edited: ", 0) == 0,
          "the message names the edit, or says the text cannot be edited");
    return 0;
  }
  // What was written reads back, with as many rooms and points as the edits say.
  tourkit::SourcePlace place;
  std::string what;
  check(tourkit::withinParserLimits(out, place, what), "the text written is within the limits");
  toml::table before, after;
  try {
    before = toml::parse(text);
    after = toml::parse(out);
  } catch (const toml::parse_error&) {
    check(false, "the text given and the text written parse");
  }
  std::vector<std::size_t> expected, written;
  if (pointCounts(before, expected)) {
    for (const tourkit::DescriptionEdit& e : edits) followEdit(e, expected);
    check(pointCounts(after, written) && written == expected, "rooms and points as the edits say");
  }
  if (!edits.empty()) checkLastValue(edits.back(), after);
  if (edits.empty()) check(out == text, "no edits, the same text");
  // Undone, the text is the one given, byte for byte.
  if (out != text) {
    std::string undone;
    check(tourkit::applyEdits(out, {tourkit::undoOf(text, out)}, undone, error) && undone == text,
          "the undo gives the text back");
  }
  return 0;
}
