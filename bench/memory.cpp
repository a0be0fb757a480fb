// 4. Memory: resident memory (VmRSS) over 100 choices of the benchmark room through the
// menu's own chooseRoom.
#include <SDL_opengl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "menu/menu.h"
#include "sections.h"
#include "textures/room_loader.h"
#include "tour/data_layout.h"

// Returns false when the tour cannot be entered, the tour does not list kBenchRooms rooms, or the
// room left after the last choice does not hold kBenchPanoramas textures; a missed growth goal
// only adds to t.goalsMissed.
bool benchMemory(const Options& o, const std::string& tourDir, Table& t) {
  if (!enterTour(tourDir)) return false;
  const std::vector<std::string> names = loadRoomNames();
  if (names.size() != kBenchRooms) return false;
  Room current;
  const std::int64_t before = residentBytes();
  // Pairs of (choice number, resident bytes), taken after choices 1, 10 and 100, so after the loop
  // it always holds three entries.
  std::vector<std::pair<int, std::int64_t>> marks;
  // chooseRoom says "Button 0 pressed!" on standard output each time; keep it off the table.
  std::fflush(stdout);
  // The flush above sends output buffered so far to the real standard output before descriptor 1
  // is pointed at /dev/null; savedOut keeps the original to put back.
  const int savedOut = dup(1);
  const int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 1);
  for (int i = 1; i <= 100; ++i) {
    chooseRoom(kBenchRoomIndex, names, current);
    // Waits for the GL work of the choice to finish, so each mark counts memory after its uploads.
    glFinish();
    if (i == 1 || i == 10 || i == 100) marks.push_back({i, residentBytes()});
  }
  // Flushes chooseRoom's buffered text while descriptor 1 still points at /dev/null; without it,
  // that text would reach the table once standard output is restored.
  std::fflush(stdout);
  dup2(savedOut, 1);
  close(savedOut);
  close(devNull);
  const bool sane = current.textures.size() == kBenchPanoramas;
  releaseRoom(current);
  (void)o;

  heading(t, "4. Resident memory (VmRSS) over repeated chooseRoom of the benchmark room");
  row(t, "before the first choice", mebibytes(static_cast<double>(before)));
  for (const auto& m : marks)
    row(t, "after " + std::to_string(m.first) + " choice(s)",
        mebibytes(static_cast<double>(m.second)));
  // Growth runs from after choice 1 to after choice 100, so the first choice's own allocations do
  // not count against the 2 MiB goal.
  const double growth = static_cast<double>(marks.back().second - marks.front().second);
  const bool met = growth <= 2.0 * 1024 * 1024;
  if (!met) ++t.goalsMissed;
  row(t, "after 100 - after 1", mebibytes(growth),
      std::string("goal <= 2 MiB: ") + (met ? "met" : "MISSED"));
  return sane;
}
