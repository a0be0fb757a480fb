// Writing edits into a description's text. toml++ says where each value's bytes are (its
// source regions); only those bytes change, or new lines go beside them in their neighbours'
// style. The tree the edit means is made with toml++ too, from the parsed tree, and the new
// text must parse back to it before it is kept.
#include "tourkit/description/description_edit.h"

#include <glib.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "tour/text.h"
#include "tourkit/description/description.h"
#include "tourkit/description/toml_text.h"

namespace tourkit {

namespace {

// Each edit parses the whole text again, so a call's work is the edits times the text.
constexpr std::size_t kMostEdits = 1000;
constexpr double kFarthest = 1e6;  // plan units from 0, as far as the reader takes 'at'

// A description's text and its parse, with what it takes to find the byte of a source
// position: toml++ counts columns in code points, from 1, after a byte-order mark.
struct Document {
  std::string text;
  toml::table root;
  std::vector<std::size_t> lineStarts;  // the byte each line starts at
  std::vector<bool> asciiLine;          // whether a line's columns are its bytes
  // The bytes of a line's code points, made when one of its columns is first asked for.
  mutable std::unordered_map<std::size_t, std::vector<std::size_t>> codePoints;
  std::size_t bom = 0;
  std::string lineEnd = "\n";  // the file's own: that of its first line
};

struct Range {
  std::size_t begin = 0, end = 0;
};

struct Splice {
  std::size_t begin, end;
  std::string with;
};

// What one edit does to the text, or why it cannot be made.
struct Change {
  std::vector<Splice> splices;
  std::string why;

