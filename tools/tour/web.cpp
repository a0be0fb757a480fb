// ostrivane-tour web: publishes a tour as a static site: the web edition's page and program
// (index.html, ostrivane.js, ostrivane.wasm, as scripts/web.sh builds them) and the tour's
// data/ folder, walked without leaving the tour. The site is written as a result folder
// (tourkit/result_folder.h): made beside SITE and exchanged with it at the end, the author's
// files in SITE (a CNAME, say) carried over; a SITE that this command did not make is never
// replaced, nor one inside the tour or holding it.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tour/commands.h"
#include "tour/text.h"
#include "tourkit/tourbuild.h"

#ifndef OSTRIVANE_WEB_PAGE_DIR
#define OSTRIVANE_WEB_PAGE_DIR "build-web/page"
#endif

namespace fs = std::filesystem;

namespace {
constexpr const char* kMarker = ".ostrivane-site";  // in every site this command made
const char* const kPageFiles[] = {"index.html", "ostrivane.js", "ostrivane.wasm"};

// status 2: the site could not be made at all (no tour, no web edition, a folder that is
// not ours); 1: making it failed part way.
int fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "ostrivane-tour web: %s\n", message.c_str());
  return status;
}

// One line on standard error about an entry of the tour left out of the site.
void leftOut(const std::string& shown, const std::string& why) {
  std::fprintf(stderr, "ostrivane-tour web: %s: left out: %s\n", quoted(shown).c_str(),
               why.c_str());
}

// What the site gets of a tour: its data/ walked without leaving the tour. Each entry's own
// status is taken; a destination is always the entry's own name under its folder, never where
// a link points.
struct TourCopy {
  fs::path tour;                  // canonical
  fs::path data;                  // canonical: data/ itself may be a link elsewhere
  std::vector<fs::path> walking;  // canonical folders being walked, to tell a loop
  std::string error;              // a failure to write, which ends the copy
};

// Copies the folder from (shown as shown) into to, which it makes. A hidden entry (.git), a
// link that leads out of the tour, nowhere or round in a loop, and what is neither a regular
// file nor a folder are left out, each named on one line; a link to a file or folder inside
// the tour is copied as what it leads to, under the link's own name.
bool copyFolder(const fs::path& from, const fs::path& to, const std::string& shown,
                TourCopy& copy) {
  std::error_code ec;
  fs::create_directory(to, ec);
  if (ec) {
    copy.error = quoted(to.string()) + ": " + ec.message();
    return false;
  }
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  if (ec) {
    leftOut(shown, "cannot read the folder: " + ec.message());
    return true;
  }
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    const std::string name = entry.filename().string();
    const std::string entryShown = shown + "/" + name;
    // The build's records, not the tour.
    if (shown == "data" && (name == kBuildMarker || name == kAboutFile)) continue;
    if (name[0] == '.') {
      leftOut(entryShown, "a hidden file or folder");
      continue;
    }
    fs::path source = entry;
    fs::file_status status = fs::symlink_status(entry, ec);
    if (!ec && fs::is_symlink(status)) {
      const fs::path target = fs::canonical(entry, ec);
      if (ec) {
        leftOut(entryShown, "a link that leads nowhere (" + ec.message() + ")");
        ec.clear();
        continue;
      }
      if (!tourkit::liesInside(target, copy.tour) && !tourkit::liesInside(target, copy.data)) {
        leftOut(entryShown, "a link that leads out of the tour, to " + quoted(target.string()));
        continue;
      }
      source = target;
      status = fs::status(target, ec);
    }
    if (ec) {
      leftOut(entryShown, ec.message());
      ec.clear();
      continue;
    }
    const fs::path destination = to / name;
    if (fs::is_directory(status)) {
      const fs::path real = fs::canonical(source, ec);
      if (ec || std::find(copy.walking.begin(), copy.walking.end(), real) != copy.walking.end()) {
        leftOut(entryShown, "a link that loops back into a folder that holds it");
        ec.clear();
        continue;
      }
      copy.walking.push_back(real);
      const bool ok = copyFolder(source, destination, entryShown, copy);
      copy.walking.pop_back();
      if (!ok) return false;
    } else if (fs::is_regular_file(status)) {
      fs::copy_file(source, destination, ec);
      if (ec) {
        copy.error = quoted(destination.string()) + ": " + ec.message();
        return false;
      }
    } else {
      leftOut(entryShown, "not a regular file");
    }
  }
  return true;
}

