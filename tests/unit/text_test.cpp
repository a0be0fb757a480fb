// Line reading and number reading of the tour's text files.
#include "tour/text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "menu/menu.h"
#include "support/test_support.h"

namespace {
// Collects every line readLine gives until it returns false.
std::vector<std::string> lines(const std::string& bytes) {
  LineSource f = linesFromBytes(bytes);
  std::vector<std::string> out;
  std::string line;
  while (readLine(f, line)) out.push_back(line);
  return out;
}
using Lines = std::vector<std::string>;
}  // namespace

TEST(LineReader, LineEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines expected;
  } cases[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF reads as LF", "a\r\nb\r\n", {"a", "b"}},
      {"last line without LF", "a\nb", {"a", "b"}},
      {"nothing after the last LF", "a\n", {"a"}},
      {"empty lines are lines", "\n\nx\n", {"", "", "x"}},
      {"lone CR stays in the line", "a\rb\nc\r", {"a\rb", "c\r"}},
      {"only the CR right before LF goes", "a\r\r\n", {"a\r"}},
      {"0x1A ends the file",
       "a\nb\x1a"
       "c\nd\n",
       {"a", "b"}},
      {"0x1A at a line start",
       "a\n\x1a"
       "b\n",
       {"a"}},
      {"blanks are kept", " a \t\n", {" a \t"}},
      {"NUL bytes are kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"empty file", "", {}},
  };
  // Only the CR right before an LF is removed, and a 0x1A byte ends the file even in the middle of
  // a line, dropping the rest of that line.
  for (const Case& c : cases) EXPECT_EQ(lines(c.bytes), c.expected) << c.name;
}

TEST(LineReader, RoomListReadsCrLfAndLfAlike) {
  // The empty second line stays a room name. The expected paths show it placed between "data/" and
  // the next "/" as it stands.
  LineSource lf = linesFromBytes("hall\n\nlab\n");
  LineSource crlf = linesFromBytes("hall\r\n\r\nlab");
  const Lines names = parseRoomNames(lf);
  EXPECT_EQ(names, (Lines{"hall", "", "lab"}));
  EXPECT_EQ(parseRoomNames(crlf), names);
  EXPECT_EQ(roomIconPath(names[1]), "data//icon.jpg");
  EXPECT_EQ(roomDirectory(names[1]), "data//");
}

TEST(Numbers, ReadAsAtofAndAtoi) {
  struct Case {
    const char* text;
    float decimal;
    std::int32_t integer;
  } cases[] = {
      {"0", 0, 0},
      {"2.5", 2.5f, 2},
      {"3.7", 3.7f, 3},
      {"1,5", 1, 1},
      {"  -4.25e1x", -42.5f, -4},
      {"+7", 7, 7},
      {"-", 0, 0},
      {"eof", 0, 0},
      {"EOF", 0, 0},
      {"", 0, 0},
      {"\t\v\f\r 12", 12, 12},
      {"0.1", 0.1f, 0},
      {"2147483647", 2147483647.0f, INT_MAX},
      {"2147483648", 2147483648.0f, INT_MAX},
      {"-2147483648", -2147483648.0f, INT_MIN},
      {"-2147483649", -2147483649.0f, INT_MIN},
      {"99999999999999999999999", 1e23f, INT_MAX},
      {"-99999999999999999999999", -1e23f, INT_MIN},
  };
  // Both readers skip leading blanks and stop at the first character that cannot continue a
  // number, so "1,5" gives 1 and "-" or "eof" give 0. The integer reader clamps to the int32
  // range, "2147483648" giving INT_MAX, while the decimal keeps the float nearest the value.
  for (const auto& c : cases) {
    EXPECT_EQ(readDecimal(c.text), c.decimal) << c.text;
    EXPECT_EQ(readInteger(c.text), c.integer) << c.text;
  }
  // 0.1 is kept as the 32-bit float nearest to it, not the double.
  EXPECT_EQ(readDecimal("0.1"), static_cast<float>(0.1));
}

