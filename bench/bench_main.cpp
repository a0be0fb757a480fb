// The benchmark: what a user feels (the pause when a room is chosen, the smoothness of
// turning, the wait for the first menu, memory over many choices), each against its floor,
// measured in one run and printed as a table of ratios. Variants are interleaved round by
// round and reported as medians, so load from elsewhere on the machine hits all alike.
// Each section is in a file of its own (sections.h); the table's arithmetic is in
// statistics.h.
//
// usage: ostrivane_bench [--small] [--cache DIR] [--only room,frame,startup,memory,sphere]
//                        [--rounds N] [--recorder PATH]
#include <SDL.h>
#include <SDL_opengl.h>
#include <malloc.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "sections.h"

namespace {

bool wanted(const Options& o, const char* section) {
  return o.only.empty() || o.only.count(section);
}

// Reads the command line into o; returns -1 to go on, or the status to end with (0 after
// --help, 2 for a command line that cannot be read).
int readOptions(int argc, char** argv, Options& o) {
  const char* tmp = std::getenv("TMPDIR");
  o.cacheDir = std::string(tmp && *tmp ? tmp : "/tmp") + "/ostrivane-bench-cache";
  CLI::App app{"The program's costs, each against its floor, as a table of ratios.",
               "ostrivane_bench"};
  app.add_flag("--small", o.small, "The small tour and few rounds: a run of a few seconds");
  app.add_option("--cache", o.cacheDir, "Directory the benchmark tour is made in, once")
      ->capture_default_str();
  std::vector<std::string> only;
  app.add_option("--only", only,
                 "Sections to run (room, frame, startup, memory, sphere); all if none")
      ->delimiter(',');
  app.add_option("--rounds", o.rounds, "Rounds of each section (0: the size's default)");
  app.add_option("--recorder", o.recorder, "The GL call recorder, ostrivane_glrecord")
      ->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  o.only.insert(only.begin(), only.end());
  return -1;
}

std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

void printRunHeading(const Options& o, const std::string& tourDir) {
  const BenchSizes z = benchSizes(o.small);
  std::printf("Ostrivane benchmarks (%s run)\n", o.small ? "small" : "full");
  std::printf("  machine: %u cores, %s\n", std::thread::hardware_concurrency(), cpuModel().c_str());
  std::printf("  tour: %s (panoramas %dx%d)\n", tourDir.c_str(), z.panoramaWidth, z.panoramaHeight);
  std::fflush(stdout);
}

void printRenderer() {
  std::printf("  GL: %s; %s; %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
  std::fflush(stdout);
}

// The sections that share the program's window, in the table's order, each printed as
// soon as it is done. Returns false when one of them failed.
bool runWindowSections(const Options& o, const std::string& tourDir, SDL_Window* window, Table& t) {
  struct Section {
    const char* name;
    bool (*run)(const Options&, const std::string&, SDL_Window*, Table&);
  };
  const Section sections[] = {
      {"room", [](const Options& o, const std::string& d, SDL_Window*,
                  Table& t) { return benchRoomLoad(o, d, t); }},
      {"frame", benchFrame},
      {"memory", [](const Options& o, const std::string& d, SDL_Window*,
                    Table& t) { return benchMemory(o, d, t); }},
      {"sphere", [](const Options& o, const std::string&, SDL_Window* w,
                    Table& t) { return benchSphere(o, w, t); }},
  };
  bool ok = true;
  for (const Section& s : sections) {
    if (!wanted(o, s.name)) continue;
    progress(s.name);
    const std::size_t from = t.rows.size();
    if (!s.run(o, tourDir, window, t)) {
      std::fprintf(stderr, "ostrivane_bench: the %s benchmark failed\n", s.name);
      ok = false;
    }
    printTable(t, from);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program's main does: buffers of a megabyte and more go back to the system when freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  Options o;
  if (const int status = readOptions(argc, argv, o); status >= 0) return status;
  std::string tourDir, error;
  if (!ensureBenchTour(o.cacheDir, o.small, tourDir, error)) {
    std::fprintf(stderr, "ostrivane_bench: %s\n", error.c_str());
    return 1;
  }
  printRunHeading(o, tourDir);

  Table t;
  bool ok = true;
  // Start-up first: it brings SDL up and down itself, round after round.
  if (wanted(o, "startup")) {
    progress("start-up");
    ok = benchStartUp(o, tourDir, t) && ok;
    printTable(t, 0);
  }
  if (wanted(o, "room") || wanted(o, "frame") || wanted(o, "memory") || wanted(o, "sphere")) {
    ProgramWindow w;
    if (!openProgramWindow(w)) return 1;
    printRenderer();
    ok = runWindowSections(o, tourDir, w.window, t) && ok;
    closeProgramWindow(w);
  }

  std::printf("\n%d goal(s) missed\n", t.goalsMissed);
  if (!ok) {
    std::printf("ostrivane_bench: some measurements failed; the table is incomplete\n");
    return 1;
  }
  std::printf("ostrivane_bench: table complete\n");
  return 0;
}
