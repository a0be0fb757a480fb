// Holding a TOML text against the limits that keep toml++ safe to run on it, before it does.
#include "tourkit/base/toml_limits.h"

#include <utility>
#include <vector>

namespace tourkit {

namespace {

// The parts of a dotted key (a.b.c has three) are limited because toml++ walks them
// recursively: a key of thousands of parts would exhaust the stack before any message.
constexpr int kMaxKeyParts = 64;

// Walking a text as TOML reads it, far enough to hold it against the limits.
struct LimitScan {
  explicit LimitScan(const std::string& scanned) : text(scanned) {}

  const std::string& text;
  std::size_t i = 0;  // the byte being looked at
  int line = 1, column = 0, keyParts = 1;
  bool inValue = false;
  std::vector<char> open;  // 'h' a table header, 'a' an array, '{' an inline table
  SourcePlace place;       // where a limit is broken
  std::string what;        // and how

  char at(std::size_t n) const { return i + n < text.size() ? text[i + n] : '\0'; }
  bool refuse(std::string why) {
    place = {line, column};
    what = std::move(why);
    return false;
  }
  bool refuseNul() { return refuse("a NUL byte, which no description may hold"); }
};

// Skips the string that starts at scan.i (quote c), counting its lines; false at a NUL byte.
// Leaves scan.i on its last byte, or before the line end that cuts a one-line string short.
bool skipString(LimitScan& scan, char c) {
  const std::string& text = scan.text;
  const bool multi = scan.at(1) == c && scan.at(2) == c;
  std::size_t j = scan.i + (multi ? 3 : 1);
  for (; j < text.size(); ++j) {
    if (text[j] == '\n') {
      if (!multi) break;
      ++scan.line;
      scan.column = 0;
    } else {
      ++scan.column;
    }
    if (text[j] == '\0') return scan.refuseNul();
    if (c == '"' && text[j] == '\\') {  // an escape; in a multi-line string, maybe of a line end
      if (++j < text.size() && text[j] == '\n') {
        ++scan.line;
        scan.column = 0;
      } else {
        ++scan.column;
      }
      continue;
    }
    if (text[j] == c && (!multi || (j + 2 < text.size() && text[j + 1] == c && text[j + 2] == c))) {
      if (multi) j += 2, scan.column += 2;
      break;
    }
  }
  scan.i = j < text.size() && text[j] == '\n' && !multi ? j - 1 : j;
  return true;
}

// Follows the brackets, braces, '=' and ',' that tell a key from a value; false at a dot
// that makes a key of too many parts.
bool followStructure(LimitScan& scan, char c) {
  if (c == '[') {
    scan.open.push_back(scan.inValue ? 'a' : 'h');
  } else if (c == ']') {
    if (!scan.open.empty()) scan.open.pop_back();
  } else if (c == '{') {
    scan.open.push_back('{');
    scan.inValue = false;
    scan.keyParts = 1;
  } else if (c == '}') {
    if (!scan.open.empty()) scan.open.pop_back();
    scan.inValue = true;
  } else if (c == '=') {
    scan.inValue = true;
    scan.keyParts = 1;
  } else if (c == ',' && !scan.open.empty() && scan.open.back() == '{') {
    scan.inValue = false;
    scan.keyParts = 1;
  } else if (c == '.' && !scan.inValue && ++scan.keyParts > kMaxKeyParts) {
    return scan.refuse("a key of more than " + std::to_string(kMaxKeyParts) + " dotted parts");
  }
  return true;
}

}  // namespace

// Strings and comments are skipped as TOML reads them; a dot counts where a key is being
// read: at the start of a line, in a table header, and inside an inline table before its '='.
bool withinParserLimits(const std::string& text, SourcePlace& place, std::string& what) {
  LimitScan scan(text);
  bool ok = true;
  for (; ok && scan.i < text.size(); ++scan.i) {
    const char c = text[scan.i];
    ++scan.column;
    if (c == '\0') {
      ok = scan.refuseNul();
    } else if (c == '\n') {
      ++scan.line;
      scan.column = 0;
      if (scan.open.empty() || scan.open.back() == 'h') {
        scan.inValue = false;
        scan.keyParts = 1;
        scan.open.clear();
      }
    } else if (c == '#') {  // a comment, to the end of the line
      while (scan.i + 1 < text.size() && text[scan.i + 1] != '\n') ++scan.i;
    } else if (c == '"' || c == '\'') {  // a string: skipped whole, its lines counted
      ok = skipString(scan, c);
    } else {
      ok = followStructure(scan, c);
    }
  }
  place = scan.place;
  what = scan.what;
  return ok;
}

}  // namespace tourkit
