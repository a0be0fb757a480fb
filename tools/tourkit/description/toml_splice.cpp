// Edits to a TOML text by its source regions: where each value's bytes are, and splices and
// whole lines made in the style of what is around them.
#include "tourkit/description/toml_splice.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tourkit/description/description.h"

namespace tourkit {

namespace {

// Fills the line index that offsetOf and every offset helper use: the byte order mark's length (3
// when the text starts with the UTF-8 mark, else 0), each line's start offset, and whether each
// line holds only ASCII bytes. It also empties the per-line code point cache, which would
// otherwise describe an older text.
void indexLines(TomlText& doc) {
  const std::string& t = doc.text;
  doc.bom = t.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  doc.lineStarts.assign(1, 0);
  doc.asciiLine.clear();
  doc.codePoints.clear();
  // With a byte order mark, the first line is never treated as ASCII, so its columns are counted
  // by code points.
  bool ascii = doc.bom == 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (static_cast<unsigned char>(t[i]) >= 0x80) ascii = false;
    if (t[i] == '\n') {
      doc.asciiLine.push_back(ascii);
      doc.lineStarts.push_back(i + 1);
      // Each line's flag starts afresh after its newline. The last line, whether or not it ends in
      // one, is pushed after the loop, so asciiLine has exactly one entry per entry of lineStarts.
      ascii = true;
    }
  }
  doc.asciiLine.push_back(ascii);
  const std::size_t first = t.find('\n');
  // Only the first line end decides the style used for new lines. "a\r\nb\n" gives "\r\n", while a
  // text with no newline, or one starting with "\n", gives "\n".
  doc.lineEnd = first != std::string::npos && first > 0 && t[first - 1] == '\r' ? "\r\n" : "\n";
}

std::size_t offsetOf(const TomlText& doc, const toml::source_position& p) {
  const std::size_t line = std::clamp<std::size_t>(p.line, 1, doc.lineStarts.size()) - 1;
  const std::size_t start = doc.lineStarts[line] + (line == 0 ? doc.bom : 0);
  const std::size_t end =
      line + 1 < doc.lineStarts.size() ? doc.lineStarts[line + 1] : doc.text.size();
  const std::size_t column = p.column > 0 ? p.column - 1 : 0;
  // On an ASCII line the column is a byte count, capped at the line's end, which includes its
  // newline.
  if (doc.asciiLine[line]) return std::min(start + column, end);
  // Otherwise the column counts code points. The offset of every lead byte (any byte not of the
  // form 10xxxxxx) is cached once per line, with the line end added last. So on a line starting
  // "é=1", where é is 2 bytes, column 2 is start+2.
  std::vector<std::size_t>& points = doc.codePoints[line];
  if (points.empty()) {
    for (std::size_t i = start; i < end; ++i)
      if ((static_cast<unsigned char>(doc.text[i]) & 0xC0) != 0x80) points.push_back(i);
    points.push_back(end);
  }
  // A column past the line's last code point falls to the line's end.
  return column < points.size() ? points[column] : end;
}

std::size_t lineIndex(const TomlText& doc, std::size_t offset) {
  return static_cast<std::size_t>(
             std::upper_bound(doc.lineStarts.begin(), doc.lineStarts.end(), offset) -
             doc.lineStarts.begin()) -
         1;
}

std::size_t lineStart(const TomlText& doc, std::size_t offset) {
  return doc.lineStarts[lineIndex(doc, offset)];
}

// Only space and tab count here. '\r' is handled on its own by the callers that need it.
bool space(char c) { return c == ' ' || c == '\t'; }

// Whether only spaces stand before offset on its line (looked for from offset back, so that
// asking along one long line costs no more than its spaces).
bool startsLine(const TomlText& doc, std::size_t offset) {
  const std::size_t start = lineStart(doc, offset);
  std::size_t i = offset;
  while (i > start && space(doc.text[i - 1])) --i;
  return i == start;
}

// Whether the line starting at start holds nothing but spaces (a line at the end of the text
// is not blank: there is none).
bool blankLine(const TomlText& doc, std::size_t start) {
  const std::string& t = doc.text;
  if (start >= t.size()) return false;
  std::size_t i = start;
  while (i < t.size() && (space(t[i]) || t[i] == '\r')) ++i;
  return i == t.size() || t[i] == '\n';
}

// Whether only a comma, spaces and a comment follow offset on its line.
bool restIsBlank(const TomlText& doc, std::size_t offset) {
  const std::string& t = doc.text;
  std::size_t i = offset;
  while (i < t.size() && space(t[i])) ++i;
  // At most one comma is allowed, as after an array element. Whatever a comment holds after it,
  // the rest still counts as blank.
  if (i < t.size() && t[i] == ',') ++i;
  while (i < t.size() && space(t[i])) ++i;
  if (i < t.size() && t[i] == '#') return true;
  if (i < t.size() && t[i] == '\r') ++i;
  return i == t.size() || t[i] == '\n';
}

// The scan stops at the first byte that is not a space or tab, so a comma on a later line is not
// seen.
bool commaAfter(const TomlText& doc, std::size_t offset) {
  std::size_t i = offset;
  while (i < doc.text.size() && space(doc.text[i])) ++i;
  return i < doc.text.size() && doc.text[i] == ',';
}

// True only for tables written as [header] sections, not for { } inline tables.
bool headerTable(const toml::node& node) {
  const toml::table* table = node.as_table();
  return table && !table->is_inline();
}

// The value of table's last key-value line in the text, leaving out tables and arrays of
// tables with [[headers]] of their own, and its key; null when it has none.
const toml::node* lastEntry(const TomlText& doc, const toml::table& table, const toml::key*& key) {
  // The winner is chosen by greatest subtree end, so "last" follows the text's order, not the
  // table's iteration order. Ties keep the earlier entry, and key is written only when some entry
  // is found.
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
std::string separatorOf(const TomlText& doc, const toml::key& key, const toml::node& value) {
  // The gap between the key's end and the value's start must be exactly "=" to be copied. "x=1"
  // gives "=", while "x = 1" and "x =1" both give " = ".
  const std::size_t from = rangeOf(doc, key.source()).end, to = rangeOf(doc, value).begin;
  return from < to && doc.text.compare(from, to - from, "=") == 0 ? "=" : " = ";
}

std::string placeText(SourcePlace place) {
  return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column) + ": ";
}

}  // namespace

