// ostrivane-tour edit: serves a description to a browser on this machine alone, for editing by
// looking; every change is written into the file as it is made, so stopping loses nothing.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "ostrivane-tour/commands.h"
#include "tour/data_layout.h"
#include "tour/text.h"
#include "tourkit/artwork/artwork.h"
#include "tourkit/base/folders.h"
#include "tourkit/building/photo.h"
#include "tourkit/description/description.h"
#include "tourkit/editing/edit_server.h"

extern char** environ;

// Where the installed editor's page lies, from the folder that holds the installed tool; a
// developer's build (OSTRIVANE_BUILD_TREE) takes it from the source tree, where it is written.
#ifndef OSTRIVANE_EDIT_PAGE_INSTALLED
#define OSTRIVANE_EDIT_PAGE_INSTALLED "../share/ostrivane/edit"
#endif

namespace fs = std::filesystem;

namespace {

struct EditOptions {
  std::string description;
  std::string tour;  // where the tour is built; "" for a folder beside the description
  int port = 0;
  bool noBrowser = false;
};

// Whether a desktop session is there to open a browser in.
bool haveDesktop() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// Hands url to the desktop's browser through xdg-open, without waiting for it; a thread
// collects its status so that it leaves no zombie.
void openBrowser(const std::string& url) {
  pid_t pid = 0;
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "ostrivane-tour edit: cannot run xdg-open; open the address above\n");
    return;
  }
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
}

// The editor's page: beside the installed tool, or for a tool run from its build tree, the
// source tree's. "" with a line on standard error when it is not there: the API still serves.
std::string findEditPage() {
  const fs::path tool = toolFolder();
  fs::path page =
      tool.empty() ? fs::path() : (tool / OSTRIVANE_EDIT_PAGE_INSTALLED).lexically_normal();
#if defined(OSTRIVANE_BUILD_TREE) && defined(OSTRIVANE_EDIT_PAGE_BUILT)
  std::error_code ec;
  const fs::path buildTree = fs::weakly_canonical(OSTRIVANE_BUILD_TREE, ec);
  if (!tool.empty() && !ec && tourkit::liesInside(tool, buildTree))
    page = OSTRIVANE_EDIT_PAGE_BUILT;
#endif
  std::error_code missing;
  if (!page.empty() && fs::is_regular_file(page / "index.html", missing)) return page.string();
  std::fprintf(stderr,
               "ostrivane-tour edit: found no editor's page (index.html) in %s; serving the API "
               "alone\n",
               ::quoted(page.string()).c_str());
  return "";
}

// The web program for the preview; "" with a line on standard error when there is none, and
// the editor works on without it.
std::string findPreviewProgram() {
  fs::path program;
  std::string error;
  if (findWebProgram("", program, error)) return program.string();
  std::fprintf(stderr, "ostrivane-tour edit: no preview: %s\n", error.c_str());
  return "";
}

// Why path, which is not a file, is no description to edit, and what to give instead.
std::string notADescription(const std::string& path) {
  std::error_code ec;
  const std::string named = ::quoted(path);
  if (!fs::exists(path, ec))
    return named +
           ": no such file; edit takes a description (.toml): make one from a folder of "
           "photos with ostrivane-tour init PHOTOS -o " +
           path;
  if (!fs::is_directory(path, ec))
    return named + " is not a regular file; edit takes a description (.toml)";
  if (fs::is_directory(fs::path(path) / kDataFolder, ec))
    return named +
           " is a built tour; edit takes the description (.toml) it was built from, and "
           "builds the tour again after each change";
  std::vector<std::string> descriptions;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    if (it->path().extension() == ".toml" && fs::is_regular_file(it->path(), e))
      descriptions.push_back(it->path().string());
  }
  std::sort(descriptions.begin(), descriptions.end());
  if (!descriptions.empty())
    return named + " is a folder; edit takes a description (.toml), such as ostrivane-tour edit " +
           descriptions.front();
  return named +
         " is a folder, not a description (.toml); make one from its photos with "
         "ostrivane-tour init " +
         path + " -o " + (fs::path(path) / "tour.toml").lexically_normal().string() +
         ", then edit that";
}

// A description with errors is still served, so that the page can show and mend them; its
// errors are said on standard error too, as check says them.
void sayErrors(const std::string& description) {
  tourkit::TourDescriptionFile read;
  std::vector<tourkit::Finding> errors;
  if (tourkit::readTourDescription(description, read, errors)) return;
  for (const tourkit::Finding& f : errors)
    std::fprintf(stderr, "%s\n", tourkit::formatFinding(f).c_str());
}

int runEdit(const EditOptions& options) {
  if (!isDescription(options.description)) {
    std::fprintf(stderr, "ostrivane-tour edit: %s\n", notADescription(options.description).c_str());
    return 2;
  }
  // SIGINT and SIGTERM are taken by one thread alone, which stops the server: blocked here,
  // before libvips and the server start threads that would inherit them unblocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::string error;
  if (!tourkit::startPictures("ostrivane-tour", error)) {
    std::fprintf(stderr, "ostrivane-tour edit: cannot start libvips: %s\n", error.c_str());
    return 1;
  }
  sayErrors(options.description);
  tourkit::EditServerSettings settings{options.description, options.tour,
                                       options.port,        tourkit::newServerKey(),
                                       findEditPage(),      findPreviewProgram()};
  const auto listening = [&](int port) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/?key=" + settings.key;
    std::printf("editing %s at %s\n", options.description.c_str(), url.c_str());
    std::fflush(stdout);
    if (haveDesktop() && !options.noBrowser) openBrowser(url);
  };
  const auto waitForStop = [stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
  };
  const bool served = tourkit::runEditServer(settings, listening, waitForStop, error);
  tourkit::releaseArtwork();
  tourkit::stopPictures();
  if (!served) {
    std::fprintf(stderr, "ostrivane-tour edit: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "ostrivane-tour edit: stopped; every change is in %s\n",
               options.description.c_str());
  return 0;
}

}  // namespace

CommandRun addEditCommand(CLI::App& command) {
  auto options = std::make_shared<EditOptions>();
  command.add_option("DESCRIPTION", options->description, "The description (.toml) to edit")
      ->required();
  command
      .add_option("-o,--output", options->tour,
                  "The folder to build the tour in after each change (it gets data/); default: "
                  "a folder beside the description named after it")
      ->check(folderToWrite());
  command.add_option("--port", options->port, "The port to listen on (default: a free one)")
      ->check(CLI::Range(0, 65535));
  command.add_flag("--no-browser", options->noBrowser, "Print the address only; open no browser");
  command.footer(
      "Listens on 127.0.0.1 alone and prints the address to open, with a new key each run. "
      "Every change is written into the description at once, and the tour built again; stop "
      "with Ctrl+C.\n"
      "Exit status: 0 when stopped, 1 when the server could not run, 2 for a wrong command "
      "line.");
  return [options] { return runEdit(*options); };
}
