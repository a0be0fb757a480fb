// ostrivane-tour web: publishes a tour as a static site (tourkit/publishing/site.h). This file
// finds the web program the tool was installed or built with, takes the site's title, and
// holds the command's own rule on where a site may go: never inside the tour, nor holding it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "ostrivane-tour/commands.h"
#include "tour/data_layout.h"
#include "tour/text.h"
#include "tourkit/checking/tour_reader.h"
#include "tourkit/publishing/result_folder.h"
#include "tourkit/publishing/site.h"

// Where the installed web program lies, from the folder that holds the installed tool.
#ifndef OSTRIVANE_WEB_PAGE_INSTALLED
#define OSTRIVANE_WEB_PAGE_INSTALLED "../share/ostrivane/web"
#endif
// A developer's build (never the package's) also knows its own tree: OSTRIVANE_BUILD_TREE,
// where the tool is built, and OSTRIVANE_WEB_PAGE_BUILT, where scripts/web.sh page puts the
// web program in the source tree.

namespace fs = std::filesystem;

namespace {
// status 2: the site could not be made at all (no tour, no web edition, a folder that is
// not ours); 1: making it failed part way.
int fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "ostrivane-tour web: %s\n", message.c_str());
  return status;
}
}  // namespace

fs::path toolFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

namespace {
// Whether folder holds the three files of the web program.
bool holdsPage(const fs::path& folder) {
  std::error_code ec;
  for (const char* name : tourkit::kWebProgramFiles)
    if (!fs::is_regular_file(folder / name, ec)) return false;
  return true;
}

}  // namespace

bool findWebProgram(const std::string& given, fs::path& page, std::string& error) {
  const char* fromEnvironment = std::getenv("OSTRIVANE_WEB_PAGE");
  const bool byOption = !given.empty();
  if (byOption || (fromEnvironment && *fromEnvironment)) {
    page = byOption ? given : fromEnvironment;
    if (holdsPage(page)) return true;
    std::error_code ec;
    const char* const* missing =
        std::find_if(std::begin(tourkit::kWebProgramFiles), std::end(tourkit::kWebProgramFiles) - 1,
                     [&](const char* name) { return !fs::is_regular_file(page / name, ec); });
    error = ::quoted((page / *missing).string()) + " not found: the folder " +
            (byOption ? "given with --program" : "named by OSTRIVANE_WEB_PAGE") +
            " holds no web program; build it with scripts/web.sh page in Ostrivane's source "
            "tree (it lands in build-web/page/)";
    return false;
  }
  const fs::path tool = toolFolder();
  page = tool.empty() ? fs::path() : (tool / OSTRIVANE_WEB_PAGE_INSTALLED).lexically_normal();
  const std::string giveOne = "give the folder of one with --program DIR (or OSTRIVANE_WEB_PAGE)";
#if defined(OSTRIVANE_BUILD_TREE) && defined(OSTRIVANE_WEB_PAGE_BUILT)
  std::error_code ec;
  const fs::path buildTree = fs::weakly_canonical(OSTRIVANE_BUILD_TREE, ec);
  if (!tool.empty() && !ec && tourkit::liesInside(tool, buildTree)) {
    page = OSTRIVANE_WEB_PAGE_BUILT;
    if (holdsPage(page)) return true;
    error = "found no web program (index.html, ostrivane.js, ostrivane.wasm) in " +
            ::quoted(page.string()) + ", where this build tree's tool takes it from; build it " +
            "there with scripts/web.sh page, or " + giveOne;
    return false;
  }
#endif
  if (!page.empty() && holdsPage(page)) return true;
  error = "found no web program (index.html, ostrivane.js, ostrivane.wasm)" +
          (page.empty()
               ? std::string(": cannot tell where this tool lies")
               : " in " + ::quoted(page.string()) + ", where the ostrivane package installs it") +
          "; install the package, or " + giveOne +
          ": scripts/web.sh page builds it into build-web/page/ of Ostrivane's source tree";
  return false;
}

