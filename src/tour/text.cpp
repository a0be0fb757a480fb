// Text-mode line reading, atof/atoi number reading and quoting names for messages.
#include "tour/text.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "tour/files.h"

// The file pointer stays null, so nextByte reads these bytes from pos onward instead of from a
// stream.
LineSource linesFromBytes(std::string bytes) {
  LineSource lines;
  lines.bytes = std::move(bytes);
  return lines;
}

bool openLines(const std::string& path, LineSource& out, std::string& error) {
  // Reset first, so a failed open leaves no stale file, position or line count behind.
  out = LineSource{};
  const int fd = openTourFile(path, error);
  if (fd < 0) return false;
  // If fdopen fails, no FILE owns the descriptor yet, so it is closed here by hand.
  out.file = fdopen(fd, "rb");
  if (!out.file) {
    error = std::strerror(errno);
    close(fd);
    return false;
  }
  return true;
}

void closeLines(LineSource& lines) {
  if (lines.file) std::fclose(lines.file);
  lines.file = nullptr;
  // Marking the source ended makes any later readLine return false without touching the closed
  // file.
  lines.ended = true;
}

namespace {
constexpr int kEndOfFileByte = 0x1a;  // text mode ends the file here

// The next byte, or EOF at the end, at a 0x1A or on a read error (which it notes).
int nextByte(LineSource& lines) {
  if (!lines.file) {
    if (lines.pos >= lines.bytes.size()) return EOF;
    // The cast to unsigned char keeps bytes above 0x7F from being taken for EOF (-1).
    return static_cast<unsigned char>(lines.bytes[lines.pos++]);
  }
  const int c = getc_unlocked(lines.file);
  // errno may still be 0 after a failed read; EIO then stands in, so readError is nonzero whenever
  // ferror is set.
  if (c == EOF && std::ferror(lines.file)) lines.readError = errno ? errno : EIO;
  return c;
}
}  // namespace

bool readLine(LineSource& lines, std::string& line) {
  if (lines.ended) return false;
  line.clear();
  bool any = false, cut = false;
  auto ends = [&] {
    ++lines.lineNumber;
    // Only the first cut line is recorded; later cut lines leave it as it is.
    if (cut && lines.firstLongLine == 0) lines.firstLongLine = lines.lineNumber;
    return true;
  };
  for (;;) {
    const int c = nextByte(lines);
    if (c == EOF || c == kEndOfFileByte) {
      lines.ended = true;
      // A read error drops the partial line. With no bytes left, nothing is returned: "ab" with no
      // LF still yields "ab", but an empty tail yields no line.
      if (!any || lines.readError) return false;
      return ends();
    }
    if (c == '\n') {
      // The CR is stripped only on an uncut line, since the last kept byte of a cut line did not
      // stand before the LF.
      if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
      return ends();
    }
    any = true;
    // Once lineLimit bytes are kept, the remaining bytes are still read up to the LF so that the
    // next line starts in the right place.
    if (lines.lineLimit != 0 && line.size() >= lines.lineLimit)
      cut = true;
    else
      line.push_back(static_cast<char>(c));
  }
}

float readDecimal(const std::string& line) {
  return static_cast<float>(std::strtod(line.c_str(), nullptr));
}

std::int32_t readInteger(const std::string& line) {
  const char* p = line.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulate towards the sign so INT32_MIN itself is reachable; clamp once past range.
  const std::int64_t limit =
      negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
               : std::numeric_limits<std::int32_t>::max();
  std::int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // For "2147483648" the positive limit 2147483647 is passed and the value clamps. For
    // "-2147483648" the value equals the negative limit and stays exact.
    if (value > limit) {
      value = limit;
      // The rest of the digits cannot bring it back into range.
      break;
    }
  }
  // The magnitude is at most 2147483648, so negating it in 64 bits and then casting cannot
  // overflow.
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::size_t utf8At(const std::string& s, std::size_t i, std::uint32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  std::size_t n;
  std::uint32_t min;
  // Lead bytes 0xC0 and 0xC1 only begin overlong forms, and 0xF5 and above exceed U+10FFFF, so all
  // of them fall to the return 0.
  if (c >= 0xc2 && c <= 0xdf)
    n = 2, cp = c & 0x1f, min = 0x80;
  else if (c >= 0xe0 && c <= 0xef)
    n = 3, cp = c & 0x0f, min = 0x800;
  else if (c >= 0xf0 && c <= 0xf4)
    n = 4, cp = c & 0x07, min = 0x10000;
  else
    return 0;
  // A sequence cut short by the end of the string is rejected rather than read past.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3f);
  }
  // min rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return n;
}

namespace {
// Characters that print as nothing or as a blank that cannot be told from a space.
bool invisible(std::uint32_t cp) {
  // The C1 controls 0x80 to 0x9F count as invisible as well.
  return cp == 0xa0 || cp == 0xad || (cp >= 0x200b && cp <= 0x200f) || cp == 0x2028 ||
         cp == 0x2029 || cp == 0x2060 || cp == 0xfeff || (cp >= 0x80 && cp < 0xa0);
}
}  // namespace

std::string quoted(const std::string& name) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "'";
  for (std::size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      // Control bytes become two hex digits, so a CR shows as \x0d.
      if (c < 0x20 || c == 0x7f) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      } else if (c == '\\') {
        // The backslash is doubled so that a real backslash cannot pass for an escape.
        out += "\\\\";
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    std::uint32_t cp = 0;
    const std::size_t n = utf8At(name, i, cp);
    // A byte that starts no valid sequence is escaped on its own, and the scan goes on at the next
    // byte.
    if (n == 0) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
    } else if (invisible(cp)) {
      out += "\\u";
      // Every invisible code point is below 0x10000, so four hex digits hold it.
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
      i += n;
    } else {
      out.append(name, i, n);
      i += n;
    }
  }
  return out + "'";
}
