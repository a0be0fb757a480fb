// Printing findings, as compilers do and as JSON.
#include "tourkit/base/finding.h"

#include <cstdint>
#include <utility>

#include "tour/text.h"

namespace tourkit {

namespace {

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
      std::uint32_t codePoint = 0;
      const std::size_t n = utf8At(s, i, codePoint);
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

const char* severityName(Severity s) { return s == Severity::Error ? "error" : "warning"; }

std::string findingKindsList() {
  std::string out;
  for (const FindingKindInfo& kind : kFindingKinds)
    out += std::string(kind.code) + "\t" + severityName(kind.severity) + "\t" + kind.about + "\n";
  return out;
}

Finding makeFinding(FindingKind kind, std::string path, int line, std::string message, int column) {
  return Finding{std::move(path),   line, column, kind, findingKind(kind).severity,
                 std::move(message)};
}

std::string formatFinding(const Finding& f) {
  // A path that holds control bytes or bytes that are not UTF-8 is shown with them escaped,
  // so that the line stays one line on a terminal.
  const std::string shown = quoted(f.path);
  std::string out = shown.substr(1, shown.size() - 2);
  if (f.line > 0) {
    out += ":" + std::to_string(f.line);
    if (f.column > 0) out += ":" + std::to_string(f.column);
  }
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
           "\", \"message\": " + jsonString(f.message) +
           ", \"code\": " + jsonString(findingKind(f.kind).code) + "}";
  }
  out += findings.empty() ? "]" : "\n]";
  out += ", \"errors\": " + std::to_string(errors) +
         ", \"warnings\": " + std::to_string(findings.size() - errors) + "}\n";
  return out;
}

}  // namespace tourkit
