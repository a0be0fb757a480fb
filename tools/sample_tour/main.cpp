// ostrivane_sample_tour OUTPUT_DIR [--photos DIR]: writes the sample tour of the Larkspur
// Library under OUTPUT_DIR/data, byte for byte the same on every run: the room list, the title,
// the return button and, per room, its icon, its description file and one panorama per point;
// with --photos, the same panoramas again as an author's photos with their description.
#include <SDL.h>
#include <SDL_image.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sample_tour/artwork.h"
#include "sample_tour/panorama.h"
#include "sample_tour/photos.h"
#include "sample_tour/plan.h"
#include "tour/data_layout.h"
#include "tour/room_file.h"
#include "tour/room_list.h"
#include "tourkit/base/parallel_for.h"

#ifndef OSTRIVANE_VERSION
#define OSTRIVANE_VERSION "0"
#endif

namespace fs = std::filesystem;
using namespace sampletour;

namespace {

const char kTool[] = "ostrivane_sample_tour";

bool fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
  return false;
}

bool writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return out ? true : fail(path.string() + ": cannot write");
}

bool writeJpeg(const RgbImage& image, const fs::path& path) {
  std::string error;
  return saveJpeg(image, path.string(), kJpegQuality, error) ||
         fail(path.string() + ": cannot write picture: " + error);
}

std::string pictureName(std::size_t point) { return "view" + std::to_string(point) + ".jpg"; }

std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

// Pictures named first, each point at x, y with two decimals and its own picture, then the
// links.
std::string roomDescription(const RoomPlan& room) {
  RoomFileContent content;
  for (std::size_t i = 0; i < room.points.size(); ++i) {
    content.pictures.push_back(pictureName(i));
    content.points.push_back(
        {number(room.points[i].x), number(room.points[i].y), static_cast<int>(i)});
  }
  content.links = room.links;
  return roomFileText(content);
}

// The panoramas take nearly all the time; they are rendered side by side, one per worker, and
// each comes out the same whichever worker renders it.
std::vector<RgbImage> renderAll(const Plan& plan, const std::vector<RgbImage>& plates) {
  std::vector<const Vec2*> jobs;  // every room's points, room by room
  for (const RoomPlan& room : plan.rooms)
    for (const Vec2& point : room.points) jobs.push_back(&point);
  std::vector<RgbImage> out(jobs.size());
  constexpr unsigned kMostWorkers = 8;
  const unsigned workers =
      std::min(std::max(1u, std::thread::hardware_concurrency()), kMostWorkers);
  tourkit::parallelFor(jobs.size(), workers, [&](std::size_t j) {
    out[j] = renderPanorama(plan, *jobs[j], plates);
    return true;
  });
  return out;
}

// The building as an author's photos into photos/ROOM/, and their description beside them: a
// sphere room's points as whole spheres, the others' as bands wide enough to be shown sharp.
bool writePhotos(const Plan& plan, const std::vector<RgbImage>& plates, const fs::path& photos) {
  std::error_code ec;
  std::vector<std::pair<const RoomPlan*, std::size_t>> jobs;
  for (const RoomPlan& room : plan.rooms) {
    fs::create_directories(photos / room.directory, ec);
    if (ec) return fail((photos / room.directory).string() + ": cannot make directory");
    for (std::size_t p = 0; p < room.points.size(); ++p) jobs.push_back({&room, p});
  }
  constexpr unsigned kMostWorkers = 8;
  const unsigned workers =
      std::min(std::max(1u, std::thread::hardware_concurrency()), kMostWorkers);
  const bool written = tourkit::parallelFor(jobs.size(), workers, [&](std::size_t j) {
    const RoomPlan& room = *jobs[j].first;
    const Vec2 eye = room.points[jobs[j].second];
    const RgbImage photo =
        room.sphere ? renderSphere(plan, eye, plates)
                    : renderPanorama(plan, eye, plates, kPhotoBandWidth, kPhotoBandHeight);
    return writeJpeg(photo, photos / photoPath(room, jobs[j].second));
  });
  if (!written) return false;
  if (!writeText(photos / kPhotosDescription, photosDescription(plan))) return false;
  std::printf("%s: wrote the panoramas as photos, described in %s\n", kTool,
              (photos / kPhotosDescription).string().c_str());
  return true;
}

bool generate(const fs::path& root, const fs::path& photos) {
  if (std::string warning; !artworkFontFound(warning))
    std::fprintf(stderr, "%s: warning: %s\n", kTool, warning.c_str());
  if ((IMG_Init(IMG_INIT_JPG) & IMG_INIT_JPG) == 0)
    return fail(std::string("SDL2_image cannot write JPEG: ") + IMG_GetError());

  const Plan plan = samplePlan();
  const fs::path data = root / kDataFolder;
  std::error_code ec;
  for (const RoomPlan& r : plan.rooms) {
    fs::create_directories(data / r.directory, ec);
    if (ec) return fail((data / r.directory).string() + ": cannot make directory: " + ec.message());
  }

  std::vector<RgbImage> plates;
  for (const RoomPlan& r : plan.rooms) plates.push_back(namePlate(r));
  const std::vector<RgbImage> panoramas = renderAll(plan, plates);

  std::size_t next = 0;
  std::vector<std::string> names;
  for (std::size_t r = 0; r < plan.rooms.size(); ++r) {
    const RoomPlan& room = plan.rooms[r];
    const fs::path dir = data / room.directory;
    for (std::size_t p = 0; p < room.points.size(); ++p)
      if (!writeJpeg(panoramas[next++], dir / pictureName(p))) return false;
    if (!writeText(dir / kRoomFileName, roomDescription(room))) return false;
    if (!writeJpeg(roomIcon(plan, static_cast<int>(r)), dir / kIconName)) return false;
    names.push_back(room.directory);
  }
  if (!writeJpeg(titlePicture(plan), data / kTitleName)) return false;
  if (!writeJpeg(menuButton(), data / kMenuButtonName)) return false;
  if (!writeText(data / kRoomListName, roomListText(names))) return false;
  IMG_Quit();
  releaseArtwork();
  std::printf("%s: wrote %zu rooms and %zu panoramas under %s\n", kTool, plan.rooms.size(),
              panoramas.size(), data.string().c_str());
  return photos.empty() || writePhotos(plan, plates, photos);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Writes the sample tour of the Larkspur Library under OUTPUT_DIR/data, byte for "
      "byte the same on every run.",
      kTool};
  app.set_version_flag("--version", std::string(kTool) + " " OSTRIVANE_VERSION);
  std::string output, photos;
  app.add_option("OUTPUT_DIR", output, "Directory to write data/ into")->required();
  app.add_option("--photos", photos,
                 "Also write the panoramas as photos into this directory, a folder per room, "
                 "with their description (library.toml) for ostrivane-tour build and edit");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end with 0; a command line that cannot be parsed with 2.
    return app.exit(e) == 0 ? 0 : 2;
  }
  return generate(output, photos) ? 0 : 1;
}
