// check and plan given a description rather than a tour: the findings build would give it,
// with nothing written, and the plans of the tour it would build, drawn from a build made in
// a private temporary folder and removed after.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ostrivane-tour/commands.h"
#include "tour/data_layout.h"
#include "tour/text.h"
#include "tourkit/artwork/artwork.h"
#include "tourkit/building/photo.h"
#include "tourkit/building/tourbuild.h"
#include "tourkit/checking/checks.h"
#include "tourkit/publishing/plan_folder.h"
#include "tourkit/publishing/result_folder.h"

namespace fs = std::filesystem;

bool isDescription(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string noTourAdvice(const std::string& folder) {
  std::vector<std::string> descriptions;
  std::error_code ec;
  if (!fs::exists(folder, ec))
    return ::quoted(folder) + ": no such file or folder; give a tour (the folder that holds " +
           kDataFolder + "/) or a description (.toml)";
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code e;
    if (it->path().extension() == ".toml" && fs::is_regular_file(it->path(), e))
      descriptions.push_back(it->path().string());
  }
  std::sort(descriptions.begin(), descriptions.end());
  std::string advice = ::quoted(folder) + " holds no " + kDataFolder + "/: a tour is the folder " +
                       "that holds " + kDataFolder + "/, which build makes";
  if (descriptions.empty())
    return advice + "; a description (.toml) is checked or planned when given itself";
  const std::string& d = descriptions.front();
  return advice + "; " + ::quoted(d) + " is a description: check it with ostrivane-tour check " +
         d + ", or build it with ostrivane-tour build " + d + " -o TOUR";
}

namespace {

// Starts libvips for the photos, or says why not.
bool startPhotos(const char* command) {
  std::string error;
  if (tourkit::startPictures("ostrivane-tour", error)) return true;
  std::fprintf(stderr, "ostrivane-tour %s: cannot start libvips: %s\n", command, error.c_str());
  return false;
}

// A new private folder under the system's temporary folder; "" when none can be made.
std::string temporaryFolder() {
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "ostrivane-plan-XXXXXX").string();
  if (ec || ::mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

}  // namespace

int checkDescriptionCommand(const std::string& description, bool json, bool werror) {
  if (!startPhotos("check")) return 2;
  std::vector<tourkit::Finding> findings = tourkit::checkDescription(description);
  tourkit::stopPictures();
  return printFindings(std::move(findings), json, werror);
}

int planDescriptionCommand(const std::string& description, const std::string& out, bool force) {
  if (!startPhotos("plan")) return 2;
  const std::string folder = temporaryFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "ostrivane-tour plan: cannot make a temporary folder to build in\n");
    tourkit::stopPictures();
    return 2;
  }
  // An interrupt removes the folder being written in, as in any build; the temporary tour
  // itself is left in the temporary folder then.
  tourkit::catchInterrupts();
  tourkit::BuildSettings settings;
  settings.description = description;
  settings.tour = folder;
  settings.preview = true;
  int status = tourkit::runBuild(settings) == 0 ? 0 : 2;
  tourkit::releaseArtwork();
  tourkit::stopPictures();
  if (status != 0) {
    std::fprintf(stderr, "ostrivane-tour plan: %s cannot be built as it is; nothing drawn\n",
                 ::quoted(description).c_str());
  } else {
    tourkit::TourRead tour;
    std::string error;
    const bool read = tourkit::readTour(folder, {}, tour, error);
    auto progress = [](const std::string& file) {
      std::fprintf(stderr, "ostrivane-tour plan: wrote %s\n", ::quoted(file).c_str());
    };
    if (!read || !tourkit::writePlans(tour, out, force, error, progress)) {
      std::fprintf(stderr, "ostrivane-tour plan: %s\n", error.c_str());
      status = 2;
    }
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return status;
}
