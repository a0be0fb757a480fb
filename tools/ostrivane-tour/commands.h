// The commands of ostrivane-tour, each in a file of its own: main names it and says what it
// does (its table of commands); the file adds the command's options to its part of the command
// line and returns what main runs when it was chosen, which returns the exit status.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

using CommandRun = std::function<int()>;

CommandRun addInitCommand(CLI::App& command);
CommandRun addCheckCommand(CLI::App& command);
CommandRun addPlanCommand(CLI::App& command);
CommandRun addBuildCommand(CLI::App& command);
CommandRun addWebCommand(CLI::App& command);

// The check on a folder to write in: an empty name is none (a usage error, status 2).
inline CLI::Validator folderToWrite() {
  return CLI::Validator(
      [](const std::string& value) {
        return value.empty() ? std::string("an empty name is no folder to write in") : "";
      },
      "FOLDER");
}
