// ostrivane-tour check: reports every fault of a tour, as the program would meet it.
#include <cstdio>

#include "tour/commands.h"

Command addCheckCommand(CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("check", "Reports every fault of a tour, as the program would meet it.");
  return {command, [] {
            std::fprintf(stderr, "ostrivane-tour check: not built yet\n");
            return 2;
          }};
}
