// ostrivane-tour web: publishes a tour as a static site: the web edition's page and program
// (index.html, ostrivane.js, ostrivane.wasm, as scripts/web.sh builds them) and the tour's
// data/ folder. The site is made in a new folder beside SITE and renamed into place at the
// end; a SITE that this command did not make (no marker file in it) is never replaced.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "tour/commands.h"
#include "tour/text.h"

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

// Copies the regular files and folders under from into to; anything else (a named pipe, a
// device, a link that leads nowhere) is named on standard error and left out, as the
// program could not read it either.
bool copyTree(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) {
    error = to.string() + ": " + ec.message();
    return false;
  }
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = to / fs::relative(it->path(), from);
    const fs::file_status status = fs::status(it->path(), ec);
    if (ec) {
      std::fprintf(stderr, "ostrivane-tour web: %s: left out: %s\n", it->path().c_str(),
                   ec.message().c_str());
      ec.clear();
      continue;
    }
    if (fs::is_directory(status)) {
      fs::create_directories(target, ec);
    } else if (fs::is_regular_file(status)) {
      fs::copy_file(it->path(), target, ec);
    } else {
      std::fprintf(stderr, "ostrivane-tour web: %s: left out: not a regular file\n",
                   it->path().c_str());
      continue;
    }
    if (ec) {
      error = target.string() + ": " + ec.message();
      return false;
    }
  }
  if (ec) {
    error = from.string() + ": " + ec.message();
    return false;
  }
  return true;
}

int publish(const std::string& tourDir, const std::string& siteDir, const std::string& pageDir) {
  const fs::path data = fs::path(tourDir) / "data";
  std::error_code ec;
  if (!fs::is_regular_file(data / "rooms.inf", ec))
    return fail(quoted((data / "rooms.inf").string()) +
                    " not found: a tour is the folder that holds data/rooms.inf",
                2);
  for (const char* name : kPageFiles)
    if (!fs::is_regular_file(fs::path(pageDir) / name, ec))
      return fail(quoted((fs::path(pageDir) / name).string()) +
                      " not found: the web edition is not built there; run scripts/web.sh in "
                      "the source tree, or give its folder with --program",
                  2);

  const fs::path site = fs::path(siteDir).lexically_normal();
  const bool replacing = fs::exists(fs::symlink_status(site, ec));
  const bool empty = replacing && fs::is_directory(site, ec) && fs::is_empty(site, ec);
  if (replacing && !empty && !(fs::is_directory(site, ec) && fs::exists(site / kMarker, ec)))
    return fail(quoted(site.string()) +
                    ": already exists, is not empty and was not made by ostrivane-tour web; "
                    "not replacing it",
                2);

  const fs::path parent = site.has_parent_path() ? site.parent_path() : fs::path(".");
  const fs::path building =
      parent / ("." + site.filename().string() + ".building-" + std::to_string(getpid()));
  std::string error;
  bool ok = copyTree(data, building / "data", error);
  for (const char* name : kPageFiles) {
    if (!ok) break;
    fs::copy_file(fs::path(pageDir) / name, building / name, ec);
    if (ec) {
      error = (building / name).string() + ": " + ec.message();
      ok = false;
    }
  }
  if (ok) {
    if (std::FILE* marker = std::fopen((building / kMarker).c_str(), "w")) {
      std::fputs("made by ostrivane-tour web; it replaces this folder when asked again\n", marker);
      ok = std::fclose(marker) == 0;
    } else {
      ok = false;
    }
    if (!ok) error = (building / kMarker).string() + ": cannot write";
  }
  if (ok && replacing) {
    const fs::path old =
        parent / ("." + site.filename().string() + ".old-" + std::to_string(getpid()));
    fs::rename(site, old, ec);
    if (!ec) {
      fs::rename(building, site, ec);
      if (ec)
        fs::rename(old, site);
      else
        fs::remove_all(old);
    }
    if (ec) error = site.string() + ": " + ec.message();
    ok = !ec;
  } else if (ok) {
    fs::rename(building, site, ec);
    if (ec) error = site.string() + ": " + ec.message();
    ok = !ec;
  }
  if (!ok) {
    fs::remove_all(building, ec);
    return fail(error);
  }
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
  };
  auto options = std::make_shared<Options>();
  const char* fromEnvironment = std::getenv("OSTRIVANE_WEB_PAGE");
  options->program = fromEnvironment && *fromEnvironment ? fromEnvironment : OSTRIVANE_WEB_PAGE_DIR;
  command->add_option("TOUR", options->tour, "The tour: the folder that holds data/")
      ->capture_default_str();
  command->add_option("-o,--output", options->site, "The site's folder")->required();
  command
      ->add_option("--program", options->program,
                   "The built web edition's page (index.html, ostrivane.js, ostrivane.wasm)")
      ->capture_default_str();
  return {command, [options] { return publish(options->tour, options->site, options->program); }};
}
