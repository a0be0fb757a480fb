// The description writer: every kind of edit on descriptions written in several styles (comments
// everywhere, CRLF, arrays over several lines, inline tables, other scripts), each checked
// against the whole text it should leave and the lines it may touch; and its refusals.
#include "tourkit/description/description_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using tourkit::applyEdits;
using tourkit::DescriptionEdit;

namespace {

// The text with each "\n" made "\r\n".
std::string crlf(const std::string& text) {
  // Builds the copy byte by byte, so kMill and the other CRLF fixtures can be written as ordinary
  // raw strings with bare line ends.
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Blank-line style, as the authors' guide writes it: comments on most lines, a point with
// 'at' before 'photo', a float written "0.0", and a last room with no points.
const std::string kLibrary = R"(# Larkspur Library, the ground floor
title = "Larkspur Library"   # on the title picture
north = 90

[[room]]
name = "Foyer"  # the way in
links = [[0, 1], [1, 2]]

  [[room.point]]
  photo = "photos/foyer-1.jpg"
  at = [0.0, 0.0]   # by the door
  heading = 90

  [[room.point]]
  # the desk
  photo = "photos/foyer-2.jpg"
  at = [4, -1.5]

  [[room.point]]
  at = [4, 3]
  photo = "photos/foyer-3.jpg"

[[room]]
name = "Cellar"  # no photos yet
)";

// As init writes it, with CRLF line ends: no blank lines in a room, a comment over each
// point and a point left as a comment, ids and links by id over several lines, and odd
// spacing in 'at'.
const std::string kMill = crlf(R"(# Made by ostrivane-tour init
title = 'Mill'

[[room]]
name = "Wheel room"
links = [
  ["wheel", "race"],  # along the race
  ["race", "gate"]
]
  # w.jpg: 4000 by 2000: a full sphere
  [[room.point]]
  id = "wheel"
  photo = "w.jpg"
  at = [ 1 , 2 ]
  # r.jpg: 4000 by 2000: a full sphere
  [[room.point]]
  id = "race"
  photo = "r.jpg"
  at = [ 3 , 2 ]
  turn = 200
  # x.jpg: narrower than 2:1
  # [[room.point]]
  # id = "x"
  # g.jpg: 4000 by 2000: a full sphere
  [[room.point]]
  id = "gate"
  photo = "g.jpg"
  at = [ 5 , 2 ]
[[room]]
name = "Loft"
  [[room.point]]
  photo = "l1.jpg"
  at = [0, 0]
  [[room.point]]
  photo = "l2.jpg"
  at = [2, 0]
)");

// Everything inline with little spacing, keys in an unusual order, names in other scripts,
// numbers as 3e0 and 1.5e2, a room with no points, and no line end at the end.
const std::string kInline = R"(subtitle="первый этаж"
title="Дом"   # a house
room = [
  { name = "Кухня", links=[[0,1]], point = [{at=[1,2],photo="k.jpg"}, {photo="k2.jpg",at=[3e0,4],heading=1.5e2}] },
  { name = "書斎" },
]
north=-0.0)";

// Columns on the first line count from after the byte-order mark.
const std::string kMarked = "\xEF\xBB\xBFtitle = \"Höfe\"  # ü\n[[room]]\nname = \"A\"\n";

// Nothing but rooms, and no line end at the end.
// A title alone.
const std::string kBare = "title = \"T\"";

// A room with no top-level key before it and no line end after its last line: the title case
// expects the new title line at the very start, ahead of the first table.
const std::string kNoTop = "[[room]]\nname = \"A\"";

// Base for every edit that sets one number; the fields not set here keep DescriptionEdit's
// defaults. A room of -1 names the description itself and a point of -1 names the room, as north
// and addPoint use them.
DescriptionEdit pointNumber(const char* op, int room, int point, double value) {
  DescriptionEdit e;
  e.op = op;
  e.room = room;
  e.point = point;
  e.value = value;
  return e;
}

// Reuses pointNumber with a value of 0 and puts the new place in x and y; the expected texts show
// it written over the point's 'at' pair, keeping that pair's own spacing.
DescriptionEdit moveTo(int room, int point, double x, double y) {
  DescriptionEdit e = pointNumber("move", room, point, 0);
  e.x = x;
  e.y = y;
  return e;
}

// North belongs to a room or, with room -1, to the whole description, never to a point, so the
// point is -1.
DescriptionEdit north(int room, double value) { return pointNumber("north", room, -1, value); }

// Edits that carry text: title and subtitle (room -1), rename-room, and view on a room or, with
// room -1, on the description. The title cases show the text written as a basic string with
// escapes, whatever quoting it replaces.
DescriptionEdit words(const char* op, int room, std::string text) {
  DescriptionEdit e;
  e.op = op;
  e.room = room;
  e.text = std::move(text);
  return e;
}

// a and b are point numbers within room. For link the order is kept in what is written:
// link("link", 0, 2, 0) on kMill appends ["gate", "wheel"]; unlink finds the pair either way
// round.
DescriptionEdit link(const char* op, int room, int a, int b) {
  DescriptionEdit e;
  e.op = op;
  e.room = room;
  e.a = a;
  e.b = b;
  return e;
}

// Built on moveTo with point -1, since the new point has no number yet. An empty id lets the
// editor take one from the photo's name: "photos/foyer-4.jpg" gives "foyer-4", and "photos/B.jpg"
// gives "b-2" when "b" is taken.
DescriptionEdit addPoint(int room, std::string photo, double x, double y, std::string id = "") {
  DescriptionEdit e = moveTo(room, -1, x, y);
  e.op = "add-point";
  e.photo = std::move(photo);
  e.id = std::move(id);
  return e;
}

