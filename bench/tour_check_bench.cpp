// The authors' checker against its floors, on a generated tour of 100 rooms and 1,000
// panoramas, of which check reads the ten rooms the menu shows: `check` (headers only) against
// opening every file it opens and reading its first 64 KiB, and `check --decode` (all cores)
// against decoding every picture it decodes on one core.
// Both sides run in this process, interleaved round by round; medians of the ratios are
// printed.
//
// usage: ostrivane_tour_bench [--small] [--cache DIR] [--rounds N]
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "tour/data_layout.h"
#include "tour/picture.h"
#include "tour/room_file.h"
#include "tour/room_list.h"
#include "tour/text.h"
#include "tour/window_geometry.h"
#include "tourkit/checking/checks.h"

namespace fs = std::filesystem;

namespace {

const char kStamp[] = "ostrivane tour-check bench tour 1";

struct Size {
  int rooms, panoramasPerRoom, panoramaWidth, panoramaHeight;
};
// A hundred rooms, as a large tour lists them; check reads the ten the menu shows, and the
// floors read what check reads.
constexpr Size kFull{100, 10, 1600, 120};
constexpr Size kSmall{10, 3, 400, 30};

// Processor time of the whole process (every thread), seconds.
double cpuNow() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A picture with soft shapes and grain, so its JPEG holds real work for the decoder.
bool writePicture(const std::string& path, int width, int height, std::uint32_t seed) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
  if (!s) return false;
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        const int wave = static_cast<int>(hash32(seed * 7 + c + (x / 40) * 131 + (y / 20)) >> 25);
        const int grain = static_cast<int>(hash32(seed ^ ((y * width + x) * 3 + c)) & 31);
        row[x * 3 + c] = static_cast<std::uint8_t>(std::clamp(wave + grain + 40, 0, 255));
      }
  }
  const bool ok = IMG_SaveJPG(s, path.c_str(), 88) == 0;
  SDL_FreeSurface(s);
  return ok;
}

bool writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// Whether a tour was made whole by this bench before: its stamp is written last.
bool madeBefore(const std::string& stamp) {
  std::ifstream in(stamp);
  std::string line;
  return std::getline(in, line) && line == kStamp;
}

// Makes the tour once under cache; returns its directory (the one holding data/).
bool ensureTour(const std::string& cache, const Size& z, std::string& dir) {
  dir = cache + "/tour-check-" + std::to_string(z.rooms) + "x" + std::to_string(z.panoramasPerRoom);
  const std::string stamp = dir + "/stamp";
  if (madeBefore(stamp)) return true;
  std::fprintf(stderr, "making the benchmark tour in %s\n", dir.c_str());
  fs::remove_all(dir);
  const std::string data = dir + "/" + kDataFolder + "/";
  fs::create_directories(data);
  std::string names;
  std::uint32_t seed = 1;
  for (int r = 0; r < z.rooms; ++r) {
    const std::string name = "room" + std::to_string(r);
    fs::create_directories(data + name);
    names += name + "\n";
    if (!writePicture(data + name + "/" + kIconName, kMenuIconPixelsWide, kMenuIconPixelsHigh,
                      seed++))
      return false;
    // Points on a winding row two plan units apart, each linked to the next.
    std::string pictures, points, links;
    for (int p = 0; p < z.panoramasPerRoom; ++p) {
      const std::string picture = "view" + std::to_string(p) + ".jpg";
      if (!writePicture(data + name + "/" + picture, z.panoramaWidth, z.panoramaHeight, seed++))
        return false;
      pictures += picture + "\n";
      points += std::to_string(2 * p) + "\n" + std::to_string((p % 3) * 1.5) + "\n" +
                std::to_string(p) + "\n";
      if (p > 0) links += std::to_string(p - 1) + "\n" + std::to_string(p) + "\n";
    }
    if (!writeText(data + name + "/" + kRoomFileName,
                   pictures + "-\n" + points + "-\n" + links + "eof\n"))
      return false;
  }
  if (!writeText(data + kRoomListName, names) ||
      !writePicture(data + kTitleName, kWindowWidth, kWindowHeight, 0) ||
      !writePicture(data + kMenuButtonName, kReturnSide, kReturnSide, 99999))
    return false;
  return writeText(stamp, std::string(kStamp) + "\n");
}