  void replace(Range r, std::string with) { splices.push_back({r.begin, r.end, std::move(with)}); }
  void insert(std::size_t at, std::string with) { splices.push_back({at, at, std::move(with)}); }
  bool refuse(std::string message) {
    why = std::move(message);
    return false;
  }
};

void indexLines(Document& doc) {
  const std::string& t = doc.text;
  doc.bom = t.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  doc.lineStarts.assign(1, 0);
  doc.asciiLine.clear();
  doc.codePoints.clear();
  bool ascii = doc.bom == 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (static_cast<unsigned char>(t[i]) >= 0x80) ascii = false;
    if (t[i] == '\n') {
      doc.asciiLine.push_back(ascii);
      doc.lineStarts.push_back(i + 1);
      ascii = true;
    }
  }
  doc.asciiLine.push_back(ascii);
  const std::size_t first = t.find('\n');
  doc.lineEnd = first != std::string::npos && first > 0 && t[first - 1] == '\r' ? "\r\n" : "\n";
}

std::size_t offsetOf(const Document& doc, const toml::source_position& p) {
  const std::size_t line = std::clamp<std::size_t>(p.line, 1, doc.lineStarts.size()) - 1;
  const std::size_t start = doc.lineStarts[line] + (line == 0 ? doc.bom : 0);
  const std::size_t end =
      line + 1 < doc.lineStarts.size() ? doc.lineStarts[line + 1] : doc.text.size();
  const std::size_t column = p.column > 0 ? p.column - 1 : 0;
  if (doc.asciiLine[line]) return std::min(start + column, end);
  std::vector<std::size_t>& points = doc.codePoints[line];
  if (points.empty()) {
    for (std::size_t i = start; i < end; ++i)
      if ((static_cast<unsigned char>(doc.text[i]) & 0xC0) != 0x80) points.push_back(i);
    points.push_back(end);
  }
  return column < points.size() ? points[column] : end;
}

Range rangeOf(const Document& doc, const toml::source_region& region) {
  const std::size_t begin = offsetOf(doc, region.begin);
  return {begin, std::max(begin, offsetOf(doc, region.end))};
}

Range rangeOf(const Document& doc, const toml::node& node) { return rangeOf(doc, node.source()); }

std::size_t lineIndex(const Document& doc, std::size_t offset) {
  return static_cast<std::size_t>(
             std::upper_bound(doc.lineStarts.begin(), doc.lineStarts.end(), offset) -
             doc.lineStarts.begin()) -
         1;
}

std::size_t lineStart(const Document& doc, std::size_t offset) {
  return doc.lineStarts[lineIndex(doc, offset)];
}

// Where a line goes after text that ends at end: the start of the next line, or the end of
// the text on the last.
std::size_t lineAfter(const Document& doc, std::size_t end) {
  const std::size_t line = lineIndex(doc, end > 0 ? end - 1 : 0);
  return line + 1 < doc.lineStarts.size() ? doc.lineStarts[line + 1] : doc.text.size();
}

bool space(char c) { return c == ' ' || c == '\t'; }

// The spaces and tabs that open the line holding offset.
std::string indentAt(const Document& doc, std::size_t offset) {
  const std::size_t start = lineStart(doc, offset);
  std::size_t end = start;
  while (end < doc.text.size() && space(doc.text[end])) ++end;
  return doc.text.substr(start, end - start);
}

// Whether only spaces stand before offset on its line (looked for from offset back, so that
// asking along one long line costs no more than its spaces).
bool startsLine(const Document& doc, std::size_t offset) {
  const std::size_t start = lineStart(doc, offset);
  std::size_t i = offset;
  while (i > start && space(doc.text[i - 1])) --i;
  return i == start;
}

// Whether the line starting at start holds nothing but spaces (a line at the end of the text
// is not blank: there is none).
bool blankLine(const Document& doc, std::size_t start) {
  const std::string& t = doc.text;
  if (start >= t.size()) return false;
  std::size_t i = start;
  while (i < t.size() && (space(t[i]) || t[i] == '\r')) ++i;
  return i == t.size() || t[i] == '\n';
}

// Whether only a comma, spaces and a comment follow offset on its line.
bool restIsBlank(const Document& doc, std::size_t offset) {
  const std::string& t = doc.text;
  std::size_t i = offset;
  while (i < t.size() && space(t[i])) ++i;
  if (i < t.size() && t[i] == ',') ++i;
  while (i < t.size() && space(t[i])) ++i;
  if (i < t.size() && t[i] == '#') return true;
  if (i < t.size() && t[i] == '\r') ++i;
  return i == t.size() || t[i] == '\n';
}

bool commaAfter(const Document& doc, std::size_t offset) {
  std::size_t i = offset;
  while (i < doc.text.size() && space(doc.text[i])) ++i;
  return i < doc.text.size() && doc.text[i] == ',';
}

std::string textOf(const Document& doc, Range r) {
  return doc.text.substr(r.begin, r.end - r.begin);
}

// Lines put in at offset, a line's start or the end of the text, each ended as the file ends
// its lines. At the end of a text whose last line has no line end, they go after one and the
// last of them goes without, as the text did.
void insertLines(Change& c, const Document& doc, std::size_t at,
                 const std::vector<std::string>& lines) {
  std::string block;
  for (const std::string& line : lines) block += line + doc.lineEnd;
  const std::string& t = doc.text;
  if (at == t.size() && !t.empty() && t.back() != '\n')
    block = doc.lineEnd + block.substr(0, block.size() - doc.lineEnd.size());
  c.insert(at, block);
}

// Removes whole lines, from begin (a line's start) to end (the next line's start, or the end
// of the text). The blank lines before them go too when a blank line or the end follows, so
// that the blank line that set them apart does not double.
void removeLines(Change& c, const Document& doc, std::size_t begin, std::size_t end) {
  const std::string& t = doc.text;
  if (end >= t.size() || blankLine(doc, end)) {
    while (begin > 0) {
      const std::size_t previous = lineStart(doc, begin - 1);
      if (!blankLine(doc, previous)) break;
      begin = previous;
    }
  }
  if (end >= t.size() && !t.empty() && t.back() != '\n' && begin > 0) {
    --begin;  // the line end before them: the text still ends without one
    if (begin > 0 && t[begin - 1] == '\r') --begin;
  }
  c.replace({begin, end}, "");
}

bool headerTable(const toml::node& node) {
  const toml::table* table = node.as_table();
  return table && !table->is_inline();
}

// An array of tables each with a [[header]] of its own, rather than written in one value.
bool headerArray(const toml::array& array) { return !array.empty() && headerTable(*array.get(0)); }

bool ownLines(const toml::node& node) {
  const toml::array* array = node.as_array();
  return headerTable(node) || (array && headerArray(*array));
}

// The end of the last byte that belongs to node: its header or value, or any within it.
std::size_t subtreeEnd(const Document& doc, const toml::node& node) {
  std::size_t end = rangeOf(doc, node).end;
  if (const toml::table* table = node.as_table()) {
    for (auto&& [key, value] : *table) end = std::max(end, subtreeEnd(doc, value));
  } else if (const toml::array* array = node.as_array()) {
    for (const toml::node& value : *array) end = std::max(end, subtreeEnd(doc, value));
  }
  return end;
}

// The whole lines of a table with a [[header]]: its header's to its last value's.
Range tableLines(const Document& doc, const toml::table& table) {
  return {lineStart(doc, rangeOf(doc, table).begin), lineAfter(doc, subtreeEnd(doc, table))};
}

// A [[...]] header as written ("[[room.point]]", "[[ room ]]"), or fallback.
std::string headerText(const Document& doc, const toml::table& table, const char* fallback) {
  const Range r = rangeOf(doc, table);
  const std::string& t = doc.text;
  if (r.begin < r.end && r.end <= t.size() && t[r.begin] == '[' && t[r.end - 1] == ']' &&
      lineIndex(doc, r.begin) == lineIndex(doc, r.end - 1))
    return textOf(doc, r);
  return fallback;
}

// Whether the line before the one holding offset is blank.
bool blankBefore(const Document& doc, std::size_t offset) {
  const std::size_t start = lineStart(doc, offset);
  return start > 0 && blankLine(doc, lineStart(doc, start - 1));
}

// The value of table's last key-value line in the text, leaving out tables and arrays of
// tables with [[headers]] of their own, and its key; null when it has none.
const toml::node* lastEntry(const Document& doc, const toml::table& table, const toml::key*& key) {
  const toml::node* last = nullptr;
  std::size_t end = 0;
  for (auto&& [k, v] : table) {
    if (ownLines(v)) continue;
    const std::size_t e = subtreeEnd(doc, v);
    if (!last || e > end) {
      last = &v;
      key = &k;
      end = e;
    }
  }
  return last;
}

// " = ", or "=" where the neighbour is written so.
std::string separatorOf(const Document& doc, const toml::key& key, const toml::node& value) {
  const std::size_t from = rangeOf(doc, key.source()).end, to = rangeOf(doc, value).begin;
  return from < to && doc.text.compare(from, to - from, "=") == 0 ? "=" : " = ";
}

// Writes key = value into table, which has no such key: after its last key-value line, in
// that line's indentation (in an inline table, after its last value).
void insertKey(Change& c, const Document& doc, const toml::table& table, const std::string& key,
               const std::string& value) {
  if (table.is_inline()) {
    if (table.empty()) {
      c.replace(rangeOf(doc, table), "{ " + key + " = " + value + " }");
      return;
    }
    std::size_t last = 0;
    for (auto&& [k, v] : table) last = std::max(last, subtreeEnd(doc, v));
    c.insert(last, ", " + key + " = " + value);
    return;
  }
  const toml::key* lastKey = nullptr;
  if (const toml::node* last = lastEntry(doc, table, lastKey)) {
    const std::size_t keyAt = rangeOf(doc, lastKey->source()).begin;
    insertLines(c, doc, lineAfter(doc, subtreeEnd(doc, *last)),
                {indentAt(doc, keyAt) + key + separatorOf(doc, *lastKey, *last) + value});
  } else if (&table == &doc.root) {
    insertLines(c, doc, doc.bom, {key + " = " + value});
  } else {
    const Range header = rangeOf(doc, table);
    insertLines(c, doc, lineAfter(doc, header.end),
                {indentAt(doc, header.begin) + key + " = " + value});
  }
}

// The value of key in table written anew, or the key added.
void setKey(Change& c, const Document& doc, const toml::table& table, const std::string& key,
            const std::string& value) {
  if (const toml::node* node = table.get(key))
    c.replace(rangeOf(doc, *node), value);
  else
    insertKey(c, doc, table, key, value);
}

// Appends an element to array in the style of its last one: on a line of its own in an
// array written an element a line, else after a separator like the one before it.
void appendElement(Change& c, const Document& doc, const toml::array& array,
                   const std::string& element) {
  const std::size_t n = array.size();
  if (n == 0) {
    c.replace(rangeOf(doc, array), "[" + element + "]");
    return;
  }
  const Range last = rangeOf(doc, *array.get(n - 1));
  const std::size_t before =
      n > 1 ? rangeOf(doc, *array.get(n - 2)).end : rangeOf(doc, array).begin + 1;
  const bool ownLine =
      lineIndex(doc, before) != lineIndex(doc, last.begin) && startsLine(doc, last.begin);
  const std::string indent = indentAt(doc, last.begin);
  if (ownLine && restIsBlank(doc, last.end)) {
    const bool comma = commaAfter(doc, last.end);
    if (!comma) c.insert(last.end, ",");
    insertLines(c, doc, lineAfter(doc, last.end), {indent + element + (comma ? "," : "")});
    return;
  }
  std::string separator = ", ";
  if (ownLine) {
    separator = "," + doc.lineEnd + indent;
  } else if (n > 1 && before <= last.begin) {
    const std::string between = textOf(doc, {before, last.begin});
    if (between.find_first_not_of(", \t") == std::string::npos &&
        std::count(between.begin(), between.end(), ',') == 1)
      separator = between;
  }
  c.insert(last.end, separator + element);
}

// Removes the elements of array that gone flags, each with a separator: whole lines where
// they have lines of their own, else the separator after them (before them, at the end).
void removeElements(Change& c, const Document& doc, const toml::array& array,
                    const std::vector<bool>& gone) {
  const std::size_t n = array.size();
  if (std::all_of(gone.begin(), gone.end(), [](bool g) { return g; })) {
    c.replace(rangeOf(doc, array), "[]");
    return;
  }
  for (std::size_t i = 0; i < n;) {
    if (!gone[i]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j + 1 < n && gone[j + 1]) ++j;
    const Range first = rangeOf(doc, *array.get(i)), last = rangeOf(doc, *array.get(j));
    if (startsLine(doc, first.begin) && restIsBlank(doc, last.end))
      c.replace({lineStart(doc, first.begin), lineAfter(doc, last.end)}, "");
    else if (j + 1 < n)
      c.replace({first.begin, rangeOf(doc, *array.get(j + 1)).begin}, "");
    else
      c.replace({rangeOf(doc, *array.get(i - 1)).end, last.end}, "");
    i = j + 1;
  }
}

// A pair [a, b] written as like is (its brackets and spacing), or plainly.
std::string pairLike(const Document& doc, const toml::node* like, const std::string& a,
                     const std::string& b) {
  const toml::array* pair = like ? like->as_array() : nullptr;
  if (pair && pair->size() == 2) {
    const Range whole = rangeOf(doc, *like), first = rangeOf(doc, *pair->get(0)),
                second = rangeOf(doc, *pair->get(1));
    if (whole.begin <= first.begin && first.end <= second.begin && second.end <= whole.end &&
        textOf(doc, whole).find_first_of("#\r\n") == std::string::npos)
      return textOf(doc, {whole.begin, first.begin}) + a + textOf(doc, {first.end, second.begin}) +
             b + textOf(doc, {second.end, whole.end});
  }
  return "[" + a + ", " + b + "]";
}

// A number as written and as toml++ reads it back: an integer when written as one.
struct Number {
  std::string text;
  double value = 0;
  bool whole = false;
};

Number numberOf(double v) {
  Number n{tomlNumber(v), v, false};
  n.whole = n.text.find_first_of(".e") == std::string::npos;
  return n;
}

void assign(toml::table& table, const std::string& key, const Number& n) {
  if (n.whole)
    table.insert_or_assign(key, static_cast<std::int64_t>(n.value));
  else
    table.insert_or_assign(key, n.value);
}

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

std::string outOfRange(const std::string& what, const std::string& holder, std::size_t count,
                       const std::string& unit) {
  const std::string has = count == 0   ? "no " + unit + "s"
                          : count == 1 ? "1 " + unit + " (0)"
                                       : std::to_string(count) + " " + unit + "s (0 to " +
                                             std::to_string(count - 1) + ")";
  return what + " is out of range: " + holder + " has " + has;
}

bool textOk(Change& c, const std::string& s, const std::string& what) {
  if (s.find('\0') != std::string::npos) return c.refuse(what + " holds a NUL byte");
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr))
    return c.refuse(what + " " + ::quoted(s) + " is not UTF-8 text");
  return true;
}