namespace {
struct WebOptions {
  std::string tour = ".";
  std::string site;
  std::string program;
  std::string title;
  bool titleGiven = false;
  std::string url;
  bool force = false;
};

int publish(const WebOptions& options) {
  std::error_code ec;
  const fs::path tour = fs::canonical(options.tour, ec);
  const fs::path data = tour / kDataFolder;
  if (ec || !fs::is_regular_file(data / kRoomListName, ec))
    return fail(::quoted((fs::path(options.tour) / kDataFolder / kRoomListName).string()) +
                    " not found: a tour is the folder that holds " + kRoomListPath,
                2);
  fs::path pageDir;
  std::string error, title, page;
  if (!findWebProgram(options.program, pageDir, error)) return fail(error, 2);
  if (!tourkit::siteTitle(tour, options.title, options.titleGiven, title, error))
    return fail(error, 2);
  // The template is looked at before anything is written.
  std::string address;
  if (!options.url.empty() && (address = tourkit::siteAddress(options.url, error)).empty())
    return fail("--url " + ::quoted(options.url) + ": " + error, 2);
  if (!tourkit::titledPage(pageDir / tourkit::kWebProgramFiles[0], title, address, {}, page, error))
    return fail(error, 2);

  const fs::path site = tourkit::plainFolder(options.site);
  if (site.empty()) return fail(::quoted(options.site) + ": not a folder to write a site in", 2);
  // The site's real place, its parent's links resolved: it must not lie inside the tour
  // (the site would copy itself), nor hold the tour (replacing it would delete the tour).
  const fs::path realSite = fs::weakly_canonical(site, ec);
  if (!ec && tourkit::liesInside(realSite, tour))
    return fail(::quoted(site.string()) + ": lies inside the tour " + ::quoted(tour.string()) +
                    "; write the site elsewhere",
                2);
  if (!ec && tourkit::liesInside(tour, realSite))
    return fail(::quoted(site.string()) + ": holds the tour " + ::quoted(tour.string()) +
                    ", which replacing the site would delete; write the site elsewhere",
                2);

  tourkit::catchInterrupts();
  switch (tourkit::writeSite({tour, pageDir, title, address}, site, options.force, error)) {
    case tourkit::SiteWritten::Refused:
      return fail(error, 2);
    case tourkit::SiteWritten::Failed:
      return fail(error);
    case tourkit::SiteWritten::Done:
      break;
  }
  std::fprintf(stderr,
               "ostrivane-tour web: wrote %s; to look at it: cd %s && python3 -m http.server "
               "--bind 127.0.0.1\n",
               ::quoted(site.string()).c_str(), ::quoted(site.string()).c_str());
  return 0;
}

// A check that refuses an empty value, with message (a usage error, status 2).
CLI::Validator notEmpty(const std::string& message) {
  return CLI::Validator(
      [message](const std::string& value) { return value.empty() ? message : std::string(); }, "");
}
}  // namespace

CommandRun addWebCommand(CLI::App& command) {
  auto options = std::make_shared<WebOptions>();
  command.add_option("TOUR", options->tour, "The tour: the folder that holds data/")
      ->capture_default_str();
  command.add_option("-o,--output", options->site, "The site's folder")
      ->required()
      ->check(folderToWrite());
  CLI::Option* title =
      command
          .add_option("--title", options->title,
                      "The site's title, in the page's <title> and its Open Graph tags "
                      "(og:title; og:image is " +
                          std::string(kTitlePath) +
                          "). Default: the title build wrote the tour with (" + kDataFolder + "/" +
                          tourkit::kAboutFile + "), else the tour folder's name")
          ->type_name("TEXT")
          ->check(notEmpty("an empty title is none; leave --title out for the tour's own"));
  command
      .add_option("--program", options->program,
                  "The web program's folder (index.html, ostrivane.js, ostrivane.wasm). "
                  "Default: $OSTRIVANE_WEB_PAGE, else the one installed with the tool, in "
                  "share/ostrivane/web beside its bin/ (/usr/share/ostrivane/web for "
                  "/usr/bin/ostrivane-tour)"
#ifdef OSTRIVANE_BUILD_TREE
                  "; for the tool in its build tree, build-web/page of the source tree"
#endif
                  )
      ->type_name("DIR")
      ->check(notEmpty("an empty name is no folder"));
  command
      .add_option("--url", options->url,
                  "The address the site will be served at (https://host/path/): og:url, and "
                  "og:image made absolute, as link previews need")
      ->type_name("URL")
      ->check(notEmpty("an empty address is none; leave --url out"));
  command.add_flag("--force", options->force,
                   "Replace files of the site that were edited since it was published");
  return [options, title] {
    options->titleGiven = title->count() > 0;
    return publish(*options);
  };
}
