// A room's description file ("info.rm"), read and written without GL: the tools and the
// fuzzers link it alone; textures/room_loader.h loads a whole room from it. The file has
// three sections:
//   1. picture names, one per line, ended by a line "-";
//   2. points as groups of three lines (x, y, texture index), ended by "-" where a group starts;
//   3. links as pairs of point-index lines, ended by an empty line, "eof" or the file's end.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tour/text.h"
#include "tour/tour.h"

// What a description file says, with the line each item stands on (counted from 1).
struct RoomDescription {
  std::vector<std::string> pictures;  // names relative to the room's directory
  std::vector<int> pictureLines;      // line of each picture name
  std::vector<ViewPoint> points;
  std::vector<int> pointLines;  // line of each point's x line (its y and index follow it)
  std::vector<std::int32_t> links;
  std::vector<int> linkLines;          // line of each link entry
  std::vector<std::string> pointText;  // with keepText: the three lines of each point
  std::vector<std::string> linkText;   // with keepText: the line of each link entry
  int picturesEnd = 0;         // line of the "-" that ends section 1; 0 when the file ended first
  int pointsEnd = 0;           // line of the "-" that ends section 2; 0 when the file ended first
  int linksEnd = 0;            // line of the empty line or "eof" that ends section 3; 0 at the end
  bool pointCutShort = false;  // the file ended inside a point's three lines; it is dropped
  bool linkCutShort = false;   // the file ended after a link's first line; it is dropped
};

// Reads the three sections. onPicture(name, line) runs as each picture line is read, before
// the next line is (loadRoom, textures/room_loader.h, loads the
// picture there). Nothing after the line that ends
// section 3 is read, so a caller may go on reading the same lines to see what follows.
RoomDescription parseRoomDescription(
    LineSource& lines, bool keepText = false,
    const std::function<void(const std::string& name, int line)>& onPicture = {});

// What a description file is written from: the pictures' names, each point with its
// coordinates as they are to stand in the file (the writer chooses their precision) and its
// picture's index, and the links as pairs of point indexes.
struct RoomFileContent {
  struct Point {
    std::string x, y;
    int picture = 0;
  };
  std::vector<std::string> pictures;
  std::vector<Point> points;
  std::vector<std::pair<int, int>> links;
};

// The text of a description file: the three sections, each ended by "-", the links by
// "eof". parseRoomDescription reads it back as it was given.
std::string roomFileText(const RoomFileContent& content);

// One line per kind of fault that keeps the room, or part of its plan, from being shown:
// no points, a texture index or a link entry out of range.
std::vector<std::string> roomProblems(const Room& room);