bool placeOk(Change& c, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return c.refuse("'at' must be two finite numbers");
  if (std::fabs(x) > kFarthest || std::fabs(y) > kFarthest)
    return c.refuse("'at' is too far out: at most 1000000 plan units from 0");
  return true;
}

bool tablesOnly(const toml::array& array) {
  for (const toml::node& node : array)
    if (!node.is_table()) return false;
  return true;
}

std::size_t countOf(const toml::array* array) { return array ? array->size() : 0; }

// The description's rooms; null when it has none yet.
bool roomsOf(Change& c, Document& doc, toml::array*& rooms) {
  rooms = nullptr;
  toml::node* node = doc.root.get("room");
  if (!node) return true;
  rooms = node->as_array();
  if (!rooms || !tablesOnly(*rooms))
    return c.refuse("the description's 'room' is not an array of tables ([[room]])");
  return true;
}

bool roomAt(Change& c, Document& doc, int index, toml::table*& room) {
  toml::array* rooms = nullptr;
  if (!roomsOf(c, doc, rooms)) return false;
  const std::size_t count = countOf(rooms);
  if (index < 0 || static_cast<std::size_t>(index) >= count)
    return c.refuse(outOfRange("room " + std::to_string(index), "the description", count, "room"));
  room = rooms->get(static_cast<std::size_t>(index))->as_table();
  return true;
}

