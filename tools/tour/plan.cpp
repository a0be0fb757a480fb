// ostrivane-tour plan: draws each room's plan as a png picture.
#include <cstdio>

#include "tour/commands.h"

Command addPlanCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand("plan", "Draws each room's plan as a PNG picture.");
  return {command, [] {
            std::fprintf(stderr, "ostrivane-tour plan: not built yet\n");
            return 2;
          }};
}
