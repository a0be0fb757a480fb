// The subcommands of ostrivane-tour, each in a file of its own: it adds its options to the
// program's command line and runs when chosen. A command's run returns the exit status.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

struct Command {
  CLI::App* options = nullptr;  // the subcommand, with its options
  std::function<int()> run;     // what main runs when it was chosen
};

Command addCheckCommand(CLI::App& app);
Command addPlanCommand(CLI::App& app);
Command addBuildCommand(CLI::App& app);
Command addWebCommand(CLI::App& app);
Command addInitCommand(CLI::App& app);

// The check on a folder to write in: an empty name is none (a usage error, status 2).
inline CLI::Validator folderToWrite() {
  return CLI::Validator(
      [](const std::string& value) {
        return value.empty() ? std::string("an empty name is no folder to write in") : "";
      },
      "FOLDER");
}