// Room r's points; null when it has none yet.
bool pointsOf(Change& c, toml::table& room, int r, toml::array*& points) {
  points = nullptr;
  toml::node* node = room.get("point");
  if (!node) return true;
  points = node->as_array();
  if (!points || !tablesOnly(*points))
    return c.refuse("room " + std::to_string(r) +
                    "'s 'point' is not an array of tables ([[room.point]])");
  return true;
}

bool pointIn(Change& c, const toml::array* points, int r, int index) {
  const std::size_t count = countOf(points);
  if (index < 0 || static_cast<std::size_t>(index) >= count)
    return c.refuse(
        outOfRange("point " + std::to_string(index), "room " + std::to_string(r), count, "point"));
  return true;
}

// The room and point an edit names.
bool pointAt(Change& c, Document& doc, const DescriptionEdit& e, toml::table*& point) {
  toml::table* room = nullptr;
  toml::array* points = nullptr;
  if (!roomAt(c, doc, e.room, room) || !pointsOf(c, *room, e.room, points) ||
      !pointIn(c, points, e.room, e.point))
    return false;
  point = points->get(static_cast<std::size_t>(e.point))->as_table();
  return true;
}

std::string pointId(const toml::array& points, std::size_t j) {
  const toml::node* id = points.get(j)->as_table()->get("id");
  return id && id->is_string() ? id->as_string()->get() : std::string();
}

// What names a point in a link: its number, and its id where it is the first point with it
// (the one the reader takes).
struct PointName {
  long long number;
  std::string id;
};

PointName nameOf(const toml::array& points, std::size_t point) {
  std::string id = pointId(points, point);
  for (std::size_t j = 0; j < point && !id.empty(); ++j)
    if (pointId(points, j) == id) id.clear();
  return {static_cast<long long>(point), id};
}

bool names(const toml::node& end, const PointName& point) {
  if (const toml::value<std::int64_t>* number = end.as_integer())
    return number->get() == point.number;
  const toml::value<std::string>* id = end.as_string();
  return id && !point.id.empty() && id->get() == point.id;
}

// Which links of a room join points a and b, either way round.
std::vector<bool> linksBetween(const toml::array& links, const toml::array& points, int a, int b) {
  const PointName na = nameOf(points, static_cast<std::size_t>(a)),
                  nb = nameOf(points, static_cast<std::size_t>(b));
  std::vector<bool> found(links.size(), false);
  for (std::size_t k = 0; k < links.size(); ++k) {
    const toml::array* pair = links.get(k)->as_array();
    if (!pair || pair->size() != 2) continue;
    const toml::node &e0 = *pair->get(0), &e1 = *pair->get(1);
    found[k] = (names(e0, na) && names(e1, nb)) || (names(e0, nb) && names(e1, na));
  }
  return found;
}

