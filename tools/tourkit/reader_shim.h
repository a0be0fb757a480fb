// TEMPORARY stand-in for the readers that src/tour is gaining (line numbers, streaming lines,
// quoted names); removed once they land on main.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tour/text.h"
#include "tour/tour.h"

namespace tourkit {

// Opening with O_NONBLOCK returns at once even for a FIFO with no writer; the file is then
// accepted only if fstat shows a regular file, and on any refusal the descriptor is closed and -1
// returned with the reason in error.
inline int openTourFile(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file";
    ::close(fd);
    return -1;
  }
  // Blocking is switched back on so that later reads through the stream wait for data normally.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Lines come from file when it is set, else from bytes starting at pos; once ended is set it stays
// set, and lineNumber counts the lines handed out so far.
struct LineSource {
  std::FILE* file = nullptr;
  std::string bytes;
  std::size_t pos = 0;
  bool ended = false;
  int readError = 0;
  int lineNumber = 0;
};

inline LineSource linesFromBytes(std::string bytes) {
  LineSource s;
  s.bytes = std::move(bytes);
  return s;
}

inline bool openLines(const std::string& path, LineSource& out, std::string& error) {
  const int fd = openTourFile(path, error);
  if (fd < 0) return false;
  out = LineSource{};
  // The stream owns the descriptor from here on, and closeLines releases both through fclose.
  out.file = fdopen(fd, "rb");
  return true;
}

inline bool readLine(LineSource& s, std::string& line) {
  if (s.ended) return false;
  line.clear();
  bool any = false;
  for (;;) {
    int c;
    if (s.file) {
      c = std::fgetc(s.file);
    } else {
      c = s.pos < s.bytes.size() ? static_cast<unsigned char>(s.bytes[s.pos++]) : EOF;
    }
    if (c == EOF || c == 0x1a) {
      s.ended = true;
      if (!any) return false;
      ++s.lineNumber;
      return true;
    }
    any = true;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ++s.lineNumber;
      return true;
    }
    line += static_cast<char>(c);
  }
}

// Clearing file makes a second call do nothing.
inline void closeLines(LineSource& s) {
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}

inline std::string quoted(const std::string& name) { return "'" + printablePath(name) + "'"; }

// The *Lines vectors hold the line number of each entry, with two per point-line pair for links;
// each *End is the line of the section's closing "-", "eof" or empty line, and stays 0 when input
// ends first.
struct RoomDescription {
  std::vector<std::string> pictures;
  std::vector<int> pictureLines;
  std::vector<ViewPoint> points;
  std::vector<int> pointLines;
  std::vector<std::int32_t> links;
  std::vector<int> linkLines;
  std::vector<std::string> pointText;
  std::vector<std::string> linkText;
  int picturesEnd = 0;
  int pointsEnd = 0;
  int linksEnd = 0;
  bool pointCutShort = false;
  bool linkCutShort = false;
};

inline RoomDescription parseRoomDescription(
    LineSource& lines, bool keepText = false,
    const std::function<void(const std::string& name, int line)>& onPicture = {}) {
  RoomDescription d;
  std::string line;
  while (readLine(lines, line)) {
    if (line == "-") {
      d.picturesEnd = lines.lineNumber;
      break;
    }
    d.pictures.push_back(line);
    d.pictureLines.push_back(lines.lineNumber);
    if (onPicture) onPicture(line, lines.lineNumber);
  }
  // Without the pictures' "-" line, points and links stay empty.
  if (!d.picturesEnd) return d;
  while (readLine(lines, line)) {
    if (line == "-") {
      d.pointsEnd = lines.lineNumber;
      break;
    }
    ViewPoint p;
    const int first = lines.lineNumber;
    // Each point takes three lines: x, y, then picture index; with keepText, pointText gains all
    // three, so it holds three strings per point.
    std::string text[3] = {line};
    p.x = readDecimal(line);
    if (!readLine(lines, line)) {
      d.pointCutShort = true;
      break;
    }
    text[1] = line;
    p.y = readDecimal(line);
    if (!readLine(lines, line)) {
      d.pointCutShort = true;
      break;
    }
    text[2] = line;
    p.textureIndex = readInteger(line);
    d.points.push_back(p);
    d.pointLines.push_back(first);
    if (keepText) d.pointText.insert(d.pointText.end(), text, text + 3);
  }
  if (!d.pointsEnd) return d;
  while (readLine(lines, line)) {
    // Links come in pairs of lines; "3\n5\neof" gives links {3, 5}, and a lone last line sets
    // linkCutShort.
    if (line.empty() || line == "eof") {
      d.linksEnd = lines.lineNumber;
      break;
    }
    const int firstLine = lines.lineNumber;
    const std::string firstText = line;
    if (!readLine(lines, line)) {
      d.linkCutShort = true;
      break;
    }
    d.links.push_back(readInteger(firstText));
    d.links.push_back(readInteger(line));
    d.linkLines.push_back(firstLine);
    d.linkLines.push_back(lines.lineNumber);
    if (keepText) {
      d.linkText.push_back(firstText);
      d.linkText.push_back(line);
    }
  }
  return d;
}

// Every line, empty ones included, becomes a name.
inline std::vector<std::string> parseRoomNames(LineSource& lines) {
  std::vector<std::string> names;
  std::string line;
  while (readLine(lines, line)) names.push_back(line);
  return names;
}

}  // namespace tourkit