// A tour of one room that is all points or all links, made once under cache:
//  - "spot": points points within 0.05 plan units of one another, no links (the reachability
//    walk's worst case: every point over every other on the mini-map);
//  - "near": points points on a line a hundredth of a unit long, two millionths apart (one
//    spot, but no two the same numbers: the press lookup's worst case);
//  - "links": points points two units apart, every pair linked (the duplicate-link check's);
//  - "list": one room of two points, and a room list of points lines (the menu shows ten).
bool ensureDenseTour(const std::string& cache, const std::string& kind, int points,
                     std::string& dir) {
  dir = cache + "/tour-check-" + kind + "-" + std::to_string(points);
  const std::string stamp = dir + "/stamp";
  if (madeBefore(stamp)) return true;
  std::fprintf(stderr, "making the benchmark tour in %s\n", dir.c_str());
  fs::remove_all(dir);
  const std::string room = dir + "/" + roomDirectory("room");
  fs::create_directories(room);
  std::string text = "view.jpg\n-\n";
  char number[32];
  for (int p = 0; p < points; ++p) {
    double x, y;
    if (kind == "spot") {
      x = (hash32(static_cast<std::uint32_t>(2 * p + 1)) % 1000) / 20000.0;
      y = (hash32(static_cast<std::uint32_t>(2 * p + 2)) % 1000) / 20000.0;
    } else if (kind == "near") {
      x = 1 + p * 2e-6;
      y = 1;
    } else if (kind == "list") {
      if (p >= 2) break;
      x = y = p;
    } else {
      x = 2.0 * (p % 40);
      y = 2.0 * (p / 40);
    }
    std::snprintf(number, sizeof number, "%.7f\n%.7f\n0\n", x, y);
    text += number;
  }
  text += "-\n";
  if (kind == "links")
    for (int a = 0; a < points; ++a)
      for (int b = a + 1; b < points; ++b)
        text += std::to_string(a) + "\n" + std::to_string(b) + "\n";
  text += "eof\n";
  std::string list = "room\n";
  if (kind == "list")
    for (int line = 1; line < points; ++line) list += "room" + std::to_string(line) + "\n";
  if (!writeText(room + kRoomFileName, text) || !writeText(dir + "/" + kRoomListPath, list) ||
      !writePicture(room + "view.jpg", 400, 30, 7) ||
      !writePicture(room + kIconName, kMenuIconPixelsWide, kMenuIconPixelsHigh, 8) ||
      !writePicture(dir + "/" + kTitlePath, 256, 192, 9) ||
      !writePicture(dir + "/" + kMenuButtonPath, kReturnSide, kReturnSide, 10))
    return false;
  return writeText(stamp, std::string(kStamp) + "\n");
}

// Floor of the dense rooms: reading the room file with the program's own reader.
double readRoomFile(const std::string& root) {
  const double t0 = now();
  LineSource lines;
  std::string error;
  if (openLines(root + "/" + roomFilePath("room"), lines, error)) {
    const RoomDescription d = parseRoomDescription(lines);
    if (d.points.empty()) std::fprintf(stderr, "read no points\n");
    closeLines(lines);
  }
  return now() - t0;
}

// Floor of the long room list: reading it line by line with the program's own reader.
double readRoomList(const std::string& root) {
  const double t0 = now();
  LineSource lines;
  std::string error, line;
  std::size_t n = 0;
  if (openLines(root + "/" + kRoomListPath, lines, error)) {
    while (readLine(lines, line)) ++n;
    closeLines(lines);
  }
  if (n == 0) std::fprintf(stderr, "read no rooms\n");
  return now() - t0;
}