bool editMove(Change& c, Document& doc, const DescriptionEdit& e) {
  toml::table* point = nullptr;
  if (!placeOk(c, e.x, e.y) || !pointAt(c, doc, e, point)) return false;
  const Number x = numberOf(e.x), y = numberOf(e.y);
  const toml::node* at = point->get("at");
  const toml::array* written = at ? at->as_array() : nullptr;
  if (written && written->size() == 2) {
    c.replace(rangeOf(doc, *written->get(0)), x.text);
    c.replace(rangeOf(doc, *written->get(1)), y.text);
  } else {
    setKey(c, doc, *point, "at", "[" + x.text + ", " + y.text + "]");
  }
  point->insert_or_assign("at", pairOf(x, y));
  return true;
}

// heading, horizon and turn: a number of a point's.
bool editPointNumber(Change& c, Document& doc, const DescriptionEdit& e) {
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

bool editNorth(Change& c, Document& doc, const DescriptionEdit& e) {
  if (!std::isfinite(e.value)) return c.refuse("'north' must be a finite number");
  toml::table* table = &doc.root;
  if (e.room != -1 && !roomAt(c, doc, e.room, table)) return false;
  const Number n = numberOf(e.value);
  setKey(c, doc, *table, "north", n.text);
  assign(*table, "north", n);
  return true;
}

// title and subtitle.
bool editTitle(Change& c, Document& doc, const DescriptionEdit& e) {
  if (!textOk(c, e.text, "the " + e.op)) return false;
  setKey(c, doc, doc.root, e.op, tomlString(e.text));
  doc.root.insert_or_assign(e.op, e.text);
  return true;
}

// The room and its points a link edit names, with both ends among them and apart.
bool linkEnds(Change& c, Document& doc, const DescriptionEdit& e, toml::table*& room,
              toml::array*& points, toml::array*& links) {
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

bool editLink(Change& c, Document& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  toml::array *points = nullptr, *links = nullptr;
  if (!linkEnds(c, doc, e, room, points, links)) return false;
  const std::vector<bool> found =
      links ? linksBetween(*links, *points, e.a, e.b) : std::vector<bool>{};
  if (std::find(found.begin(), found.end(), true) != found.end())
    return c.refuse("points " + std::to_string(e.a) + " and " + std::to_string(e.b) +
                    " are linked already");
  // By id where both points have one and no link is written by number yet, as init writes.
  bool numbers = false;
  for (std::size_t k = 0; links && k < links->size(); ++k)
    if (const toml::array* pair = links->get(k)->as_array())
      for (const toml::node& end : *pair) numbers = numbers || end.is_integer();
  const std::string ids[2] = {pointId(*points, static_cast<std::size_t>(e.a)),
                              pointId(*points, static_cast<std::size_t>(e.b))};
  const bool byId = !ids[0].empty() && !ids[1].empty() && !numbers;
  toml::array pair;
  if (byId) {
    pair.push_back(ids[0]);
    pair.push_back(ids[1]);
  } else {
    pair.push_back(static_cast<std::int64_t>(e.a));
    pair.push_back(static_cast<std::int64_t>(e.b));
  }
  const std::string a = byId ? tomlString(ids[0]) : std::to_string(e.a);
  const std::string b = byId ? tomlString(ids[1]) : std::to_string(e.b);
  const toml::node* like = links && !links->empty() ? links->get(links->size() - 1) : nullptr;
  const std::string element = pairLike(doc, like, a, b);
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

bool editUnlink(Change& c, Document& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  toml::array *points = nullptr, *links = nullptr;
  if (!linkEnds(c, doc, e, room, points, links)) return false;
  const std::vector<bool> found =
      links ? linksBetween(*links, *points, e.a, e.b) : std::vector<bool>{};
  if (std::find(found.begin(), found.end(), true) == found.end())
    return c.refuse("no link joins points " + std::to_string(e.a) + " and " + std::to_string(e.b) +
                    " in room " + std::to_string(e.room));
  removeElements(c, doc, *links, found);
  for (std::size_t k = found.size(); k-- > 0;)
    if (found[k]) links->erase(links->cbegin() + static_cast<std::ptrdiff_t>(k));
  return true;
}

// A point to add, as the edit gives it.
struct NewPoint {
  std::string photo, id;
  Number x, y;
};

bool newPointOk(Change& c, const DescriptionEdit& e) {
  if (e.photo.empty()) return c.refuse("the photo is empty");
  return textOk(c, e.photo, "the photo") && textOk(c, e.id, "the id") && placeOk(c, e.x, e.y);
}

NewPoint newPoint(const DescriptionEdit& e) {
  return {e.photo, e.id, numberOf(e.x), numberOf(e.y)};
}

toml::table pointTable(const NewPoint& p) {
  toml::table table;
  if (!p.id.empty()) table.insert("id", p.id);
  table.insert("photo", p.photo);
  table.insert("at", pairOf(p.x, p.y));
  return table;
}

std::string inlinePoint(const NewPoint& p) {
  return "{ " + (p.id.empty() ? std::string() : "id = " + tomlString(p.id) + ", ") +
         "photo = " + tomlString(p.photo) + ", at = [" + p.x.text + ", " + p.y.text + "] }";
}

// What a new [[room.point]] takes from a neighbour's lines.
struct PointStyle {
  std::string header = "[[room.point]]";
  std::string headerIndent = "  ", keyIndent = "  ";
  bool blankBefore = false;
  bool atFirst = false;            // 'at' is written before 'photo'
  const toml::node* at = nullptr;  // the neighbour's, whose spacing a new 'at' copies
};

PointStyle pointStyle(const Document& doc, const toml::table* like) {
  PointStyle s;
  if (!like) return s;
  const std::size_t header = rangeOf(doc, *like).begin;
  s.header = headerText(doc, *like, "[[room.point]]");
  s.headerIndent = s.keyIndent = indentAt(doc, header);
  s.blankBefore = blankBefore(doc, header);
  std::size_t first = doc.text.size(), photo = 0, at = 0;
  for (auto&& [key, value] : *like) {
    const std::size_t begin = rangeOf(doc, key.source()).begin;
    if (begin <= first) s.keyIndent = indentAt(doc, first = begin);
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
  const auto lastOf = [&](std::size_t k) -> const toml::table* {
    const toml::node* node = rooms->get(k)->as_table()->get("point");
    const toml::array* points = node ? node->as_array() : nullptr;
    return points && headerArray(*points) ? points->back().as_table() : nullptr;
  };
  const std::size_t count = countOf(rooms);
  for (std::size_t k = std::min(r + 1, count); k-- > 0;)
    if (const toml::table* like = lastOf(k)) return like;
  for (std::size_t k = r + 1; k < count; ++k)
    if (const toml::table* like = lastOf(k)) return like;
  return nullptr;
}

std::vector<std::string> pointLines(const Document& doc, const PointStyle& s, const NewPoint& p) {
  std::vector<std::string> lines;
  if (s.blankBefore) lines.push_back("");
  lines.push_back(s.headerIndent + s.header);
  if (!p.id.empty()) lines.push_back(s.keyIndent + "id = " + tomlString(p.id));
  const std::string photo = s.keyIndent + "photo = " + tomlString(p.photo);
  const std::string at = s.keyIndent + "at = " + pairLike(doc, s.at, p.x.text, p.y.text);
  lines.push_back(s.atFirst ? at : photo);
  lines.push_back(s.atFirst ? photo : at);
  return lines;
}

bool editAddPoint(Change& c, Document& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  toml::array *points = nullptr, *rooms = nullptr;
  if (!newPointOk(c, e) || !roomAt(c, doc, e.room, room) || !pointsOf(c, *room, e.room, points) ||
      !roomsOf(c, doc, rooms))
    return false;
  for (std::size_t j = 0; !e.id.empty() && j < countOf(points); ++j)
    if (pointId(*points, j) == e.id)
      return c.refuse("id " + ::quoted(e.id) + " is point " + std::to_string(j) + "'s already");
  const NewPoint p = newPoint(e);
  if (points && !headerArray(*points)) {
    appendElement(c, doc, *points, inlinePoint(p));
  } else if (!points && room->is_inline()) {
    insertKey(c, doc, *room, "point", "[" + inlinePoint(p) + "]");
  } else {
    const PointStyle style = pointStyle(doc, pointLike(rooms, static_cast<std::size_t>(e.room)));
    insertLines(c, doc, lineAfter(doc, subtreeEnd(doc, *room)), pointLines(doc, style, p));
  }
  if (!points) {
    room->insert_or_assign("point", toml::array{});
    points = room->get("point")->as_array();
  }
  points->push_back(pointTable(p));
  return true;
}

// After a point is removed: which of the room's links go (those that name it), and the
// later points' numbers one less in the others.
void followRemovedPoint(Change& c, const Document& doc, toml::array& links,
                        const PointName& removed) {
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
      number->get() -= 1;
    }
  }
  if (std::find(gone.begin(), gone.end(), true) == gone.end()) return;
  removeElements(c, doc, links, gone);
  for (std::size_t k = gone.size(); k-- > 0;)
    if (gone[k]) links.erase(links.cbegin() + static_cast<std::ptrdiff_t>(k));
}

bool editRemovePoint(Change& c, Document& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  toml::array* points = nullptr;
  if (!roomAt(c, doc, e.room, room) || !pointsOf(c, *room, e.room, points) ||
      !pointIn(c, points, e.room, e.point))
    return false;
  const std::size_t index = static_cast<std::size_t>(e.point);
  const PointName name = nameOf(*points, index);
  const bool ownLines = headerArray(*points);
  if (ownLines) {
    const Range lines = tableLines(doc, *points->get(index)->as_table());
    removeLines(c, doc, lines.begin, lines.end);
  } else {
    std::vector<bool> gone(points->size(), false);
    gone[index] = true;
    removeElements(c, doc, *points, gone);
  }
  if (toml::node* links = room->get("links"); links && links->is_array())
    followRemovedPoint(c, doc, *links->as_array(), name);
  points->erase(points->cbegin() + e.point);
  if (ownLines && points->empty()) room->erase("point");
  return true;
}

// A new [[room]]'s lines, after the last room's and in their style, with its first point.
std::vector<std::string> roomLines(const Document& doc, const toml::array* rooms,
                                   const std::string& name, const NewPoint* point) {
  std::string header = "[[room]]", indent, keyIndent;
  const std::string& t = doc.text;
  bool blank = !t.empty() && !(t.back() == '\n' && blankBefore(doc, t.size()));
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
    const PointStyle style = pointStyle(doc, pointLike(rooms, countOf(rooms)));
    for (std::string& line : pointLines(doc, style, *point)) lines.push_back(std::move(line));
  }
  return lines;
}

bool editAddRoom(Change& c, Document& doc, const DescriptionEdit& e) {
  const bool withPoint = !e.photo.empty();
  toml::array* rooms = nullptr;
  if (!textOk(c, e.text, "the name") || (withPoint && !newPointOk(c, e)) || !roomsOf(c, doc, rooms))
    return false;
  if (e.text.empty()) return c.refuse("the name is empty");
  if (countOf(rooms) >= static_cast<std::size_t>(kMostRooms))
    return c.refuse("the menu shows at most " + std::to_string(kMostRooms) + " rooms");
  const NewPoint p = newPoint(e);
  if (rooms && !headerArray(*rooms)) {
    appendElement(c, doc, *rooms,
                  "{ name = " + tomlString(e.text) +
                      (withPoint ? ", point = [" + inlinePoint(p) + "]" : std::string()) + " }");
  } else {
    const std::size_t at = rooms ? lineAfter(doc, subtreeEnd(doc, rooms->back())) : doc.text.size();
    insertLines(c, doc, at, roomLines(doc, rooms, e.text, withPoint ? &p : nullptr));
  }
  toml::table room;
  room.insert("name", e.text);
  if (withPoint) room.insert("point", toml::array{pointTable(p)});
  if (!rooms) {
    doc.root.insert_or_assign("room", toml::array{});
    rooms = doc.root.get("room")->as_array();
  }
  rooms->push_back(std::move(room));
  return true;
}

bool editRemoveRoom(Change& c, Document& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  toml::array* rooms = nullptr;
  if (!roomAt(c, doc, e.room, room) || !roomsOf(c, doc, rooms)) return false;
  const bool ownLines = headerArray(*rooms);
  if (ownLines) {
    const Range lines = tableLines(doc, *room);
    removeLines(c, doc, lines.begin, lines.end);
  } else {
    std::vector<bool> gone(rooms->size(), false);
    gone[static_cast<std::size_t>(e.room)] = true;
    removeElements(c, doc, *rooms, gone);
  }
  rooms->erase(rooms->cbegin() + e.room);
  if (ownLines && rooms->empty()) doc.root.erase("room");
  return true;
}

bool editRenameRoom(Change& c, Document& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  if (!textOk(c, e.text, "the name") || !roomAt(c, doc, e.room, room)) return false;
  if (e.text.empty()) return c.refuse("the name is empty");
  setKey(c, doc, *room, "name", tomlString(e.text));
  room->insert_or_assign("name", e.text);
  return true;
}

// Moves the text of slot from to slot to, those between shifting by one; what lies between
// the slots stays in place. Slots of whole lines keep a line end each, but at the end of a
// text that has none.
void moveSlot(Change& c, const Document& doc, const std::vector<Range>& slots, std::size_t from,
              std::size_t to, bool wholeLines) {
  const std::size_t lo = std::min(from, to), hi = std::max(from, to);
  std::vector<std::size_t> order;
  for (std::size_t k = lo; k <= hi; ++k)
    if (k != from) order.push_back(k);
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(to - lo), from);
  const std::string& t = doc.text;
  const bool bareEnd = wholeLines && slots[hi].end == t.size() && !t.empty() && t.back() != '\n';
  std::string written;
  for (std::size_t s = lo; s <= hi; ++s) {
    std::string piece = textOf(doc, slots[order[s - lo]]);
    if (wholeLines && (piece.empty() || piece.back() != '\n')) piece += doc.lineEnd;
    if (bareEnd && s == hi) {
      piece.pop_back();
      if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    }
    written += piece;
    if (s < hi) written += textOf(doc, {slots[s].end, slots[s + 1].begin});
  }
  c.replace({slots[lo].begin, slots[hi].end}, written);
}

