// Strings and numbers written as TOML, in the forms that read back exactly.
#include "tourkit/base/toml_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tourkit {

std::string tomlString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string tomlNumber(double v) {
  // TOML's integer -0 is plain 0, so a negative zero needs its point.
  if (v == 0 && std::signbit(v)) return "-0.0";
  char buffer[64];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string out(buffer, r.ptr);
  // to_chars writes a whole number of up to 21 digits without a point or exponent; past
  // 1e15 that may be more than a TOML integer holds, so it becomes a float.
  if (out.find_first_of(".e") == std::string::npos && std::fabs(v) >= 1e15) out += ".0";
  return out;
}

}  // namespace tourkit
