// ostrivane-tour: the tour authors' tool, in git's shape: ostrivane-tour COMMAND [options].
// Each command lives in its own file (init.cpp, check.cpp, plan.cpp, build.cpp, web.cpp) and works
// through tools/tourkit, which reads tours with the viewer's own code.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "ostrivane-tour/commands.h"
#include "tour/text.h"

#ifndef OSTRIVANE_VERSION
#define OSTRIVANE_VERSION "0"
#endif

int main(int argc, char** argv) {
  CLI::App app{"Describes, checks, draws, builds and publishes Ostrivane panorama tours.",
               "ostrivane-tour"};
  app.set_version_flag("--version", "ostrivane-tour " OSTRIVANE_VERSION);
  app.require_subcommand(1);
  const Command commands[] = {addInitCommand(app), addCheckCommand(app), addPlanCommand(app),
                              addBuildCommand(app), addWebCommand(app)};
  if (argc < 2) {
    std::fprintf(stderr,
                 "ostrivane-tour: a command is required: init, check, plan, build or web "
                 "(ostrivane-tour --help)\n");
    return 2;
  }
  // A first word that is no option and no command: named, with the commands there are.
  if (argv[1][0] != '-') {
    bool known = false;
    for (const Command& command : commands) known = known || command.options->check_name(argv[1]);
    if (!known) {
      std::fprintf(stderr,
                   "ostrivane-tour: %s is not a command; the commands are init, check, plan, "
                   "build and web (ostrivane-tour --help)\n",
                   quoted(argv[1]).c_str());
      return 2;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here with status 0; a command line that cannot be parsed
    // ends with 2, as for any run that could not start.
    return app.exit(e) == 0 ? 0 : 2;
  }
  for (const Command& command : commands)
    if (command.options->parsed()) return command.run();
  return 2;
}