bool editMoveRoom(Change& c, Document& doc, const DescriptionEdit& e) {
  toml::table* room = nullptr;
  toml::array* rooms = nullptr;
  if (!roomAt(c, doc, e.room, room) || !roomsOf(c, doc, rooms)) return false;
  if (e.to < 0 || static_cast<std::size_t>(e.to) >= rooms->size())
    return c.refuse(
        outOfRange("'to' " + std::to_string(e.to), "the description", rooms->size(), "room"));
  if (e.to == e.room) return true;
  const bool ownLines = headerArray(*rooms);
  std::vector<Range> slots;
  for (const toml::node& r : *rooms) {
    slots.push_back(ownLines ? tableLines(doc, *r.as_table()) : rangeOf(doc, r));
    if (slots.size() > 1 && slots[slots.size() - 2].end > slots.back().begin)
      return c.refuse("the rooms are not written one after another");
  }
  moveSlot(c, doc, slots, static_cast<std::size_t>(e.room), static_cast<std::size_t>(e.to),
           ownLines);
  toml::table moved = *room;
  rooms->erase(rooms->cbegin() + e.room);
  rooms->insert(rooms->cbegin() + e.to, std::move(moved));
  return true;
}

// Whether two parsed trees hold the same keys and values, number forms included; where not,
// the path of the first difference ("room[1].point[0].at").
bool sameNode(const toml::node& a, const toml::node& b, std::string& where) {
  const auto within = [&where](std::string step) {
    where = step + (where.empty() || where[0] == '[' ? "" : ".") + where;
    return false;
  };
  if (a.type() != b.type()) return false;
  if (const toml::table* ta = a.as_table()) {
    const toml::table& tb = *b.as_table();
    if (ta->size() != tb.size()) return false;
    for (auto&& [key, value] : *ta) {
      const toml::node* other = tb.get(key.str());
      if (!other || !sameNode(value, *other, where)) return within(std::string(key.str()));
    }
    return true;
  }
  if (const toml::array* aa = a.as_array()) {
    const toml::array& ab = *b.as_array();
    if (aa->size() != ab.size()) return false;
    for (std::size_t i = 0; i < aa->size(); ++i)
      if (!sameNode(*aa->get(i), *ab.get(i), where)) return within("[" + std::to_string(i) + "]");
    return true;
  }
  if (const toml::value<double>* fa = a.as_floating_point()) {
    const double x = fa->get(), y = b.as_floating_point()->get();
    return (x == y && std::signbit(x) == std::signbit(y)) || (std::isnan(x) && std::isnan(y));
  }
  if (a.is_string()) return a.as_string()->get() == b.as_string()->get();
  if (a.is_integer()) return a.as_integer()->get() == b.as_integer()->get();
  if (a.is_boolean()) return a.as_boolean()->get() == b.as_boolean()->get();
  if (a.is_date()) return a.as_date()->get() == b.as_date()->get();
  if (a.is_time()) return a.as_time()->get() == b.as_time()->get();
  if (a.is_date_time()) return a.as_date_time()->get() == b.as_date_time()->get();
  return false;
}

