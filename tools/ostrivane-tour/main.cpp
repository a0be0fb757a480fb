// ostrivane-tour: the tour authors' tool, in git's shape: ostrivane-tour COMMAND [options].
// Each command lives in its own file (init.cpp, check.cpp, plan.cpp, build.cpp, web.cpp,
// edit.cpp) and works through tools/tourkit, which reads tours with the viewer's own code.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "ostrivane-tour/commands.h"
#include "tour/text.h"

#ifndef OSTRIVANE_VERSION
#define OSTRIVANE_VERSION "0"
#endif

namespace {

// Every command, in the order the help lists them; the messages below name them from here.
struct CommandRow {
  const char* name;
  const char* summary;
  CommandRun (*add)(CLI::App& command);
};
const CommandRow kCommands[] = {
    {"init", "Writes a first description of a tour from a folder of photos.", addInitCommand},
    {"check", "Reports every fault of a tour, as the program would meet it.", addCheckCommand},
    {"plan", "Draws each room's plan as a PNG picture.", addPlanCommand},
    {"build", "Makes a whole tour from a TOML description and photos.", addBuildCommand},
    {"web",
     "Publishes a tour as a static web site: the web edition, titled with the tour's title, "
     "the tour's data/, and a poster of its menu that the page shows until the program runs.",
     addWebCommand},
    {"edit",
     "Serves a description to a browser on this machine for editing by looking; every change "
     "is written into the file at once.",
     addEditCommand},
};

// "init, check, plan, build, web or edit" (with "or" as last).
std::string commandNames(const char* last) {
  std::string names;
  const std::size_t count = std::size(kCommands);
  for (std::size_t i = 0; i < count; ++i)
    names += (i == 0          ? ""
              : i + 1 < count ? ", "
                              : std::string(" ") + last + " ") +
             std::string(kCommands[i].name);
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Describes, checks, draws, builds and publishes Ostrivane panorama tours.",
               "ostrivane-tour"};
  app.set_version_flag("--version", "ostrivane-tour " OSTRIVANE_VERSION);
  app.require_subcommand(1);
  CLI::App* chosen[std::size(kCommands)];
  CommandRun runs[std::size(kCommands)];
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    chosen[i] = app.add_subcommand(kCommands[i].name, kCommands[i].summary);
    runs[i] = kCommands[i].add(*chosen[i]);
  }
  if (argc < 2) {
    std::fprintf(stderr, "ostrivane-tour: a command is required: %s (ostrivane-tour --help)\n",
                 commandNames("or").c_str());
    return 2;
  }
  // A first word that is no option and no command: named, with the commands there are.
  if (argv[1][0] != '-') {
    bool known = false;
    for (const CommandRow& command : kCommands)
      known = known || argv[1] == std::string(command.name);
    if (!known) {
      std::fprintf(stderr,
                   "ostrivane-tour: %s is not a command; the commands are %s (ostrivane-tour "
                   "--help)\n",
                   quoted(argv[1]).c_str(), commandNames("and").c_str());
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
  for (std::size_t i = 0; i < std::size(kCommands); ++i)
    if (chosen[i]->parsed()) return runs[i]();
  return 2;
}