// Chains addPoint with room -1 and puts the name in text. With no photo the room is written bare;
// with one, its first point stands at [0, 0].
DescriptionEdit addRoom(std::string name, std::string photo = "", std::string id = "") {
  DescriptionEdit e = addPoint(-1, std::move(photo), 0, 0, std::move(id));
  e.op = "add-room";
  e.text = std::move(name);
  return e;
}

// to is read by move-room as the room's new number; remove-room leaves it at -1.
DescriptionEdit roomEdit(const char* op, int room, int to = -1) {
  DescriptionEdit e;
  e.op = op;
  e.room = room;
  e.to = to;
  return e;
}

// The cases expect a removed point to take with it the links that name it, and numeric links above
// it to go down by one.
DescriptionEdit removePoint(int room, int point) {
  DescriptionEdit e = roomEdit("remove-point", room);
  e.point = point;
  return e;
}

// Reuses moveTo for the plan's place (x, y), with the picture in photo and its width in value. An
// empty picture keeps the room's existing plan and only moves or resizes it; a room with no plan
// yet refuses it.
DescriptionEdit floorPlan(int room, std::string picture, double x, double y, double width) {
  DescriptionEdit e = moveTo(room, -1, x, y);
  e.op = "floor-plan";
  e.photo = std::move(picture);
  e.value = width;
  return e;
}

// The text with from replaced by to, which must be there once.
std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
  // The second search starts one byte past the first match, so an overlapping second occurrence
  // also counts.
  const std::size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
    // The test is marked failed but the text comes back unchanged, so the case still runs and its
    // comparison fails too.
    ADD_FAILURE() << "not there once: " << from;
    return text;
  }
  return text.substr(0, at) + to + text.substr(at + from.size());
}

