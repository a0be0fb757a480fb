// ostrivane-tour build DESCRIPTION -o TOUR: makes a whole tour from a TOML description and
// photos; the work is tourkit's (tourbuild.h).
#include <cstdio>

#include "tour/commands.h"
#include "tourkit/artwork.h"
#include "tourkit/photo.h"
#include "tourkit/tourbuild.h"

Command addBuildCommand(CLI::App& app) {
  CLI::App* command =
      app.add_subcommand("build", "Makes a whole tour from a TOML description and photos.");
  // settings is shared: the parser fills it from the options and the callback reads it later,
  // after this function has returned.
  auto settings = std::make_shared<BuildSettings>();
  command->add_option("description", settings->description, "The tour description (TOML)")
      ->required();
  command
      ->add_option("-o,--output", settings->tour,
                   "The folder to write the tour in (it gets data/); replaced only when "
                   "empty or made by an earlier build")
      ->required();
  command->add_option("-j,--jobs", settings->jobs, "Pictures made at once (default: one per core)")
      ->check(CLI::NonNegativeNumber);
  return {command, [settings] {
            catchInterrupts();
            std::string error;
            // The picture library starts before the build; if it fails, nothing is built and the
            // status is 1.
            if (!startPictures("ostrivane-tour", error)) {
              std::fprintf(stderr, "ostrivane-tour build: cannot start libvips: %s\n",
                           error.c_str());
              return 1;
            }
            // A missing artwork font only warns; the build still runs.
            if (std::string warning; !artworkFontFound(warning))
              std::fprintf(stderr, "ostrivane-tour build: warning: %s\n", warning.c_str());
            const int status = runBuild(*settings);
            // Artwork is released before the picture library stops, and both happen whatever
            // runBuild returned.
            releaseArtwork();
            stopPictures();
            return status;
          }};
}
