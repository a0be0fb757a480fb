// 5. A sphere room: its frame against the bare frame, its first frame against decoding and
// uploading the tiles of its current point, and resident memory over walks between the points
// of a room of ten spheres.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_opengl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "sections.h"
#include "textures/room_loader.h"
#include "textures/sphere_loader.h"
#include "textures/texture.h"
#include "tour/data_layout.h"
#include "viewer/sphere_view.h"

namespace fs = std::filesystem;

namespace {
// Also the modulus of the walks below, which step through the points three at a time.
constexpr int kSpherePoints = 10;
const char kSphereRoom[] = "globe";

struct SphereSize {
  int width, side;
};
// A sphere is width by width/2 in side-square tiles: full is 8192x4096 in 2048 tiles, 2 rows of 4,
// so 8 tiles; small is 1024x512 in 512 tiles, 1 row of 2.
SphereSize sphereSize(bool small) { return small ? SphereSize{1024, 512} : SphereSize{8192, 2048}; }

// A tour of one room of ten points in a row, each linked to the next, each showing a sphere of
// its own in sphere.rm (the ten share their tile files, which are loaded anew for each).
bool ensureSphereTour(const Options& o, std::string& dir, std::string& error) {
  const SphereSize z = sphereSize(o.small);
  dir = o.cacheDir + (o.small ? "/sphere-small" : "/sphere-full");
  // The stamp's name carries both sizes; it is written last, so a build cut short is made again on
  // the next run, and a tour of other sizes is not taken as done.
  const std::string stamp =
      dir + "/.made-" + std::to_string(z.width) + "-" + std::to_string(z.side);
  if (fs::exists(stamp)) return true;
  const std::string room = dir + "/" + roomDirectory(kSphereRoom);
  std::error_code ec;
  fs::create_directories(room, ec);
  // The comma expression sets error, then returns false.
  if (ec) return error = room + ": " + ec.message(), false;
  // Each picture is written with its own seed, which is incremented after every use.
  std::uint32_t seed = 900;
  if (!writeTexturedJpeg(room + "band.jpg", 256, 20, seed++, error)) return false;
  std::string info, sphere;
  for (int p = 0; p < kSpherePoints; ++p) info += "band.jpg\n";
  info += "-\n";
  for (int p = 0; p < kSpherePoints; ++p)
    info += std::to_string(p) + "\n0\n" + std::to_string(p) + "\n";
  info += "-\n";
  for (int p = 0; p + 1 < kSpherePoints; ++p)
    info += std::to_string(p) + "\n" + std::to_string(p + 1) + "\n";
  info += "eof\n";
  std::string block = std::to_string(z.width) + "\n" + std::to_string(z.width / 2) + "\n" +
                      std::to_string(z.side) + "\n";
  // Rows step y over the height width/2 and columns step x over the width, both by side; each tile
  // is named by its row and column.
  for (int y = 0; y < z.width / 2; y += z.side)
    for (int x = 0; x < z.width; x += z.side) {
      const std::string name =
          "tile-" + std::to_string(y / z.side) + "-" + std::to_string(x / z.side) + ".jpg";
      if (!writeTexturedJpeg(room + name, z.side, z.side, seed++, error)) return false;
      block += name + "\n";
    }
  block += "-\n";
  // Every point gets the same block, so all ten name the same tile files.
  for (int p = 0; p < kSpherePoints; ++p) sphere += block;
  sphere += "eof\n";
  std::ofstream(room + kRoomFileName) << info;
  std::ofstream(room + kSphereFileName) << sphere;
  std::ofstream(dir + "/" + kRoomListPath) << kSphereRoom << "\n";
  std::ofstream(stamp) << "made\n";
  return true;
}

// The floor of a first frame: the current point's tiles decoded as the room load's floor
// decodes (IMG_Load) and uploaded bare, then glFinish.
double decodeAndUpload(const Sphere& sphere, const std::string& directory) {
  // The clock starts before glGenTextures, so making the names is timed too.
  const double t0 = nowSeconds();
  std::vector<GLuint> names(sphere.tiles.size());
  glGenTextures(static_cast<GLsizei>(names.size()), names.data());
  for (std::size_t i = 0; i < sphere.tiles.size(); ++i) {
    SDL_Surface* s = IMG_Load((directory + sphere.tiles[i].name).c_str());
    glBindTexture(GL_TEXTURE_2D, names[i]);
    // A tile that fails to decode still has its name bound, but nothing is uploaded for it.
    if (s) glTexImage2D(GL_TEXTURE_2D, 0, 3, s->w, s->h, 0, GL_RGB, GL_UNSIGNED_BYTE, s->pixels);
    SDL_FreeSurface(s);
  }
  glFinish();
  const double t = nowSeconds() - t0;
  // Deleted after the time is taken, so the deletion is not counted.
  glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
  return t;
}

struct Visit {
  Room room;
  SphereRoom spheres;
  ViewerState viewer;
  SphereViewState view;
};

// Every visit starts at point 0 with offset 0 and a fresh view state, in which the button is
// already marked as down.
void open(Visit& v, const std::string& directory) {
  v.spheres = openSphereRoom(directory, v.room);
  v.view = SphereViewState{};
  v.view.buttonWasDown = true;
  v.viewer.viewOffset = 0;
  v.room.currentPoint = 0;
}

// True only when the frame stays in the sphere viewer.
bool frame(Visit& v, SDL_Window* window, TextureId button) {
  return sphereViewerFrame(window, v.room, v.viewer, v.view, v.spheres, button) ==
         ViewerOutcome::Stay;
}
}  // namespace