TEST(Numbers, ValuesPastLargeFloatsAndLongLines) {
  // Digit strings of any length clamp to INT_MAX without overflowing, and a decimal past the float
  // range reads as infinity.
  EXPECT_EQ(readInteger(std::string(100000, '9')), INT_MAX);
  EXPECT_EQ(readInteger("1" + std::string(100000, '0') + "x"), INT_MAX);
  EXPECT_TRUE(std::isinf(readDecimal("1e400")));
}

TEST(Quoted, InvisibleBytesShowAsEscapes) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"data/hall/north.jpg", "'data/hall/north.jpg'"},
      {"Hall ", "'Hall '"},  // a blank at the end shows inside the quotes
      {std::string("data/a\0b\r/\x7f", 11), "'data/a\\x00b\\x0d/\\x7f'"},
      {"data/caf\xc3\xa9/", "'data/caf\xc3\xa9/'"},  // UTF-8 stays
      {"\xef\xbb\xbfhall", "'\\ufeffhall'"},         // a byte-order mark
      {"a\xc2\xa0"
       "b\xe2\x80\x8b",
       "'a\\u00a0b\\u200b'"},              // no-break and zero-width spaces
      {"bad\xff\xc3", "'bad\\xff\\xc3'"},  // not UTF-8
      {"back\\slash", "'back\\\\slash'"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted(c.name), c.shown) << c.shown;
}

namespace {
// A stream that gives its bytes and then fails with EIO, as a disk that goes bad does.
struct FailingStream {
  // The bytes the stream hands out, and how many of them it has handed out so far.
  std::string bytes;
  std::size_t pos = 0;
};

// The read function for fopencookie. It copies at most size bytes per call and, once all bytes are
// given, sets errno to EIO and returns -1 instead of 0 for the end.
ssize_t readThenFail(void* cookie, char* buffer, std::size_t size) {
  auto* s = static_cast<FailingStream*>(cookie);
  if (s->pos == s->bytes.size()) {
    errno = EIO;
    return -1;
  }
  const std::size_t n = std::min(size, s->bytes.size() - s->pos);
  std::memcpy(buffer, s->bytes.data() + s->pos, n);
  s->pos += n;
  return static_cast<ssize_t>(n);
}
}  // namespace

TEST(LineReader, ReadErrorKeepsTheLinesBeforeIt) {
  // "partial" has no LF when the read fails, so the list keeps only the whole lines before the
  // failure.
  FailingStream stream{"hall\nlab\npartial"};
  LineSource lines;
  // Only a read function is given: the stream cannot be written or sought, and closing it frees
  // nothing of the FailingStream.
  lines.file =
      fopencookie(&stream, "r", cookie_io_functions_t{readThenFail, nullptr, nullptr, nullptr});
  ASSERT_NE(lines.file, nullptr);
  EXPECT_EQ(parseRoomNames(lines), (Lines{"hall", "lab"}));
  EXPECT_EQ(lines.readError, EIO);
  closeLines(lines);
}

TEST(LineReader, OnlyRegularFilesOpenAndNothingBlocks) {
  // Covers a named pipe, a directory, a missing path and a regular file in one temporary folder.
  const TempDir dir("ostrivane-files");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  writeFile(dir + "/list", "a\nb");
  LineSource lines;
  std::string error;
  // A named pipe with no writer would block a plain open for ever.
  EXPECT_FALSE(openLines(dir + "/pipe", lines, error));
  EXPECT_NE(error.find("named pipe"), std::string::npos) << error;
  EXPECT_FALSE(openLines(dir, lines, error));
  EXPECT_NE(error.find("directory"), std::string::npos) << error;
  EXPECT_FALSE(openLines(dir + "/none", lines, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  ASSERT_TRUE(openLines(dir + "/list", lines, error)) << error;
  EXPECT_EQ(parseRoomNames(lines), (Lines{"a", "b"}));
  // The last line "b" has no LF, yet it still counts, and the count is 2.
  EXPECT_EQ(lines.lineNumber, 2);
  closeLines(lines);
}
