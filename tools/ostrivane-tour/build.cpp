// ostrivane-tour build DESCRIPTION -o TOUR: makes a whole tour from a TOML description and
// photos; the work is tourkit's (tourkit/building/tourbuild.h).
#include <cstdio>
#include <exception>
#include <string>

#include "ostrivane-tour/commands.h"
#include "tourkit/artwork/artwork.h"
#include "tourkit/building/photo.h"
#include "tourkit/building/tourbuild.h"
#include "tourkit/publishing/result_folder.h"

// The options write into a shared BuildSettings while CLI parses. The returned closure holds the
// same object, so it reads the parsed values when it runs later.
CommandRun addBuildCommand(CLI::App& command) {
  auto settings = std::make_shared<tourkit::BuildSettings>();
  command.add_option("description", settings->description, "The tour description (TOML)")
      ->required();
  command
      .add_option("-o,--output", settings->tour,
                  "The folder to write the tour in (it gets data/); written only when new, "
                  "empty or made by an earlier build")
      ->required()
      ->check(folderToWrite());
  command.add_flag("--force", settings->force,
                   "Replace files of the tour that were edited since the last build");
  command
      .add_option("-j,--jobs", settings->jobs,
                  "Pictures made at once, 1 to 256 (default: one per core)")
      ->check(CLI::Validator(
          [](const std::string& value) {
            // The value is accepted only if stol reads all of it and the number is from 1 to 256:
            // "8x" stops early and fails, and a non-number throws, which sets end to 0 so it fails
            // too. An empty string from the validator means accepted.
            std::size_t end = 0;
            long n = 0;
            try {
              n = std::stol(value, &end);
            } catch (const std::exception&) {
              end = 0;
            }
            return end == value.size() && n >= 1 && n <= 256
                       ? std::string()
                       : "takes the number of pictures made at once, a whole number from 1 to "
                         "256, not " +
                             value;
          },
          "1-256"));
  // Interrupts are caught first. If libvips will not start, the closure returns 1 before building.
  // A missing font only warns. After runBuild, the artwork is released before libvips is stopped,
  // and the build's own status is returned.
  return [settings] {
    tourkit::catchInterrupts();
    std::string error;
    if (!tourkit::startPictures("ostrivane-tour", error)) {
      std::fprintf(stderr, "ostrivane-tour build: cannot start libvips: %s\n", error.c_str());
      return 1;
    }
    if (std::string warning; !tourkit::artworkFontFound(warning))
      std::fprintf(stderr, "ostrivane-tour build: warning: %s\n", warning.c_str());
    const int status = tourkit::runBuild(*settings);
    tourkit::releaseArtwork();
    tourkit::stopPictures();
    return status;
  };
}
