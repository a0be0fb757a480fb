// ostrivane-tour build: makes a whole tour from a toml description and photos.
#include <cstdio>

#include "tour/commands.h"

Command addBuildCommand(CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("build", "Makes a whole tour from a TOML description and photos.");
  return {command, [] {
            std::fprintf(stderr, "ostrivane-tour build: not built yet\n");
            return 2;
          }};
}