std::string placeText(SourcePlace place) {
  return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column) + ": ";
}

// Parses text within the limits the reader keeps; false with why.
bool readDocument(std::string text, Document& doc, std::string& why) {
  if (text.size() > kMaxDescriptionBytes) {
    why = "it would be over the limit of " + std::to_string(kMaxDescriptionBytes >> 20) + " MiB";
    return false;
  }
  SourcePlace place;
  std::string what;
  if (!withinParserLimits(text, place, what)) {
    why = placeText(place) + what;
    return false;
  }
  try {
    doc.root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    why = placeText({static_cast<int>(e.source().begin.line),
                     static_cast<int>(e.source().begin.column)}) +
          std::string(e.description());
    return false;
  }
  doc.text = std::move(text);
  indexLines(doc);
  return true;
}

// The text with the splices made; false where two of them overlap.
bool spliced(const std::string& text, std::vector<Splice> splices, std::string& out) {
  std::stable_sort(splices.begin(), splices.end(), [](const Splice& x, const Splice& y) {
    return x.begin != y.begin ? x.begin < y.begin : x.end < y.end;
  });
  std::size_t at = 0;
  for (const Splice& s : splices) {
    if (s.begin < at || s.end < s.begin || s.end > text.size()) return false;
    out.append(text, at, s.begin - at);
    out += s.with;
    at = s.end;
  }
  out.append(text, at, std::string::npos);
  return true;
}