std::vector<std::string> linesOf(const std::string& text) {
  // Each line keeps its own end, so a line whose only change is its '\n' or '\r\n' counts as
  // changed; a last line without an end is kept as it is, and an empty text gives no lines.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

// How many lines of before are not kept byte for byte in after, around the one place that
// changed.
int changedLines(const std::string& before, const std::string& after) {
  // Strips the longest run of equal lines from the front, then from the back, and counts only what
  // is left of before, so lines that after merely gains count nothing. Inserting "  heading = -45"
  // after one line leaves head at that line and tail covering the rest: 0 changed.
  const std::vector<std::string> a = linesOf(before), b = linesOf(after);
  std::size_t head = 0, tail = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  // Bounding tail by each size minus head keeps the front and back runs from overlapping, so an
  // unchanged text gives 0; head never exceeds either size, so the unsigned subtractions do not
  // wrap.
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;
  return static_cast<int>(a.size() - head - tail);
}

// before is a reference, so it must name a string that outlives the case array; every table below
// uses the namespace-level fixtures.
struct Case {
  const char* name;
  const std::string& before;
  std::vector<DescriptionEdit> edits;
  std::string after;
  int touched;  // lines of before the edits may change (or remove)
};

void expectCase(const Case& c) {
  // Tags every failure with the case name, since each table runs all its cases through this one
  // call site.
  SCOPED_TRACE(c.name);
  std::string out, error;
  // An ASSERT here returns from expectCase only, so the calling loop still runs the remaining
  // cases.
  ASSERT_TRUE(applyEdits(c.before, c.edits, out, error)) << error;
  EXPECT_EQ(out, c.after);
  EXPECT_EQ(changedLines(c.before, out), c.touched);
  // Only when before uses CRLF: every '\n' in the result must follow a '\r', so lines the editor
  // adds or rewrites take the file's own line ends.
  if (c.before.find("\r\n") != std::string::npos) {
    for (std::size_t i = out.find('\n'); i != std::string::npos; i = out.find('\n', i + 1))
      EXPECT_EQ(out[i - 1], '\r') << "a bare line end at byte " << i;
  }
}

// The expected texts also fix how numbers are written: 1e-7 becomes "1e-07" and 1e300 "1e+300",
// while 2.5 and -1 stay as typed; and a key that was not there goes after the last key line of its
// point, room or top level, touching 0 lines.
TEST(DescriptionEdit, ValuesAreWrittenInPlaceOrOnANewLineInTheirNeighboursStyle) {
  const Case cases[] = {
      {"move keeps the comment after it",
       kLibrary,
       {moveTo(0, 0, 2.5, -1)},
       replaced(kLibrary, "at = [0.0, 0.0]   # by", "at = [2.5, -1]   # by"),
       1},
      {"move keeps odd spacing",
       kMill,
       {moveTo(0, 1, 0.1, 2)},
       replaced(kMill, "at = [ 3 , 2 ]", "at = [ 0.1 , 2 ]"),
       1},
      {"move in an inline point",
       kInline,
       {moveTo(0, 1, -7, 1e-7)},
       replaced(kInline, "at=[3e0,4]", "at=[-7,1e-07]"),
       1},
      {"heading written anew",
       kLibrary,
       {pointNumber("heading", 0, 0, 180)},
       replaced(kLibrary, "heading = 90", "heading = 180"),
       1},
      {"heading after the point's last key line",
       kLibrary,
       {pointNumber("heading", 0, 1, -45)},
       replaced(kLibrary, "at = [4, -1.5]\n", "at = [4, -1.5]\n  heading = -45\n"),
       0},
      {"turn with the file's CRLF",
       kMill,
       {pointNumber("turn", 0, 0, 120)},
       replaced(kMill, "at = [ 1 , 2 ]\r\n", "at = [ 1 , 2 ]\r\n  turn = 120\r\n"),
       0},
      {"horizon in an inline point",
       kInline,
       {pointNumber("horizon", 0, 0, 0.45)},
       replaced(kInline, "photo=\"k.jpg\"}", "photo=\"k.jpg\", horizon = 0.45}"),
       1},
      {"the description's own north",
       kLibrary,
       {north(-1, 0)},
       replaced(kLibrary, "north = 90", "north = 0"),
       1},
      {"a room's north after its last key line",
       kLibrary,
       {north(0, 45.5)},
       replaced(kLibrary, "[1, 2]]\n", "[1, 2]]\nnorth = 45.5\n"),
       0},
      {"north in an inline room",
       kInline,
       {north(1, 12.5)},
       replaced(kInline, "\"書斎\" }", "\"書斎\", north = 12.5 }"),
       1},
      {"negative zero stays negative",
       kInline,
       {north(-1, 1e300)},
       replaced(kInline, "north=-0.0", "north=1e+300"),
       1},
      {"title with quotes and a backslash",
       kLibrary,
       {words("title", -1, "Larkspur \"Old\"\\")},
       replaced(kLibrary, "\"Larkspur Library\"", "\"Larkspur \\\"Old\\\"\\\\\""),
       1},
      {"title over a literal string",
       kMill,
       {words("title", -1, "Mill & Co\t1")},
       replaced(kMill, "'Mill'", "\"Mill & Co\\u00091\""),
       1},
      {"subtitle after the last top-level key",
       kLibrary,
       {words("subtitle", -1, "Ground floor")},
       replaced(kLibrary, "north = 90\n", "north = 90\nsubtitle = \"Ground floor\"\n"),
       0},
      {"subtitle in other scripts",
       kInline,
       {words("subtitle", -1, "Erdgeschoss – 一階")},
       replaced(kInline, "\"первый этаж\"", "\"Erdgeschoss – 一階\""),
       1},
      {"rename-room",
       kInline,
       {words("rename-room", 0, "Küche")},
       replaced(kInline, "\"Кухня\"", "\"Küche\""),
       1},
      {"the last line, without a line end",
       kInline,
       {north(-1, 3)},
       replaced(kInline, "north=-0.0", "north=3"),
       1},
      {"after a byte-order mark",
       kMarked,
       {words("title", -1, "Hof")},
       replaced(kMarked, "\"Höfe\"", "\"Hof\""),
       1},
      {"a title where there was no top-level key",
       kNoTop,
       {words("title", -1, "T")},
       "title = \"T\"\n" + kNoTop,
       0},
  };
  // Each case starts from its own unchanged fixture, since applyEdits writes its result to a
  // separate string.
  for (const Case& c : cases) expectCase(c);
}

// A link joining points without ids gives each an id from its photo's name, so every line between
// the links and the last renamed point counts as touched, which is why the first case expects 13.
TEST(DescriptionEdit, LinksAreAddedAndRemovedInTheArraysStyle) {
  const Case cases[] = {
      {"by id beside links by number, its points given ids",
       kLibrary,
       {link("link", 0, 0, 2)},
       replaced(replaced(replaced(kLibrary, "[[0, 1], [1, 2]]",
                                  "[[0, 1], [1, 2], [\"foyer-1\", \"foyer-3\"]]"),
                         "  [[room.point]]\n  photo = \"photos/foyer-1.jpg\"",
                         "  [[room.point]]\n  id = \"foyer-1\"\n  photo = \"photos/foyer-1.jpg\""),
                "  [[room.point]]\n  at = [4, 3]",
                "  [[room.point]]\n  id = \"foyer-3\"\n  at = [4, 3]"),
       13},  // from the links to point 2's header
      {"by id, on a line of its own",
       kMill,
       {link("link", 0, 2, 0)},
       replaced(kMill, "  [\"race\", \"gate\"]\r\n",
                "  [\"race\", \"gate\"],\r\n  [\"gate\", \"wheel\"]\r\n"),
       1},
      {"to a room without links",
       kMill,
       {link("link", 1, 1, 0)},
       replaced(replaced(replaced(kMill, "name = \"Loft\"\r\n",
                                  "name = \"Loft\"\r\nlinks = [[\"l2\", \"l1\"]]\r\n"),
                         "  [[room.point]]\r\n  photo = \"l1.jpg\"",
                         "  [[room.point]]\r\n  id = \"l1\"\r\n  photo = \"l1.jpg\""),
                "  [[room.point]]\r\n  photo = \"l2.jpg\"",
                "  [[room.point]]\r\n  id = \"l2\"\r\n  photo = \"l2.jpg\""),
       4},
      {"unlink either way round",
       kLibrary,
       {link("unlink", 0, 1, 0)},
       replaced(kLibrary, "[[0, 1], [1, 2]]", "[[1, 2]]"),
       1},
      {"unlink the last on the line",
       kLibrary,
       {link("unlink", 0, 2, 1)},
       replaced(kLibrary, "[[0, 1], [1, 2]]", "[[0, 1]]"),
       1},
      {"unlink a line of its own, with its comment",
       kMill,
       {link("unlink", 0, 0, 1)},
       replaced(kMill, "  [\"wheel\", \"race\"],  # along the race\r\n", ""),
       1},
      {"unlink the only link",
       kInline,
       {link("unlink", 0, 0, 1)},
       replaced(kInline, "links=[[0,1]]", "links=[]"),
       1},
      {"link into an emptied array",
       kInline,
       {link("unlink", 0, 0, 1), link("link", 0, 1, 0)},
       replaced(replaced(replaced(kInline, "links=[[0,1]]", "links=[[\"k2\", \"k\"]]"),
                         "photo=\"k.jpg\"}", "photo=\"k.jpg\", id = \"k\"}"),
                "heading=1.5e2}", "heading=1.5e2, id = \"k2\"}"),
       1},
  };
  for (const Case& c : cases) expectCase(c);
}

// Removing a point drops every link that names it; numeric links above it go down by one, while
// links by id stay. In kLibrary, removing point 0 drops [0, 1] and turns [1, 2] into [0, 1].
TEST(DescriptionEdit, PointsAreAddedAndRemovedWithTheirLinks) {
  const Case cases[] = {
      {"after the last point, in its style",
       kLibrary,
       {addPoint(0, "photos/foyer-4.jpg", 6, 0.5)},
       replaced(kLibrary, "foyer-3.jpg\"\n",
                "foyer-3.jpg\"\n\n  [[room.point]]\n  id = \"foyer-4\"\n  at = [6, 0.5]\n  photo = "
                "\"photos/foyer-4.jpg\"\n"),
       0},
      {"with an id, in CRLF and without blank lines",
       kMill,
       {addPoint(0, "d.jpg", 7, 2, "door")},
       replaced(kMill, "at = [ 5 , 2 ]\r\n",
                "at = [ 5 , 2 ]\r\n  [[room.point]]\r\n  id = \"door\"\r\n  photo = "
                "\"d.jpg\"\r\n  at = [ 7 , 2 ]\r\n"),
       0},
      {"to a room with none, like the room before",
       kLibrary,
       {addPoint(1, "c.jpg", 0, 0)},
       kLibrary + "\n  [[room.point]]\n  id = \"c\"\n  at = [0, 0]\n  photo = \"c.jpg\"\n",
       0},
      {"to an inline array",
       kInline,
       {addPoint(0, "k3.jpg", 5, 6)},
       replaced(kInline, "heading=1.5e2}]",
                "heading=1.5e2}, { id = \"k3\", photo = \"k3.jpg\", at = [5, 6] }]"),
       1},
      {"to an inline room with none",
       kInline,
       {addPoint(1, "s.jpg", 0, -0.25, "s")},
       replaced(kInline, "\"書斎\" }",
                "\"書斎\", point = [{ id = \"s\", photo = \"s.jpg\", at = [0, -0.25] }] }"),
       1},
      {"remove renumbers numeric links",
       kLibrary,
       {removePoint(0, 0)},
       replaced(replaced(kLibrary, "[[0, 1], [1, 2]]", "[[0, 1]]"),
                "\n  [[room.point]]\n  photo = \"photos/foyer-1.jpg\"\n  at = [0.0, 0.0]   # by "
                "the door\n  heading = 90\n",
                ""),
       6},
      {"remove keeps links by id to other points",
       kMill,
       {removePoint(0, 0)},
       replaced(replaced(kMill, "  [\"wheel\", \"race\"],  # along the race\r\n", ""),
                "  [[room.point]]\r\n  id = \"wheel\"\r\n  photo = \"w.jpg\"\r\n  at = [ 1 , 2 "
                "]\r\n",
                ""),
       8},
      {"remove in an inline array",
       kInline,
       {removePoint(0, 1)},
       replaced(replaced(kInline, "links=[[0,1]]", "links=[]"),
                ", {photo=\"k2.jpg\",at=[3e0,4],heading=1.5e2}", ""),
       1},
      {"remove the last point, then add one",
       kMill,
       {removePoint(1, 1), removePoint(1, 0), addPoint(1, "l3.jpg", 1, 1)},
       replaced(
           kMill,
           "  [[room.point]]\r\n  photo = \"l1.jpg\"\r\n  at = [0, 0]\r\n  [[room.point]]\r\n"
           "  photo = \"l2.jpg\"\r\n  at = [2, 0]\r\n",
           "  [[room.point]]\r\n  id = \"l3\"\r\n  photo = \"l3.jpg\"\r\n  at = [ 1 , 1 ]\r\n"),
       5},
      {"add, link to it and move it",
       kLibrary,
       {addPoint(0, "p.jpg", 6, 0), link("link", 0, 3, 2), moveTo(0, 3, 7, 1)},
       replaced(
           replaced(
               replaced(kLibrary, "[[0, 1], [1, 2]]", "[[0, 1], [1, 2], [\"p\", \"foyer-3\"]]"),
               "  [[room.point]]\n  at = [4, 3]",
               "  [[room.point]]\n  id = \"foyer-3\"\n  at = [4, 3]"),
           "foyer-3.jpg\"\n",
           "foyer-3.jpg\"\n\n  [[room.point]]\n  id = \"p\"\n  at = [7, 1]\n  photo = \"p.jpg\"\n"),
       15},
  };
  for (const Case& c : cases) expectCase(c);
}

TEST(DescriptionEdit, RoomsAreAddedRemovedAndMovedAsWholeSections) {
  // The Foyer room from its header to its last point line: the search finds the blank line's own
  // '\n', one byte before Cellar's header, so the slice ends with the photo line's end and leaves
  // the blank line out.
  const std::string libraryFoyer =
      kLibrary.substr(kLibrary.find("[[room]]"),
                      kLibrary.find("\n[[room]]\nname = \"Cellar\"") - kLibrary.find("[[room]]"));
  // Everything before the first room, ending with the blank line after north.
  const std::string libraryHead = kLibrary.substr(0, kLibrary.find("[[room]]"));
  const std::string cellar = "[[room]]\nname = \"Cellar\"  # no photos yet\n";
  // Loft runs from its header to the end of the text, and millWheel from the first room header up
  // to Loft; both keep their CRLF ends.
  const std::string millLoft = kMill.substr(kMill.find("[[room]]\r\nname = \"Loft\""));
  const std::string millWheel =
      kMill.substr(kMill.find("[[room]]"), kMill.size() - millLoft.size() - kMill.find("[[room]]"));
  // The Кухня inline table from its '{' to its '}' without the comma: the search finds "] },\n"
  // closing that room's point array, and 3 more bytes take "] }" but not ','.
  const std::size_t kitchenAt = kInline.find("{ name = \"Кухня\"");
  const std::string kitchen = kInline.substr(kitchenAt, kInline.find("] },\n") + 3 - kitchenAt);
  // Edits apply in order, each seeing the text the earlier ones left: after move-room puts 書斎 at
  // 0, rename-room 0 renames 書斎, not Кухня. The expected text swaps the two tables through the "@"
  // placeholder.
  const Case cases[] = {
      {"add after the last room",
       kLibrary,
       {addRoom("Reading Room")},
       kLibrary + "\n[[room]]\nname = \"Reading Room\"\n",
       0},
      {"add with a first point, in CRLF",
       kMill,
       {addRoom("Race", "race.jpg", "race")},
       kMill + "[[room]]\r\nname = \"Race\"\r\n  [[room.point]]\r\n  id = \"race\"\r\n  photo = "
               "\"race.jpg\"\r\n  at = [0, 0]\r\n",
       0},
      {"add to an inline array",
       kInline,
       {addRoom("Сад")},
       replaced(kInline, "  { name = \"書斎\" },\n",
                "  { name = \"書斎\" },\n  { name = \"Сад\" },\n"),
       0},
      {"remove with the blank line before it",
       kLibrary,
       {roomEdit("remove-room", 0)},
       libraryHead + cellar,
       18},
      {"remove the last, at the end",
       kMill,
       {roomEdit("remove-room", 1)},
       kMill.substr(0, kMill.size() - millLoft.size()),
       8},
      {"remove from an inline array",
       kInline,
       {roomEdit("remove-room", 0)},
       replaced(kInline,
                kInline.substr(
                    kInline.find("  { name = \"Кухня\""),
                    kInline.find("  { name = \"書斎\"") - kInline.find("  { name = \"Кухня\"")),
                ""),
       1},
      {"move down: the blank line between stays",
       kLibrary,
       {roomEdit("move-room", 0, 1)},
       libraryHead + cellar + "\n" + libraryFoyer,
       19},
      {"move up, in CRLF",
       kMill,
       {roomEdit("move-room", 1, 0)},
       kMill.substr(0, kMill.find("[[room]]")) + millLoft + millWheel,
       32},
      {"move an inline room, and rename it",
       kInline,
       {roomEdit("move-room", 1, 0), words("rename-room", 0, "Кабинет")},
       replaced(replaced(replaced(kInline, kitchen, "@"), "{ name = \"書斎\" }", kitchen), "@",
                "{ name = \"Кабинет\" }"),
       2},
      {"to the same place", kLibrary, {roomEdit("move-room", 1, 1)}, kLibrary, 0},
      {"the first, at the end of a text without a line end",
       kBare,
       {addRoom("A", "a.jpg"), addRoom("B")},
       kBare + "\n\n[[room]]\nname = \"A\"\n  [[room.point]]\n  photo = \"a.jpg\"\n  at = [0, "
               "0]\n\n[[room]]\nname = \"B\"",
       1},
  };
  for (const Case& c : cases) expectCase(c);
}

TEST(DescriptionEdit, RefusalsNameTheEditAndWhy) {
  // An op the editor does not know; its refusal lists every op it takes.
  DescriptionEdit fly;
  fly.op = "fly";
  // The length 5 keeps the NUL byte; the literal alone would end the string at it.
  DescriptionEdit bad = words("rename-room", 0, std::string("Hall\0", 5));
  // Ten rooms, the most the menu shows, so one more add-room is refused.
  std::string tenRooms = "title = \"T\"\n";
  for (int i = 0; i < 10; ++i) tenRooms += "[[room]]\nname = \"R" + std::to_string(i) + "\"\n";
  const struct {
    const std::string& text;
    std::vector<DescriptionEdit> edits;
    std::string message;
  } cases[] = {
      {kLibrary,
       {fly},
       "edit 0 ('fly'): no such edit; the edits are move heading horizon turn north view "
       "floor-plan "
       "title subtitle link unlink add-point remove-point add-room remove-room rename-room "
       "move-room "
       "restore"},
      {kLibrary,
       {pointNumber("heading", 2, 0, 1)},
       "edit 0 (heading): room 2 is out of range: the description has 2 rooms (0 to 1)"},
      {kLibrary,
       {pointNumber("heading", -1, 0, 1)},
       "edit 0 (heading): room -1 is out of range: the description has 2 rooms (0 to 1)"},
      {kLibrary,
       {pointNumber("horizon", 0, 3, 0.5)},
       "edit 0 (horizon): point 3 is out of range: room 0 has 3 points (0 to 2)"},
      {kLibrary,
       {moveTo(1, 0, 1, 1)},
       "edit 0 (move): point 0 is out of range: room 1 has no points"},
      {kLibrary,
       {north(0, 1), pointNumber("heading", 0, 0, NAN)},
       "edit 1 (heading): 'heading' must be a finite number"},
      {kLibrary, {north(-1, INFINITY)}, "edit 0 (north): 'north' must be a finite number"},
      {kLibrary, {moveTo(0, 0, 1, -INFINITY)}, "edit 0 (move): 'at' must be two finite numbers"},
      {kLibrary,
       {moveTo(0, 0, 1e6, -1000001)},
       "edit 0 (move): 'at' is too far out: at most 1000000 plan units from 0"},
      {kLibrary,
       {pointNumber("horizon", 0, 0, 1.5)},
       "edit 0 (horizon): 'horizon' must be between 0 (top) and 1 (bottom)"},
      {kLibrary,
       {pointNumber("turn", 0, 0, 0)},
       "edit 0 (turn): 'turn' is the photo's angle across, more than 0 and at most 360 degrees"},
      {kLibrary,
       {link("link", 0, 1, 1)},
       "edit 0 (link): a link joins two points, and point 1 would be joined to itself"},
      {kLibrary, {link("link", 0, 1, 0)}, "edit 0 (link): points 1 and 0 are linked already"},
      {kMill, {link("link", 0, 1, 0)}, "edit 0 (link): points 1 and 0 are linked already"},
      {kLibrary,
       {link("link", 0, 0, 3)},
       "edit 0 (link): point 3 is out of range: room 0 has 3 points (0 to 2)"},
      {kLibrary,
       {link("unlink", 0, 0, 2)},
       "edit 0 (unlink): no link joins points 0 and 2 in room 0"},
      {kLibrary, {addPoint(0, "", 0, 0)}, "edit 0 (add-point): the photo is empty"},
      {kMill,
       {addPoint(0, "x.jpg", 9, 9, "race")},
       "edit 0 (add-point): id 'race' is point 1's already"},
      {kLibrary, {addRoom("")}, "edit 0 (add-room): the name is empty"},
      {tenRooms, {addRoom("Eleventh")}, "edit 0 (add-room): the menu shows at most 10 rooms"},
      {kLibrary,
       {words("title", -1, "caf\xe9")},
       "edit 0 (title): the title 'caf\\xe9' is not UTF-8 text"},
      {kLibrary, {bad}, "edit 0 (rename-room): the name holds a NUL byte"},
      {kLibrary,
       {roomEdit("move-room", 0, 2)},
       "edit 0 (move-room): 'to' 2 is out of range: the description has 2 rooms (0 to 1)"},
      {"title = \"T\"\nroom = 3\n",
       {north(0, 1)},
       "edit 0 (north): the description's 'room' is not an array of tables ([[room]])"},
      {"title = \"T\"\n[[room]]\nname = \"A\"\npoint = \"p.jpg\"\n",
       {removePoint(0, 0)},
       "edit 0 (remove-point): room 0's 'point' is not an array of tables ([[room.point]])"},
      {"title = \"T\"\n[[room]]\nname = \"A\"\nlinks = 5\n",
       {link("unlink", 0, 0, 1)},
       "edit 0 (unlink): point 0 is out of range: room 0 has no points"},
      {"title = \"T\"\ntitle = \"U\"\n",
       {north(-1, 1)},
       "the description cannot be edited: line 2, column 9: Error while parsing key-value pair: "
       "cannot redefine existing string 'title'"},
      {std::string("title = \"a\0b\"\n", 14),
       {north(-1, 1)},
       "the description cannot be edited: line 1, column 11: a NUL byte, which no description "
       "may hold"},
      {kLibrary, std::vector<DescriptionEdit>(1001, north(-1, 1)),
       "1001 edits at once, more than the 1000 taken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // out starts as a marker, so each refusal can be shown to leave it unwritten.
    std::string out = "untouched", error;
    EXPECT_FALSE(applyEdits(c.text, c.edits, out, error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(out, "untouched");
  }
}

// A refused edit leaves nothing of the ones before it: the caller's text is all it has.
TEST(DescriptionEdit, AllOrNone) {
  // Edit 1 already sees the room that edit 0 added, with its 1 point, yet after edit 1's refusal
  // out keeps its marker and nothing of edit 0 is returned.
  std::string out = "untouched", error;
  EXPECT_FALSE(applyEdits(
      kMill, {addRoom("Race", "race.jpg"), link("link", 2, 0, 1), words("title", -1, "Mill")}, out,
      error));
  EXPECT_EQ(error, "edit 1 (link): point 1 is out of range: room 2 has 1 point (0)");
  EXPECT_EQ(out, "untouched");
  // No edits at all: the text as it was, however it is written.
  EXPECT_TRUE(applyEdits(kInline, {}, out, error));
  // An empty list gives the text back byte for byte, even kInline with no line end at its end.
  EXPECT_EQ(out, kInline);
}

// A large room written on long lines with letters of more than one byte, so that each
// source position's byte is found within a long line many times over: the edits must stay
// about as cheap as reading the text (a quadratic walk along the line would not finish
// within the test's time).
TEST(DescriptionEdit, LongLinesOfManyPointsAndLinks) {
  // 40000 points on one line and 39999 links on another; links alternate between ids (even i) and
  // numbers (odd i), and each id holds 'ü', two bytes in UTF-8.
  constexpr int kPoints = 40000;
  std::string text = "title = \"Größe\"\n[[room]]\nname = \"Saal\"\nlinks = [";
  for (int i = 0; i + 1 < kPoints; ++i)
    text += i % 2 ? "[" + std::to_string(i) + ", " + std::to_string(i + 1) + "], "
                  : "[\"ü" + std::to_string(i) + "\", \"ü" + std::to_string(i + 1) + "\"], ";
  text += "]\npoint = [";
  for (int i = 0; i < kPoints; ++i)
    text += "{ id = \"ü" + std::to_string(i) + "\", photo = \"ö.jpg\", at = [" + std::to_string(i) +
            ", 0] }, ";
  text += "]\n";
  std::string out, error;
  // In order: point 1 goes, then the link between the renumbered points 2 and 3, then a point
  // 'neu' is added as number 39999, then linked to point 0. Each edit counts points after the ones
  // before it.
  ASSERT_TRUE(applyEdits(text,
                         {removePoint(0, 1), link("unlink", 0, 2, 3),
                          addPoint(0, "neu.jpg", -1, -1), link("link", 0, kPoints - 1, 0)},
                         out, error))
      << error;
  // Point 1's links went ("ü0"-"ü1" by id, 1-2 by number), the later numbers are one less,
  // the ids stand as they were, and the link 2-3 (once 3-4) went too.
  EXPECT_EQ(out.substr(0, out.find("[4, 5]") + 6),
            "title = \"Größe\"\n[[room]]\nname = \"Saal\"\nlinks = [[\"ü2\", \"ü3\"], [\"ü4\", "
            "\"ü5\"], [4, 5]");
  // Old [7, 8], one less after the removal, between links by id left as they were.
  EXPECT_NE(out.find("[\"ü6\", \"ü7\"], [6, 7], [\"ü8\", \"ü9\"]"), std::string::npos);
  // The new point follows the last old one, and the line's trailing ", " before "]" is kept.
  EXPECT_NE(
      out.find("{ id = \"ü" + std::to_string(kPoints - 1) +
               "\", photo = \"ö.jpg\", at = [39999, 0] }, { id = \"neu\", photo = \"neu.jpg\", "
               "at = [-1, -1] }, ]\n"),
      std::string::npos);
  // The new link is written by id, before the links line's trailing ", ]".
  EXPECT_NE(out.find(", [\"neu\", \"ü0\"], ]\npoint"), std::string::npos);
}

}  // namespace

// Every op, made and then undone by the restore edit undoOf gives, leaves the text byte for
// byte as it was: on descriptions with comments, CRLF, arrays over several lines, inline
// tables and no line end at the end. A redo (the undo's own undo) makes the edit again.
TEST(DescriptionEdit, EveryEditUndoneGivesTheBytesBack) {
  DescriptionEdit roomNorth = north(1, 45), topNorth = north(-1, 30);
  const struct {
    const char* name;
    const std::string& text;
    std::vector<DescriptionEdit> edits;
  } rows[] = {
      {"move", kLibrary, {moveTo(0, 2, 7, 8)}},
      {"heading written over", kLibrary, {pointNumber("heading", 0, 0, 45)}},
      {"heading not written before", kMill, {pointNumber("heading", 0, 0, 45)}},
      {"turn written over", kMill, {pointNumber("turn", 0, 1, 69.4)}},
      {"turn not written before", kLibrary, {pointNumber("turn", 0, 1, 90)}},
      {"horizon", kInline, {pointNumber("horizon", 0, 1, 0.4)}},
      {"a room's north", kLibrary, {roomNorth}},
      {"a room's view, not written before", kMill, {words("view", 1, "sphere")}},
      {"the description's view", kInline, {words("view", -1, "sphere")}},
      {"a floor plan placed", kMill, {floorPlan(0, "plans/mill.png", -2, -1.5, 12)}},
      {"the description's north", kMill, {topNorth}},
      {"title", kMill, {words("title", -1, "Old Mill")}},
      {"subtitle not written before", kBare, {words("subtitle", -1, "Ground floor")}},
      {"link", kLibrary, {link("link", 0, 0, 2)}},
      {"link in a multi-line array", kMill, {link("link", 0, 0, 2)}},
      {"unlink", kMill, {link("unlink", 0, 0, 1)}},
      {"add-point", kMill, {addPoint(1, "l3.jpg", 4, 0)}},
      {"add-point to a room without points", kLibrary, {addPoint(1, "c.jpg", 1, 1)}},
      {"remove-point with its comment and links", kMill, {removePoint(0, 1)}},
      {"remove-point in the middle", kLibrary, {removePoint(0, 1)}},
      {"remove an inline point", kInline, {removePoint(0, 0)}},
      {"add-room", kMill, {addRoom("Attic", "a.jpg")}},
      {"add-room at an end with no line end", kNoTop, {addRoom("B")}},
      {"remove-room", kMill, {roomEdit("remove-room", 0)}},
      {"remove the last room", kLibrary, {roomEdit("remove-room", 1)}},
      {"rename-room", kInline, {words("rename-room", 1, "Study")}},
      {"move-room", kMill, {roomEdit("move-room", 1, 0)}},
      {"several at once",
       kLibrary,
       {moveTo(0, 0, 1, 1), link("unlink", 0, 1, 2), removePoint(0, 2)}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string edited, undone, redone, error;
    ASSERT_TRUE(applyEdits(row.text, row.edits, edited, error)) << error;
    // The edit must change the text, or the undo would be checked on nothing.
    ASSERT_NE(edited, row.text);
    // undoOf compares the text before and after and gives a single restore edit; applied to the
    // edited text it must give back the original bytes.
    const DescriptionEdit undo = tourkit::undoOf(row.text, edited);
    ASSERT_TRUE(applyEdits(edited, {undo}, undone, error)) << error;
    EXPECT_EQ(undone, row.text);
    // The undo of the undo, taken from edited and undone, acts as the redo: it must rebuild edited
    // exactly.
    ASSERT_TRUE(applyEdits(undone, {tourkit::undoOf(edited, undone)}, redone, error)) << error;
    EXPECT_EQ(redone, edited);
  }
}

// A room's view written as the reader takes it, beside the room's other keys; a view that is
// neither refused.
TEST(DescriptionEdit, AViewIsWrittenOnTheRoomOrTheDescription) {
  std::string out, error;
  // A room's view goes after the room's last key line, here its links.
  ASSERT_TRUE(applyEdits(kLibrary, {words("view", 0, "sphere")}, out, error)) << error;
  EXPECT_EQ(out, replaced(kLibrary, "links = [[0, 1], [1, 2]]\n",
                          "links = [[0, 1], [1, 2]]\nview = \"sphere\"\n"));
  // A second view on the same room writes over the first value rather than adding a key.
  ASSERT_TRUE(applyEdits(out, {words("view", 0, "band")}, out, error)) << error;
  EXPECT_NE(out.find("view = \"band\"\n"), std::string::npos);
  // The description's own view follows its last top-level key, with the file's CRLF.
  ASSERT_TRUE(applyEdits(kMill, {words("view", -1, "sphere")}, out, error)) << error;
  EXPECT_EQ(out, replaced(kMill, "title = 'Mill'\r\n", "title = 'Mill'\r\nview = \"sphere\"\r\n"));
  EXPECT_FALSE(applyEdits(kMill, {words("view", 0, "dome")}, out, error));
  EXPECT_NE(error.find("'view' is \"band\" or \"sphere\", not 'dome'"), std::string::npos) << error;
}

// A floor plan's picture and place written beside the room's keys, its place again where it
// stands; one placed before it has a picture is refused.
TEST(DescriptionEdit, AFloorPlanIsPlacedOnItsRoom) {
  std::string out, error;
  // The picture, its place and its width go as three keys after the room's last key line, the
  // place as a pair.
  ASSERT_TRUE(applyEdits(kLibrary, {floorPlan(1, "plans/cellar.png", -2, -1.5, 12)}, out, error))
      << error;
  EXPECT_EQ(out, replaced(kLibrary, "name = \"Cellar\"  # no photos yet\n",
                          "name = \"Cellar\"  # no photos yet\nfloor-plan = \"plans/cellar.png\"\n"
                          "floor-plan-at = [-2, -1.5]\nfloor-plan-width = 12\n"));
  // An empty picture keeps the plan's picture and rewrites only its place and width.
  ASSERT_TRUE(applyEdits(out, {floorPlan(1, "", 0.5, 0, 9.5)}, out, error)) << error;
  EXPECT_NE(out.find("floor-plan = \"plans/cellar.png\"\nfloor-plan-at = [0.5, 0]\n"
                     "floor-plan-width = 9.5\n"),
            std::string::npos)
      << out;
  EXPECT_FALSE(applyEdits(kLibrary, {floorPlan(0, "", 0, 0, 5)}, out, error));
  EXPECT_NE(error.find("has no floor plan yet"), std::string::npos) << error;
  // A width of 0 is refused too.
  EXPECT_FALSE(applyEdits(kLibrary, {floorPlan(0, "p.png", 0, 0, 0)}, out, error));
}

// An undo still finds its lines after a change elsewhere in the file, and refuses when its
// own lines have changed since.
TEST(DescriptionEdit, AnUndoFollowsItsLinesOrRefuses) {
  std::string edited, undone, error;
  ASSERT_TRUE(applyEdits(kLibrary, {removePoint(0, 1)}, edited, error)) << error;
  const DescriptionEdit undo = tourkit::undoOf(kLibrary, edited);
  // The lengthened comment line lies above the removed point, so the undo, taken before it
  // changed, must find its lines after the bytes behind them have shifted.
  const std::string longer = replaced(edited, "# Larkspur Library", "# The Larkspur Library");
  ASSERT_TRUE(applyEdits(longer, {undo}, undone, error)) << error;
  EXPECT_EQ(undone, replaced(kLibrary, "# Larkspur Library", "# The Larkspur Library"));

  std::string moved;
  ASSERT_TRUE(applyEdits(kLibrary, {moveTo(0, 0, 1, 1)}, moved, error)) << error;
  // The undo's own line is changed after the move, so the restore must refuse instead of writing
  // over it.
  const std::string changed = replaced(moved, "at = [1, 1]", "at = [2, 2]");
  EXPECT_FALSE(applyEdits(changed, {tourkit::undoOf(kLibrary, moved)}, undone, error));
  EXPECT_NE(error.find("changed since"), std::string::npos) << error;
}

// A photo that init left as a comment, taken in: its id and turn come from init's lines, and
// the block goes; a photo with no block gets an id from its name.
TEST(DescriptionEdit, APhotoTakenInFromInitsCommentKeepsItsIdAndTurn) {
  // The commented block for n.jpg holds an init note line and the commented keys id, photo, at and
  // turn.
  const std::string text = crlf(R"(title = "T"

[[room]]
name = "Hall"
links = [["a", "b"]]
  # a.jpg: 4000 by 2000: a full sphere
  [[room.point]]
  id = "a"
  photo = "a.jpg"
  at = [0, 0]
  # n.jpg: 4000 by 3000: narrower than 2:1, so not a full turn; its EXIF gives turn = 69.4
  # [[room.point]]
  # id = "narrow"
  # photo = "n.jpg"
  # at = [2, 0]
  # turn = 69.4
  [[room.point]]
  id = "b"
  photo = "b.jpg"
  at = [4, 0]
)");
  std::string out, error;
  // Taking n.jpg in keeps the block's id and turn but uses the edit's place [6, 1], drops the
  // whole block with its note, and puts the new point after the last one; the a.jpg note stays.
  ASSERT_TRUE(applyEdits(text, {addPoint(0, "n.jpg", 6, 1)}, out, error)) << error;
  EXPECT_EQ(out, crlf(R"(title = "T"

[[room]]
name = "Hall"
links = [["a", "b"]]
  # a.jpg: 4000 by 2000: a full sphere
  [[room.point]]
  id = "a"
  photo = "a.jpg"
  at = [0, 0]
  [[room.point]]
  id = "b"
  photo = "b.jpg"
  at = [4, 0]
  [[room.point]]
  id = "narrow"
  photo = "n.jpg"
  at = [6, 1]
  turn = 69.4
)"));
  // From the original text again: B.jpg has no block, so its id comes from its name lowered to
  // "b", which point b already holds, giving "b-2".
  ASSERT_TRUE(applyEdits(text, {addPoint(0, "photos/B.jpg", 6, 1)}, out, error)) << error;
  EXPECT_NE(out.find("id = \"b-2\"\r\n  photo = \"photos/B.jpg\""), std::string::npos) << out;
}

// A link is written by id, and a point without one is given one from its photo's name.
TEST(DescriptionEdit, LinksAreWrittenByIdAndGiveIdsToThePointsTheyJoin) {
  std::string out, error;
  // Points 0 and 2 had no ids, so the link gives them ids from their photos' names, while the
  // numeric links stay numbers.
  ASSERT_TRUE(applyEdits(kLibrary, {link("link", 0, 0, 2)}, out, error)) << error;
  EXPECT_NE(out.find("[[0, 1], [1, 2], [\"foyer-1\", \"foyer-3\"]]"), std::string::npos) << out;
  // Once a commented point is taken in before point 2, the link still joins the same points.
  std::string uncommented = replaced(out, "  [[room.point]]\n  id = \"foyer-3\"",
                                     "  [[room.point]]\n  photo = \"x.jpg\"\n  at = [9, 9]\n\n"
                                     "  [[room.point]]\n  id = \"foyer-3\"");
  EXPECT_NE(uncommented.find("[\"foyer-1\", \"foyer-3\"]"), std::string::npos);
}