// The files the check opens, as the program names them.
std::vector<std::string> tourFiles(const tourkit::TourRead& tour) {
  std::vector<std::string> files = {kRoomListPath};
  for (const tourkit::RoomRead& r : tour.rooms) files.push_back(r.infoPath);
  for (const tourkit::PictureRead& p : tour.pictures) files.push_back(p.path);
  return files;
}

// Floor of `check`: open each file, read its first 64 KiB, close it.
double openAndRead(const std::string& root, const std::vector<std::string>& files) {
  static std::vector<char> buffer(1 << 16);
  const double t0 = now();
  std::size_t total = 0;
  for (const std::string& f : files) {
    const int fd = ::open((root + "/" + f).c_str(), O_RDONLY);
    if (fd < 0) continue;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) total += static_cast<std::size_t>(n);
    ::close(fd);
  }
  const double t = now() - t0;
  if (total == 0) std::fprintf(stderr, "read nothing\n");
  return t;
}

// Floor of `check --decode`: decode every picture, one after another.
double decodeAll(const std::string& root, const tourkit::TourRead& tour) {
  const double t0 = now();
  for (const tourkit::PictureRead& p : tour.pictures) {
    RgbPicture picture;
    std::string error, warning;
    if (decodePicture(SDL_RWFromFile((root + "/" + p.path).c_str(), "rb"), 0, picture, error,
                      warning))
      releasePicture(picture);
  }
  return now() - t0;
}

double check(const std::string& root, bool decode, std::size_t& findings) {
  const double t0 = now();
  tourkit::ReadOptions options;
  options.decode = decode;
  tourkit::TourRead tour;
  std::string error;
  tourkit::readTour(root, options, tour, error);
  findings = tourkit::checkTour(tour).size();
  return now() - t0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The command line: --small, --cache DIR, --rounds N.
struct Options {
  bool small = false;
  std::string cache = "bench-cache";
  int rounds = 0;  // 0: as many as the size takes
};

bool readOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--small") {
      o.small = true;
    } else if (a == "--cache" && i + 1 < argc) {
      o.cache = argv[++i];
    } else if (a == "--rounds" && i + 1 < argc) {
      o.rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--small] [--cache DIR] [--rounds N]\n", argv[0]);
      return false;
    }
  }
  if (o.rounds == 0) o.rounds = o.small ? 1 : 7;
  return true;
}

// `check` against its floor, rounds times, either side first in turn so neither always meets
// a warmer cache; then `check --decode` against its floor, on fewer rounds.
struct Timings {
  std::vector<double> floorRead, checked, floorDecode, decoded, headerRatio, decodeRatio;
  std::vector<double> floorDecodeCpu, decodedCpu;
  std::size_t findings = 0, findingsDecoded = 0;
  int decodeRounds = 0;
};

Timings measureCheck(const std::string& root, const tourkit::TourRead& tour,
                     const std::vector<std::string>& files, const Options& o) {
  Timings t;
  for (int r = 0; r < o.rounds; ++r) {
    if (r % 2) {
      t.checked.push_back(check(root, false, t.findings));
      t.floorRead.push_back(openAndRead(root, files));
    } else {
      t.floorRead.push_back(openAndRead(root, files));
      t.checked.push_back(check(root, false, t.findings));
    }
    t.headerRatio.push_back(t.checked.back() / t.floorRead.back());
  }
  t.decodeRounds = o.small ? 1 : std::max(1, o.rounds / 2);
  for (int r = 0; r < t.decodeRounds; ++r) {
    double c0 = cpuNow();
    t.floorDecode.push_back(decodeAll(root, tour));
    t.floorDecodeCpu.push_back(cpuNow() - c0);
    c0 = cpuNow();
    t.decoded.push_back(check(root, true, t.findingsDecoded));
    t.decodedCpu.push_back(cpuNow() - c0);
    t.decodeRatio.push_back(t.decoded.back() / t.floorDecode.back());
  }
  return t;
}

