// ostrivane-tour check: reports every fault of a tour, as the program would meet it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "ostrivane-tour/commands.h"
#include "tour/data_layout.h"
#include "tourkit/checking/checks.h"

namespace {
// By default the current directory is read, with text output, and neither warnings-as-errors nor
// full decoding.
struct CheckOptions {
  std::string tour = ".";
  bool werror = false;
  bool decode = false;
  std::string format = "text";
  bool listFindings = false;
};
}  // namespace

// The options live in a shared object that the returned closure keeps, so its values are the
// parsed ones when the command runs.
CommandRun addCheckCommand(CLI::App& command) {
  auto options = std::make_shared<CheckOptions>();
  command.add_option("TOUR", options->tour,
                     "The directory that holds data/ (default: here), or a description (.toml): "
                     "then what build would say of it, with nothing written");
  command.add_flag("--werror", options->werror, "Count warnings as errors");
  command.add_flag("--decode", options->decode,
                   "Decode every picture in full, on all cores, to find damage that only "
                   "decoding shows");
  command.add_option("--format", options->format, "Output: text (as compilers print) or json")
      ->check(CLI::IsMember({"text", "json"}));
  command.add_flag("--list-findings", options->listFindings,
                   "Print every kind of finding, one a line: its code, its severity and what it "
                   "means, separated by tabs (no TOUR is read)");
  command.footer(
      "Exit status: 0 when there are no errors, 1 when there are, 2 when the check could not "
      "run.");
  return [options] {
    // Listing the kinds of finding comes first and exits 0 without reading TOUR at all.
    if (options->listFindings) {
      std::fputs(tourkit::findingKindsList().c_str(), stdout);
      return 0;
    }
    // A description goes to checkDescriptionCommand, so neither the data folder test nor --decode
    // applies to it.
    if (isDescription(options->tour))
      return checkDescriptionCommand(options->tour, options->format == "json", options->werror);
    tourkit::ReadOptions read;
    read.decode = options->decode;
    tourkit::TourRead tour;
    std::string error;
    std::error_code ec;
    // Exit status 2 covers a missing data folder, and an error while testing for it, before
    // anything is read. It also covers a read that fails. Once a tour is read, only printFindings
    // decides, between 0 and 1.
    if (!std::filesystem::is_directory(std::filesystem::path(options->tour) / kDataFolder, ec)) {
      std::fprintf(stderr, "ostrivane-tour check: %s\n", noTourAdvice(options->tour).c_str());
      return 2;
    }
    if (!tourkit::readTour(options->tour, read, tour, error)) {
      std::fprintf(stderr, "ostrivane-tour check: %s: %s\n", ::quoted(options->tour).c_str(),
                   error.c_str());
      return 2;
    }
    return printFindings(tourkit::checkTour(tour), options->format == "json", options->werror);
  };
}

// With werror, warnings are promoted before printing, so the JSON, the text and the exit status
// all count them as errors. Text output ends with the summary even when there are no findings. The
// result is 1 as soon as one error is found, otherwise 0.
int printFindings(std::vector<tourkit::Finding> findings, bool json, bool werror) {
  if (werror) tourkit::warningsAsErrors(findings);
  if (json) {
    std::fputs(tourkit::findingsJson(findings).c_str(), stdout);
  } else {
    for (const tourkit::Finding& f : findings)
      std::printf("%s\n", tourkit::formatFinding(f).c_str());
    std::printf("%s\n", tourkit::findingSummary(findings).c_str());
  }
  for (const tourkit::Finding& f : findings)
    if (f.severity == tourkit::Severity::Error) return 1;
  return 0;
}
