// Loading a room: its description read as it streams, its panoramas made textures.
#include "textures/room_loader.h"

#include <cstdio>
#include <cstring>

#include "textures/texture.h"
#include "tour/data_layout.h"
#include "tour/room_file.h"
#include "tour/text.h"

Room loadRoom(const std::string& directory) {
  const std::string path = directory + kRoomFileName;
  const std::string shown = quoted(path);
  LineSource lines;
  std::string error;
  if (!openLines(path, lines, error))
    std::fprintf(stderr, "%s: %s: cannot open room description: %s\n", kProgramName, shown.c_str(),
                 error.c_str());
  Room room;
  RoomDescription d = parseRoomDescription(lines, false, [&](const std::string& name, int) {
    room.textures.push_back(loadTexture(directory + name));
  });
  closeLines(lines);
  if (lines.readError)
    std::fprintf(stderr, "%s: %s: reading stopped at line %d: %s\n", kProgramName, shown.c_str(),
                 lines.lineNumber + 1, std::strerror(lines.readError));
  if (d.pointCutShort)
    std::fprintf(stderr,
                 "%s: %s: the file ends inside a point's three lines; that point is dropped\n",
                 kProgramName, shown.c_str());
  if (d.linkCutShort)
    std::fprintf(stderr,
                 "%s: %s: the file ends after the first line of a link; that link is dropped\n",
                 kProgramName, shown.c_str());

  room.points = std::move(d.points);
  room.links = std::move(d.links);
  for (const std::string& problem : roomProblems(room))
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, shown.c_str(), problem.c_str());
  return room;
}

void releaseRoom(Room& room) {
  unloadTextures(room.textures);
  room = Room{};
}