bool benchSphere(const Options& o, SDL_Window* window, Table& t) {
  std::string dir, error;
  if (!ensureSphereTour(o, dir, error)) {
    std::fprintf(stderr, "ostrivane_bench: %s\n", error.c_str());
    return false;
  }
  char here[4096];
  // Keeps the working directory to return to at the end; when getcwd fails, "." is used, and
  // changing to it leaves the directory where it is.
  const std::string before = getcwd(here, sizeof here) ? here : ".";
  if (!enterTour(dir)) return false;
  const std::string directory = roomDirectory(kSphereRoom);
  const TextureId button = loadTexture(directory + "band.jpg");
  Visit v;
  v.room = loadRoom(directory);
  // A positive o.rounds wins; otherwise 2 rounds for small, 7 for full.
  const int rounds = o.rounds > 0 ? o.rounds : (o.small ? 2 : 7);

  // The first frame of a visit, each round a new visit, against its floor, interleaved.
  std::vector<double> first, floor;
  // Every check is ANDed in, so one failure anywhere makes the section return false.
  bool shown = true;
  for (int round = 0; round < rounds; ++round) {
    const auto visit = [&] {
      open(v, directory);
      const double t0 = nowSeconds();
      // A first frame passes only when it stays in the viewer and the spheres are active after it.
      shown = frame(v, window, button) && v.spheres.active && shown;
      glFinish();
      first.push_back(nowSeconds() - t0);
      releaseSphereRoom(v.spheres);
    };
    const auto bare = [&] {
      open(v, directory);
      // Sphere 0 of the file is the current point's, since open sets the point to 0.
      floor.push_back(decodeAndUpload(v.spheres.file.spheres[0], directory));
      releaseSphereRoom(v.spheres);
    };
    // Odd rounds run the visit first and even rounds the floor first, so neither one always runs
    // after the other.
    if (round % 2)
      visit(), bare();
    else
      bare(), visit();
  }

  // Frames once the spheres nearby are in, against the bare frame.
  open(v, directory);
  // Forty frames before timing let the spheres near the point load, so the timed frames measure
  // showing and not loading.
  for (int i = 0; i < 40; ++i) shown = frame(v, window, button) && shown;
  const int batch = o.small ? 20 : 60;
  std::vector<double> frames, bares;
  const TextureId tile =
      currentSphere(v.spheres, v.room) ? currentSphere(v.spheres, v.room)->tiles[0] : 0;
  for (int round = 0; round < rounds; ++round) {
    double t0 = nowSeconds();
    for (int i = 0; i < batch; ++i) frame(v, window, button);
    glFinish();
    // Seconds per frame: the whole batch, glFinish included, divided by batch.
    frames.push_back((nowSeconds() - t0) / batch);
    t0 = nowSeconds();
    for (int i = 0; i < batch; ++i) bareFrame(window, tile);
    glFinish();
    bares.push_back((nowSeconds() - t0) / batch);
  }

  // Walks between the points, each to a point three further on, two frames at each.
  std::vector<std::pair<int, std::int64_t>> marks;
  for (int walk = 1; walk <= 100; ++walk) {
    // Adding 3 mod 10 visits every point before repeating: 0, 3, 6, 9, 2, 5, 8, 1, 4, 7, then 0
    // again.
    v.room.currentPoint = (v.room.currentPoint + 3) % kSpherePoints;
    frame(v, window, button);
    frame(v, window, button);
    glFinish();
    if (walk == 10 || walk == 100) marks.push_back({walk, residentBytes()});
    // Holding more than kSpheresHeld spheres after any walk counts as a failure of the section.
    if (v.spheres.held.size() > kSpheresHeld) shown = false;
  }
  releaseSphereRoom(v.spheres);
  releaseRoom(v.room);
  unloadTexture(button);
  // When the old directory cannot be restored, the section fails before writing any rows.
  if (chdir(before.c_str()) != 0) return false;

  const SphereSize z = sphereSize(o.small);
  heading(t, "5. A sphere room of " + std::to_string(kSpherePoints) + " points, spheres " +
                 std::to_string(z.width) + "x" + std::to_string(z.width / 2) + " in tiles of " +
                 std::to_string(z.side));
  row(t, "first frame of a visit (the current sphere loaded)", milliseconds(spreadOf(first)));
  row(t, "decoding and uploading its tiles (IMG_Load, glTexImage2D)",
      milliseconds(spreadOf(floor)));
  ratioRow(t, "first frame / decode and upload", spreadOf(ratios(first, floor)), 1.1);
  row(t, "sphere frame (events, sphere, arrows, mini-map, button, swap)",
      milliseconds(spreadOf(frames)));
  row(t, "bare: one textured full-window quad + swap", milliseconds(spreadOf(bares)));
  ratioRow(t, "sphere frame / bare", spreadOf(ratios(frames, bares)), 1.5);
  for (const auto& m : marks)
    row(t, "resident after " + std::to_string(m.first) + " walks",
        mebibytes(static_cast<double>(m.second)));
  // Growth runs from walk 10 to walk 100, the only two marks, so the first ten walks' allocations
  // are left out.
  const double growth = static_cast<double>(marks.back().second - marks.front().second);
  const bool memoryMet = growth <= 16.0 * 1024 * 1024;
  row(t, "after 100 walks - after 10", mebibytes(growth),
      std::string("goal <= 16 MiB: ") + (memoryMet ? "met" : "MISSED"));
  // The bool adds 1 only when the memory goal is missed; it does not change the return value.
  t.goalsMissed += !memoryMet;
  return shown;
}