// The end is kept no lower than the begin, so a region whose end maps before its begin gives an
// empty range.
TextRange rangeOf(const TomlText& doc, const toml::source_region& region) {
  const std::size_t begin = offsetOf(doc, region.begin);
  return {begin, std::max(begin, offsetOf(doc, region.end))};
}

TextRange rangeOf(const TomlText& doc, const toml::node& node) {
  return rangeOf(doc, node.source());
}

// Looks at the line holding the byte before end, so a range that ends just after its newline does
// not skip a further line. For "a=1\nb=2\n", the value "1" spans [2,3) and gives 4. On the last
// line the result is the text's size.
std::size_t lineAfter(const TomlText& doc, std::size_t end) {
  const std::size_t line = lineIndex(doc, end > 0 ? end - 1 : 0);
  return line + 1 < doc.lineStarts.size() ? doc.lineStarts[line + 1] : doc.text.size();
}

// Returns the spaces and tabs that open offset's line, wherever offset falls on it.
std::string indentAt(const TomlText& doc, std::size_t offset) {
  const std::size_t start = lineStart(doc, offset);
  std::size_t end = start;
  while (end < doc.text.size() && space(doc.text[end])) ++end;
  return doc.text.substr(start, end - start);
}

std::string textOf(const TomlText& doc, TextRange r) {
  return doc.text.substr(r.begin, r.end - r.begin);
}

// Every line gets doc.lineEnd. When inserting at the end of a text that lacks a final newline, one
// line end moves to the front instead. So "a=1" plus the line "b=2" becomes "a=1\nb=2", still
// ending without a newline.
void insertLines(TextChange& c, const TomlText& doc, std::size_t at,
                 const std::vector<std::string>& lines) {
  std::string block;
  for (const std::string& line : lines) block += line + doc.lineEnd;
  const std::string& t = doc.text;
  if (at == t.size() && !t.empty() && t.back() != '\n')
    block = doc.lineEnd + block.substr(0, block.size() - doc.lineEnd.size());
  c.insert(at, block);
}

