// Loading a room: its description read as it streams, its panoramas made textures.
#include "tour/room.h"

#include <SDL_opengl.h>

#include <cstdio>
#include <cstring>

#include "tour/data_layout.h"
#include "tour/texture.h"

// The room goes on loading even when its description cannot be opened: the message is printed, and
// the parse and the checks below still run on whatever lines gives.
Room loadRoom(const std::string& directory) {
  const std::string path = directory + kRoomFileName;
  const std::string shown = quoted(path);
  LineSource lines;
  std::string error;
  if (!openLines(path, lines, error))
    std::fprintf(stderr, "%s: %s: cannot open room description: %s\n", kProgramName, shown.c_str(),
                 error.c_str());
  Room room;
  // Each picture becomes a texture as its name line is read, so room.textures holds one entry per
  // picture line in file order; a point's textureIndex is counted in that order.
  RoomDescription d = parseRoomDescription(lines, false, [&](const std::string& name, int) {
    room.textures.push_back(loadTexture(directory + name, GL_RGB));
  });
  closeLines(lines);
  // lineNumber counts the lines read so far, so the line that failed to read is the one after it.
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
  // roomProblems reads points, links and textures from room, so points and links must be moved in
  // before it runs.
  for (const std::string& problem : roomProblems(room))
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, shown.c_str(), problem.c_str());
  return room;
}

void releaseRoom(Room& room) {
  if (!room.textures.empty())
    glDeleteTextures(static_cast<GLsizei>(room.textures.size()), room.textures.data());
  // Resetting to an empty Room means a second releaseRoom deletes nothing.
  room = Room{};
}
