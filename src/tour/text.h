// Text-mode reading of the tour's text files ("data/rooms.inf", each room's "info.rm"),
// line by line as the file streams in: a line ends at LF, a CR right before that LF is not
// part of it (a CR elsewhere stays), a 0x1A byte ends the file, and numbers read as atof
// and atoi read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Lines from an open file, read as they are asked for, or from bytes held in memory.
struct LineSource {
  std::FILE* file = nullptr;  // owned; closeLines closes it. Null: read from bytes
  std::string bytes;
  std::size_t pos = 0;
  bool ended = false;  // a 0x1A, the end of the file or a read error was met
  int readError = 0;   // errno of a read error, 0 if none
  int lineNumber = 0;  // number of the line read last, counted from 1
  // Bytes of a line kept, 0 for all: the rest of a longer line is read past, not kept (the
  // authors' tools bound their memory and messages so; the program reads lines whole).
  std::size_t lineLimit = 0;
  int firstLongLine = 0;  // the number of the first line cut at lineLimit, or 0
};

LineSource linesFromBytes(std::string bytes);

// Opens path (through openTourFile: never blocks, regular files only) for line reading. On
// failure returns false with the reason in error.
bool openLines(const std::string& path, LineSource& out, std::string& error);

// Takes the next line. Returns false when nothing is left: a last line without an LF is
// still a line as long as it holds at least one byte. A read error ends the lines there
// (readError says so); the part of a line read before it is dropped.
bool readLine(LineSource& lines, std::string& line);

void closeLines(LineSource& lines);

// As atof: leading white space, sign, digits, point, exponent; 0 where no number starts.
// The double is rounded to the nearest 32-bit float.
float readDecimal(const std::string& line);

// As atoi: leading white space, sign, decimal digits; 0 where no number starts. Values
// beyond the 32-bit range saturate at INT32_MIN or INT32_MAX.
std::int32_t readInteger(const std::string& line);

// Length of the well-formed UTF-8 sequence that starts at s[i], with its code point, or 0
// where the bytes there are not UTF-8 (overlong forms and surrogates included).
std::size_t utf8At(const std::string& s, std::size_t i, std::uint32_t& codePoint);

// A name or path as every message shows it: in single quotes, with control bytes, a
// byte-order mark and bytes that are not UTF-8 written as escapes (\x0d, \ufeff, \xff),
// so that a blank at the end or an invisible character shows.
std::string quoted(const std::string& name);