using EditFunction = bool (*)(Change&, Document&, const DescriptionEdit&);

struct EditKind {
  const char* op;
  EditFunction apply;
};

constexpr EditKind kEditKinds[] = {
    {"move", editMove},
    {"heading", editPointNumber},
    {"horizon", editPointNumber},
    {"turn", editPointNumber},
    {"north", editNorth},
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
};

// Makes one edit on doc, text and tree, and reads the text back against the tree.
bool applyEdit(Document& doc, const EditKind& kind, const DescriptionEdit& e, std::string& why) {
  Change c;
  if (!kind.apply(c, doc, e)) {
    why = c.why;
    return false;
  }
  std::string text, problem;
  Document written;
  if (!spliced(doc.text, std::move(c.splices), text)) {
    why = "its changes to the text overlap; nothing is written";
    return false;
  }
  if (!readDocument(std::move(text), written, problem)) {
    why = "the text written would not read back (" + problem + "); nothing is written";
    return false;
  }
  if (!sameNode(written.root, doc.root, problem)) {
    why = "the text written would read back otherwise, at " +
          (problem.empty() ? std::string("the top") : problem) + "; nothing is written";
    return false;
  }
  doc = std::move(written);
  return true;
}

}  // namespace

bool applyEdits(const std::string& text, const std::vector<DescriptionEdit>& edits,
                std::string& out, std::string& error) {
  if (edits.size() > kMostEdits) {
    error = std::to_string(edits.size()) + " edits at once, more than the " +
            std::to_string(kMostEdits) + " taken";
    return false;
  }
  Document doc;
  std::string why;
  if (!readDocument(text, doc, why)) {
    error = "the description cannot be edited: " + why;
    return false;
  }
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const EditKind* kind = nullptr;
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

}  // namespace tourkit
