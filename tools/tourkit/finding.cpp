// Printing findings, as compilers do and as JSON.
#include "tourkit/finding.h"

#include "tour/text.h"

namespace {
const char* severityName(Severity s) { return s == Severity::Error ? "error" : "warning"; }

// Length of the well-formed UTF-8 sequence that starts at s[i], or 0.
std::size_t utf8Length(const std::string& s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  std::size_t n;
  unsigned lo = 0x80, hi = 0xbf;  // range of the second byte
  if (c >= 0xc2 && c <= 0xdf)
    n = 2;
  else if (c >= 0xe0 && c <= 0xef)
    n = 3, lo = c == 0xe0 ? 0xa0 : 0x80, hi = c == 0xed ? 0x9f : 0xbf;
  else if (c >= 0xf0 && c <= 0xf4)
    n = 4, lo = c == 0xf0 ? 0x90 : 0x80, hi = c == 0xf4 ? 0x8f : 0xbf;
  else
    return 0;
  if (i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if ((b(i + k) & 0xc0) != 0x80) return 0;
  return n;
}

// JSON holds text only: a byte that is not part of UTF-8 is written as the four characters
// \xNN, as the text form shows it.
std::string jsonString(const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c >= 0x80) {
      const std::size_t n = utf8Length(s, i);
      if (n == 0) {
        out += "\\\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
        ++i;
      } else {
        out.append(s, i, n);
        i += n;
      }
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + '"';
}

std::string count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
}  // namespace

std::string formatFinding(const Finding& f) {
  // A path that holds control bytes or bytes that are not UTF-8 is shown with them escaped,
  // so that the line stays one line on a terminal.
  const std::string shown = quoted(f.path);
  std::string out = shown.substr(1, shown.size() - 2);
  if (f.line > 0) out += ":" + std::to_string(f.line);
  return out + ": " + severityName(f.severity) + ": " + f.message;
}

std::string findingSummary(const std::vector<Finding>& findings) {
  std::size_t errors = 0;
  for (const Finding& f : findings) errors += f.severity == Severity::Error;
  return count(errors, "error", "errors") + ", " +
         count(findings.size() - errors, "warning", "warnings");
}

std::string findingsJson(const std::vector<Finding>& findings) {
  std::size_t errors = 0;
  std::string out = "{\"findings\": [";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    errors += f.severity == Severity::Error;
    out += i ? ",\n  " : "\n  ";
    out += "{\"path\": " + jsonString(f.path) + ", \"line\": " + std::to_string(f.line) +
           ", \"severity\": \"" + severityName(f.severity) +
           "\", \"message\": " + jsonString(f.message) + ", \"code\": " + jsonString(f.code) + "}";
  }
  out += findings.empty() ? "]" : "\n]";
  out += ", \"errors\": " + std::to_string(errors) +
         ", \"warnings\": " + std::to_string(findings.size() - errors) + "}\n";
  return out;
}