// Removes whole lines [begin, end). When the line after them is blank, or they reach the text's
// end, the blank lines just above go as well. That keeps one blank line between the neighbours,
// and leaves no trailing blank lines at the end.
void removeLines(TextChange& c, const TomlText& doc, std::size_t begin, std::size_t end) {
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

// An array counts as an array of tables by its first element alone; an empty array never does.
bool headerArray(const toml::array& array) { return !array.empty() && headerTable(*array.get(0)); }

// True for values written on lines of their own under a [header] or [[header]], rather than on a
// key line.
bool ownLines(const toml::node& node) {
  const toml::array* array = node.as_array();
  return headerTable(node) || (array && headerArray(*array));
}

// A header table's own region covers only its header, so the end is taken over all its
// descendants, recursively through tables and arrays.
std::size_t subtreeEnd(const TomlText& doc, const toml::node& node) {
  std::size_t end = rangeOf(doc, node).end;
  if (const toml::table* table = node.as_table()) {
    for (auto&& [key, value] : *table) end = std::max(end, subtreeEnd(doc, value));
  } else if (const toml::array* array = node.as_array()) {
    for (const toml::node& value : *array) end = std::max(end, subtreeEnd(doc, value));
  }
  return end;
}

// Whole lines from the start of the table's header line through the line holding its last
// descendant.
TextRange tableLines(const TomlText& doc, const toml::table& table) {
  return {lineStart(doc, rangeOf(doc, table).begin), lineAfter(doc, subtreeEnd(doc, table))};
}

// Returns the header exactly as written, keeping its spacing and quoting, when the table's region
// is a one-line span from '[' to ']'. Otherwise it returns fallback.
std::string headerText(const TomlText& doc, const toml::table& table, const char* fallback) {
  const TextRange r = rangeOf(doc, table);
  const std::string& t = doc.text;
  if (r.begin < r.end && r.end <= t.size() && t[r.begin] == '[' && t[r.end - 1] == ']' &&
      lineIndex(doc, r.begin) == lineIndex(doc, r.end - 1))
    return textOf(doc, r);
  return fallback;
}

// Whether the line just above offset's line is blank. It is false on the first line.
bool blankBefore(const TomlText& doc, std::size_t offset) {
  const std::size_t start = lineStart(doc, offset);
  return start > 0 && blankLine(doc, lineStart(doc, start - 1));
}

// For an inline table, "{}" becomes "{ key = value }", or ", key = value" goes after the last
// value. For a header table, a new line goes after its last key line, with that line's indent and
// separator. A root with no key lines gets the key at the very top, after any byte order mark, so
// it still comes before every [header].
void insertKey(TextChange& c, const TomlText& doc, const toml::table& table, const std::string& key,
               const std::string& value) {
  if (table.is_inline()) {
    if (table.empty()) {
      c.replace(rangeOf(doc, table), "{ " + key + " = " + value + " }");
      return;
    }
    // This is the last value in the text, so the new pair lands before the closing brace.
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
    const TextRange header = rangeOf(doc, table);
    insertLines(c, doc, lineAfter(doc, header.end),
                {indentAt(doc, header.begin) + key + " = " + value});
  }
}

// Replacing only the value's bytes keeps the key, its separator and any comment on the line.
void setKey(TextChange& c, const TomlText& doc, const toml::table& table, const std::string& key,
            const std::string& value) {
  if (const toml::node* node = table.get(key))
    c.replace(rangeOf(doc, *node), value);
  else
    insertKey(c, doc, table, key, value);
}

// An empty array becomes "[element]". Otherwise `before` is the end of the element before the
// last, or just past '[' when there is one element.
void appendElement(TextChange& c, const TomlText& doc, const toml::array& array,
                   const std::string& element) {
  const std::size_t n = array.size();
  if (n == 0) {
    c.replace(rangeOf(doc, array), "[" + element + "]");
    return;
  }
  const TextRange last = rangeOf(doc, *array.get(n - 1));
  const std::size_t before =
      n > 1 ? rangeOf(doc, *array.get(n - 2)).end : rangeOf(doc, array).begin + 1;
  // The last element opens a line of its own, after a line break from what precedes it.
  const bool ownLine =
      lineIndex(doc, before) != lineIndex(doc, last.begin) && startsLine(doc, last.begin);
  const std::string indent = indentAt(doc, last.begin);
  // Nothing but a comma or comment follows the last element, so the new one gets its own line with
  // the same indent. A trailing-comma style is kept. For example, "[\n  1,\n  2\n]" plus 3 becomes
  // "[\n  1,\n  2,\n  3\n]".
  if (ownLine && restIsBlank(doc, last.end)) {
    const bool comma = commaAfter(doc, last.end);
    if (!comma) c.insert(last.end, ",");
    insertLines(c, doc, lineAfter(doc, last.end), {indent + element + (comma ? "," : "")});
    return;
  }
  std::string separator = ", ";
  // When the last element shares its line with what follows, the new element starts a new line
  // after a comma. Otherwise the gap between the last two elements is copied when it holds exactly
  // one comma among spaces. "[1,2]" plus 3 gives "[1,2,3]", and "[1 , 2]" gives "[1 , 2 , 3]".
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

// gone holds one flag per element, and an all-gone array becomes "[]". Each run of adjacent gone
// elements is removed in one splice: as whole lines when the run fills them, otherwise up to the
// next kept element, so "[1, 2, 3]" without 2 is "[1, 3]". A trailing run is cut from the previous
// element's end, so without 3 it is "[1, 2]". i is above 0 there because the all-gone case
// returned earlier.
void removeElements(TextChange& c, const TomlText& doc, const toml::array& array,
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
    const TextRange first = rangeOf(doc, *array.get(i)), last = rangeOf(doc, *array.get(j));
    if (startsLine(doc, first.begin) && restIsBlank(doc, last.end))
      c.replace({lineStart(doc, first.begin), lineAfter(doc, last.end)}, "");
    else if (j + 1 < n)
      c.replace({first.begin, rangeOf(doc, *array.get(j + 1)).begin}, "");
    else
      c.replace({rangeOf(doc, *array.get(i - 1)).end, last.end}, "");
    i = j + 1;
  }
}

// Writes [a, b] with like's spacing when like is a two-element array on one line with no comment.
// For example, like "[ 1.5,2 ]" gives "[ a,b ]". Anything else gives "[a, b]".
std::string pairLike(const TomlText& doc, const toml::node* like, const std::string& a,
                     const std::string& b) {
  const toml::array* pair = like ? like->as_array() : nullptr;
  if (pair && pair->size() == 2) {
    const TextRange whole = rangeOf(doc, *like), first = rangeOf(doc, *pair->get(0)),
                    second = rangeOf(doc, *pair->get(1));
    if (whole.begin <= first.begin && first.end <= second.begin && second.end <= whole.end &&
        textOf(doc, whole).find_first_of("#\r\n") == std::string::npos)
      return textOf(doc, {whole.begin, first.begin}) + a + textOf(doc, {first.end, second.begin}) +
             b + textOf(doc, {second.end, whole.end});
  }
  return "[" + a + ", " + b + "]";
}

// slots are in text order. Slot from moves to position to, the ones between shift by one, and the
// text between slots stays where it was. Moving 0 to 2 over A,B,C writes B,C,A.
void moveSlot(TextChange& c, const TomlText& doc, const std::vector<TextRange>& slots,
              std::size_t from, std::size_t to, bool wholeLines) {
  const std::size_t lo = std::min(from, to), hi = std::max(from, to);
  std::vector<std::size_t> order;
  for (std::size_t k = lo; k <= hi; ++k)
    if (k != from) order.push_back(k);
  // Moving 2 to 0: order starts as [0,1], and inserting 2 at the front gives [2,0,1].
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(to - lo), from);
  const std::string& t = doc.text;
  // When the moved lines end the text without a final newline, the last piece written drops its
  // line end, so the text still ends that way.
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

// Compares two trees by value. where receives the path to the first difference, built from the
// innermost step outward: "title", then "[2].title", then "rooms[2].title". Index steps take no
// dot. A type or size mismatch leaves the path at the parent.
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
    // Floats match only with the same sign, so 0.0 and -0.0 differ, while any two NaNs match.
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

// Refuses a text that is too large, or that fails withinParserLimits, before toml++ ever parses
// it. The size limit is reported in MiB. doc is changed only after a successful parse, so the
// regions in root always refer to doc.text.
bool readTomlText(std::string text, TomlText& doc, std::string& why) {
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

// Appends the spliced text to out, which is not cleared here. Splices are sorted by begin, then
// end. The sort is stable, so inserts at one offset keep their given order, and an insert sorts
// before a replacement starting at the same offset. Overlaps, reversed ranges or ranges past the
// end return false. "abc" with {0,0,"<"} and {1,2,"X"} gives "<aXc".
bool spliced(const std::string& text, std::vector<TextChange::Splice> splices, std::string& out) {
  std::stable_sort(splices.begin(), splices.end(),
                   [](const TextChange::Splice& x, const TextChange::Splice& y) {
                     return x.begin != y.begin ? x.begin < y.begin : x.end < y.end;
                   });
  std::size_t at = 0;
  for (const TextChange::Splice& s : splices) {
    if (s.begin < at || s.end < s.begin || s.end > text.size()) return false;
    out.append(text, at, s.begin - at);
    out += s.with;
    at = s.end;
  }
  out.append(text, at, std::string::npos);
  return true;
}

}  // namespace tourkit
