// Reading and writing the room list "data/rooms.inf". No GL here: the tools link this alone.
#include "tour/room_list.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tour/tour.h"

namespace {
// getcwd fails with ERANGE when the buffer is too short, so the buffer is doubled from 4096 bytes.
// It gives up on any other error, or on a failure at a size already past 1 MiB, so the last try is
// 2 MiB. Used only in an error message.
std::string workingDirectory() {
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "(unknown)";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}
}  // namespace

// Every name, the last included, is followed by LF; no names give empty text.
std::string roomListText(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

// Every line read becomes a name as it stands, empty lines too; nothing is trimmed or checked.
std::vector<std::string> parseRoomNames(LineSource& lines) {
  std::vector<std::string> names;
  std::string line;
  while (readLine(lines, line)) names.push_back(line);
  return names;
}

std::vector<std::string> loadRoomNames() {
  LineSource lines;
  std::string error;
  if (!openLines(kRoomListPath, lines, error)) {
    std::fprintf(stderr, "%s: %s: cannot open room list (looked in %s): %s\n", kProgramName,
                 quoted(kRoomListPath).c_str(), quoted(workingDirectory()).c_str(), error.c_str());
    // Callers see an unopenable list as an empty one; only standard error tells the two apart.
    return {};
  }
  // Each line read yields one name, so names.size() + 1 is the line at which a read error stopped.
  std::vector<std::string> names = parseRoomNames(lines);
  closeLines(lines);
  // A read error keeps the rooms read before it.
  if (lines.readError)
    std::fprintf(stderr, "%s: %s: reading stopped at line %zu: %s\n", kProgramName,
                 quoted(kRoomListPath).c_str(), names.size() + 1, std::strerror(lines.readError));
  else if (names.empty())
    std::fprintf(stderr, "%s: %s: the room list names no rooms\n", kProgramName,
                 quoted(kRoomListPath).c_str());
  return names;
}