int publish(const std::string& tourDir, const std::string& siteDir, const std::string& pageDir,
            bool force) {
  std::error_code ec;
  const fs::path tour = fs::canonical(tourDir, ec);
  const fs::path data = tour / "data";
  if (ec || !fs::is_regular_file(data / "rooms.inf", ec))
    return fail(quoted((fs::path(tourDir) / "data" / "rooms.inf").string()) +
                    " not found: a tour is the folder that holds data/rooms.inf",
                2);
  for (const char* name : kPageFiles)
    if (!fs::is_regular_file(fs::path(pageDir) / name, ec))
      return fail(quoted((fs::path(pageDir) / name).string()) +
                      " not found: the web edition is not built there; run scripts/web.sh in "
                      "the source tree, or give its folder with --program",
                  2);

  const fs::path site = tourkit::plainFolder(siteDir);
  if (site.empty()) return fail(quoted(siteDir) + ": not a folder to write a site in", 2);
  // The site's real place, its parent's links resolved: it must not lie inside the tour
  // (the site would copy itself), nor hold the tour (replacing it would delete the tour).
  const fs::path realSite = fs::weakly_canonical(site, ec);
  if (!ec && tourkit::liesInside(realSite, tour))
    return fail(quoted(site.string()) + ": lies inside the tour " + quoted(tour.string()) +
                    "; write the site elsewhere",
                2);
  if (!ec && tourkit::liesInside(tour, realSite))
    return fail(quoted(site.string()) + ": holds the tour " + quoted(tour.string()) +
                    ", which replacing the site would delete; write the site elsewhere",
                2);

  catchInterrupts();
  tourkit::ResultFolder result("ostrivane-tour web", kMarker,
                               {"made by ostrivane-tour web; it replaces this folder when asked "
                                "again"});
  std::string error;
  if (!result.open(site, "", force, error)) return fail(error, 2);
  const fs::path building = result.staging();
  TourCopy copy{tour, fs::canonical(data, ec), {}, ""};
  copy.walking.push_back(copy.data);
  if (!copyFolder(data, building / "data", "data", copy)) return fail(copy.error);
  for (const char* name : kPageFiles) {
    fs::copy_file(fs::path(pageDir) / name, building / name, ec);
    if (ec) return fail(quoted((site / name).string()) + ": " + ec.message());
  }
  if (!result.finish(error)) return fail(error);
  std::fprintf(stderr,
               "ostrivane-tour web: wrote %s; to look at it: cd %s && python3 -m http.server\n",
               quoted(site.string()).c_str(), quoted(site.string()).c_str());
  return 0;
}
}  // namespace

Command addWebCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "web", "Publishes a tour as a static web site: the web edition and the tour's data/.");
  struct Options {
    std::string tour = ".";
    std::string site;
    std::string program;
    bool force = false;
  };
  auto options = std::make_shared<Options>();
  const char* fromEnvironment = std::getenv("OSTRIVANE_WEB_PAGE");
  options->program = fromEnvironment && *fromEnvironment ? fromEnvironment : OSTRIVANE_WEB_PAGE_DIR;
  command->add_option("TOUR", options->tour, "The tour: the folder that holds data/")
      ->capture_default_str();
  command->add_option("-o,--output", options->site, "The site's folder")
      ->required()
      ->check(folderToWrite());
  command
      ->add_option("--program", options->program,
                   "The built web edition's page (index.html, ostrivane.js, ostrivane.wasm)")
      ->capture_default_str();
  command->add_flag("--force", options->force,
                    "Replace files of the site that were edited since it was published");
  return {command, [options] {
            return publish(options->tour, options->site, options->program, options->force);
          }};
}
