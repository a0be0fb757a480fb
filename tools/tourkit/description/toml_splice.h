// A TOML text edited in place: toml++'s source regions say where each value's bytes are, and
// changes are splices of those bytes, or whole lines put in beside them in their neighbours'
// style (indentation, spacing, the file's line end), so that whatever the author wrote around
// them stays byte for byte. The description writer is made of these.
#pragma once

#include <toml++/toml.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace tourkit {

// A text and its parse, with what it takes to find the byte of a source position: toml++
// counts columns in code points, from 1, after a byte-order mark.
struct TomlText {
  std::string text;
  toml::table root;
  std::vector<std::size_t> lineStarts;  // the byte each line starts at
  std::vector<bool> asciiLine;          // whether a line's columns are its bytes
  // The bytes of a line's code points, made when one of its columns is first asked for.
  mutable std::unordered_map<std::size_t, std::vector<std::size_t>> codePoints;
  std::size_t bom = 0;
  std::string lineEnd = "\n";  // the file's own: that of its first line
};

struct TextRange {
  std::size_t begin = 0, end = 0;
};

// The splices that make one change to a text, or why it cannot be made.
struct TextChange {
  struct Splice {
    std::size_t begin, end;
    std::string with;
  };
  std::vector<Splice> splices;
  std::string why;

  void replace(TextRange r, std::string with) {
    splices.push_back({r.begin, r.end, std::move(with)});
  }
  void insert(std::size_t at, std::string with) { splices.push_back({at, at, std::move(with)}); }
  bool refuse(std::string message) {
    why = std::move(message);
    return false;
  }
};

// Parses text within the limits a description is read in (its size, withinParserLimits);
// false with why ("line 3, column 7: ...").
bool readTomlText(std::string text, TomlText& doc, std::string& why);

// The text with the change's splices made; false where two of them overlap.
bool spliced(const std::string& text, std::vector<TextChange::Splice> splices, std::string& out);

// Whether two parsed trees hold the same keys and values, number forms included; where not,
// the path of the first difference ("room[1].point[0].at"; "" at the top).
bool sameNode(const toml::node& a, const toml::node& b, std::string& where);

TextRange rangeOf(const TomlText& doc, const toml::source_region& region);
TextRange rangeOf(const TomlText& doc, const toml::node& node);
std::string textOf(const TomlText& doc, TextRange r);

// Where a line goes after text that ends at end: the start of the next line, or the end of
// the text on the last.
std::size_t lineAfter(const TomlText& doc, std::size_t end);
// The spaces and tabs that open the line holding offset.
std::string indentAt(const TomlText& doc, std::size_t offset);
// Whether the line before the one holding offset is blank.
bool blankBefore(const TomlText& doc, std::size_t offset);

// An array of tables each with a [[header]] of its own, rather than written in one value.
bool headerArray(const toml::array& array);
// A table with a header of its own, or an array of them: not a key-value line.
bool ownLines(const toml::node& node);
// The end of the last byte that belongs to node: its header or value, or any within it.
std::size_t subtreeEnd(const TomlText& doc, const toml::node& node);
// The whole lines of a table with a [[header]]: its header's to its last value's.
TextRange tableLines(const TomlText& doc, const toml::table& table);
// A [[...]] header as written ("[[room.point]]", "[[ room ]]"), or fallback.
std::string headerText(const TomlText& doc, const toml::table& table, const char* fallback);

// Lines put in at offset, a line's start or the end of the text, each ended as the file ends
// its lines. At the end of a text whose last line has no line end, they go after one and the
// last of them goes without, as the text did.
void insertLines(TextChange& c, const TomlText& doc, std::size_t at,
                 const std::vector<std::string>& lines);
// Removes whole lines, from begin (a line's start) to end (the next line's start, or the end
// of the text). The blank lines before them go too when a blank line or the end follows, so
// that the blank line that set them apart does not double.
void removeLines(TextChange& c, const TomlText& doc, std::size_t begin, std::size_t end);

// Writes key = value into table, which has no such key: after its last key-value line, in
// that line's indentation (in an inline table, after its last value).
void insertKey(TextChange& c, const TomlText& doc, const toml::table& table, const std::string& key,
               const std::string& value);
// The value of key in table written anew, or the key added.
void setKey(TextChange& c, const TomlText& doc, const toml::table& table, const std::string& key,
            const std::string& value);

// Appends an element to array in the style of its last one: on a line of its own in an
// array written an element a line, else after a separator like the one before it.
void appendElement(TextChange& c, const TomlText& doc, const toml::array& array,
                   const std::string& element);
// Removes the elements of array that gone flags, each with a separator: whole lines where
// they have lines of their own, else the separator after them (before them, at the end).
void removeElements(TextChange& c, const TomlText& doc, const toml::array& array,
                    const std::vector<bool>& gone);
// A pair [a, b] written as like is (its brackets and spacing), or plainly.
std::string pairLike(const TomlText& doc, const toml::node* like, const std::string& a,
                     const std::string& b);

// Moves the text of slot from to slot to, those between shifting by one; what lies between
// the slots stays in place. Slots of whole lines keep a line end each, but at the end of a
// text that has none.
void moveSlot(TextChange& c, const TomlText& doc, const std::vector<TextRange>& slots,
              std::size_t from, std::size_t to, bool wholeLines);

}  // namespace tourkit
