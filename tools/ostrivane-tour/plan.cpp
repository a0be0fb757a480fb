// ostrivane-tour plan: draws each room's plan as a PNG picture.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ostrivane-tour/commands.h"
#include "tour/data_layout.h"
#include "tourkit/checking/checks.h"
#include "tourkit/publishing/plan_folder.h"
#include "tourkit/publishing/result_folder.h"

namespace {
// An empty TOUR on the command line means the current folder.
struct PlanOptions {
  std::string tour = ".";
  std::string out;
  bool force = false;
};
}  // namespace

CommandRun addPlanCommand(CLI::App& command) {
  auto options = std::make_shared<PlanOptions>();
  command.add_option("TOUR", options->tour,
                     "The directory that holds data/ (default: here), or a description (.toml): "
                     "then the tour it would build, made in a temporary folder");
  command
      .add_option("-o,--output", options->out,
                  "Directory to write ROOM.png into; made anew, all or nothing (files you "
                  "put there are kept)")
      ->required()
      ->check(folderToWrite());
  command.add_flag("--force", options->force,
                   "Replace plans in the directory that were edited since they were drawn");
  command.footer(
      "Each picture shows the plan with every point (index and picture), the links, the "
      "mini-map's window around point 0 and, in red, points that can never be shown or that "
      "a finding names; below it, a strip of each panorama.");
  return [options] {
    // A regular file is taken as a description and planned through a temporary build; anything
    // else is read as a tour folder.
    if (isDescription(options->tour))
      return planDescriptionCommand(options->tour, options->out, options->force);
    tourkit::TourRead tour;
    std::string error;
    if (!tourkit::readTour(options->tour, {}, tour, error)) {
      std::fprintf(stderr, "ostrivane-tour plan: %s: %s\n", ::quoted(options->tour).c_str(),
                   error.c_str());
      return 2;
    }
    std::error_code ec;
    // When the room list did not open and there is no data/ either, the folder is no tour at all,
    // and the advice names any description beside it. When data/ is there, the message below says
    // why its list would not open.
    if (!tour.listOpened &&
        !std::filesystem::is_directory(std::filesystem::path(options->tour) / kDataFolder, ec)) {
      std::fprintf(stderr, "ostrivane-tour plan: %s\n", noTourAdvice(options->tour).c_str());
      return 2;
    }
    if (!tour.listOpened) {
      std::fprintf(stderr,
                   "ostrivane-tour plan: %s: cannot open the room list: %s (a tour is "
                   "the folder that holds %s)\n",
                   ::quoted(options->tour + "/" + kRoomListPath).c_str(), tour.listError.c_str(),
                   kRoomListPath);
      return 2;
    }
    // Outside entries are warnings only; planning goes on.
    for (const tourkit::TourRead::Outside& o : tour.outside)
      std::fprintf(stderr, "ostrivane-tour plan: warning: %s: %s\n", ::quoted(o.path).c_str(),
                   tourkit::outsideMessage(o).c_str());
    // On a terminal, one line is rewritten in place, such as "3 of 5 rooms"; elsewhere, each file
    // written gets a line of its own.
    const bool terminal = isatty(STDERR_FILENO);
    std::size_t done = 0;
    auto progress = [&](const std::string& file) {
      ++done;
      if (terminal)
        std::fprintf(stderr, "\rostrivane-tour plan: %zu of %zu rooms", done, tour.rooms.size());
      else
        std::fprintf(stderr, "ostrivane-tour plan: wrote %s\n", ::quoted(file).c_str());
    };
    // Set before writing, so that an interrupt removes the folder being written in.
    tourkit::catchInterrupts();
    const bool ok = tourkit::writePlans(tour, options->out, options->force, error, progress);
    // Ends the rewritten progress line, but only if one was printed.
    if (terminal && done) std::fputc('\n', stderr);
    if (!ok) {
      std::fprintf(stderr, "ostrivane-tour plan: %s\n", error.c_str());
      return 2;
    }
    // If kMenuRooms were 8 and 3 rooms lay past it, this names rooms 8 to 10 as getting no plan.
    // It is said after success and does not change the status.
    if (tour.roomsPastMenu > 0)
      std::fprintf(stderr,
                   "ostrivane-tour plan: rooms %zu to %zu get no plan: the menu shows "
                   "only the first %zu\n",
                   tourkit::kMenuRooms, tourkit::kMenuRooms + tour.roomsPastMenu - 1,
                   tourkit::kMenuRooms);
    return 0;
  };
}
