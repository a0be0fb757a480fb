// The commands of ostrivane-tour, each in a file of its own: main names it and says what it
// does (its table of commands); the file adds the command's options to its part of the command
// line and returns what main runs when it was chosen, which returns the exit status.
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tourkit/base/finding.h"

using CommandRun = std::function<int()>;

CommandRun addInitCommand(CLI::App& command);
CommandRun addCheckCommand(CLI::App& command);
CommandRun addPlanCommand(CLI::App& command);
CommandRun addBuildCommand(CLI::App& command);
CommandRun addWebCommand(CLI::App& command);
CommandRun addEditCommand(CLI::App& command);

// Prints check's findings (text as compilers print, or JSON) on standard output; the exit
// status: 1 when one is an error, else 0.
int printFindings(std::vector<tourkit::Finding> findings, bool json, bool werror);

// A command's TOUR that is a file: a description, which check and plan take too.
bool isDescription(const std::string& path);
// What check and plan say of a folder that holds no data/: what a tour is, and how to check or
// build a description that lies there.
std::string noTourAdvice(const std::string& folder);
// check DESCRIPTION: what build would say of it, with nothing written; the exit status.
int checkDescriptionCommand(const std::string& description, bool json, bool werror);
// plan DESCRIPTION -o DIR: the plans of the tour it would build; the exit status.
int planDescriptionCommand(const std::string& description, const std::string& out, bool force);

// The folder that holds the running tool; empty when it cannot be told.
std::filesystem::path toolFolder();
// The web program's folder (index.html, ostrivane.js, ostrivane.wasm), which web publishes and
// edit previews with: the one given (--program, else OSTRIVANE_WEB_PAGE), else the one
// installed with the tool, or for a tool run from its build tree, the source tree's
// build-web/page. False, with where it looked and what to do, when it is not there.
bool findWebProgram(const std::string& given, std::filesystem::path& page, std::string& error);

// The check on a folder to write in: an empty name is none (a usage error, status 2).
inline CLI::Validator folderToWrite() {
  return CLI::Validator(
      [](const std::string& value) {
        return value.empty() ? std::string("an empty name is no folder to write in") : "";
      },
      "FOLDER");
}