void printTimings(const Timings& t, int rounds) {
  std::printf("%-44s %10s %10s %8s %6s\n", "", "ours ms", "floor ms", "ratio", "goal");
  std::printf("%-44s %10.2f %10.2f %8.2f %6s\n", "check (headers) / open + read 64 KiB",
              1e3 * median(t.checked), 1e3 * median(t.floorRead), median(t.headerRatio), "1.5");
  std::printf("%-44s %10.2f %10.2f %8.2f %6s\n", "check --decode / decode all on one core",
              1e3 * median(t.decoded), 1e3 * median(t.floorDecode), median(t.decodeRatio), "0.6");
  // On a machine shared with other work the wall-clock ratio of the decode says little; the
  // processor time shows whether the work itself grew, and what wall time two free cores give.
  std::printf("check --decode used %.0f ms of processor time against the floor's %.0f ms\n",
              1e3 * median(t.decodedCpu), 1e3 * median(t.floorDecodeCpu));
  std::printf("(%zu findings, %zu with --decode; medians of %d and %d rounds)\n", t.findings,
              t.findingsDecoded, rounds, t.decodeRounds);
}

// Rooms at the edge: the whole check of a room of many points in one spot, or near one spot,
// and of one whose points are all linked, against reading its room file; and of a room list
// of a million lines against reading the list. False when a tour cannot be made.
bool measureDenseRooms(const Options& o) {
  struct Dense {
    const char* kind;
    int points;
    const char* label;
  };
  const Dense dense[] = {
      {"spot", o.small ? 500 : 5000,
       o.small ? "check, 500 points in one spot / read room"
               : "check, 5,000 points in one spot / read room"},
      {"near", o.small ? 500 : 5000,
       o.small ? "check, 500 points near one spot / read room"
               : "check, 5,000 points near one spot / read room"},
      {"links", o.small ? 100 : 1000,
       o.small ? "check, 4,950 links / read room" : "check, 499,500 links / read room"},
      {"list", o.small ? 100000 : 1000000,
       o.small ? "check, 100,000 listed rooms / read list"
               : "check, 1,000,000 listed rooms / read list"}};
  for (const Dense& d : dense) {
    std::string denseRoot;
    if (!ensureDenseTour(o.cache, d.kind, d.points, denseRoot)) {
      std::fprintf(stderr, "cannot make the benchmark tour under %s\n", o.cache.c_str());
      return false;
    }
    std::vector<double> ours, floor, ratio;
    std::size_t denseFindings = 0;
    for (int r = 0; r < o.rounds; ++r) {
      floor.push_back(std::string(d.kind) == "list" ? readRoomList(denseRoot)
                                                    : readRoomFile(denseRoot));
      ours.push_back(check(denseRoot, false, denseFindings));
      ratio.push_back(ours.back() / floor.back());
    }
    std::printf("%-44s %10.2f %10.2f %8.2f %6s\n", d.label, 1e3 * median(ours), 1e3 * median(floor),
                median(ratio), "-");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!readOptions(argc, argv, o)) return 2;
  const Size z = o.small ? kSmall : kFull;
  IMG_Init(IMG_INIT_JPG);
  std::string root;
  if (!ensureTour(o.cache, z, root)) {
    std::fprintf(stderr, "cannot make the benchmark tour under %s\n", o.cache.c_str());
    return 1;
  }
  tourkit::TourRead tour;
  std::string error;
  if (!tourkit::readTour(root, {}, tour, error)) {
    std::fprintf(stderr, "%s: %s\n", root.c_str(), error.c_str());
    return 1;
  }
  const std::vector<std::string> files = tourFiles(tour);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("tour: %d rooms, %d panoramas, %zu files; %u cores\n", z.rooms,
              z.rooms * z.panoramasPerRoom, files.size(), cores);
  // Warm the page cache so both sides read from memory.
  openAndRead(root, files);
  printTimings(measureCheck(root, tour, files, o), o.rounds);
  if (!measureDenseRooms(o)) return 1;
  std::printf("ratios complete\n");
  return 0;
}
