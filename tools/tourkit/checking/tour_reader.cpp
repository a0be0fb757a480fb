// Walking a tour as the program walks it: the room list, each room's icon and description,
// the pictures each description names, the title and the return button.
#include "tourkit/checking/tour_reader.h"

#include <SDL.h>
#include <SDL_image.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "tour/data_layout.h"
#include "tour/picture.h"
#include "tour/window_geometry.h"
#include "tourkit/base/folders.h"
#include "tourkit/base/parallel_for.h"
#include "tourkit/base/suggest.h"
#include "tourkit/checking/about_file.h"
#include "tourkit/checking/orientation.h"

namespace fs = std::filesystem;

namespace tourkit {

namespace {

// The texture limit pictures are judged against, as the program would load them: the largest
// that desktop drivers commonly take (Mesa's among them). Over it the program decodes a JPEG
// at a reduced scale and fits any picture to it.
constexpr int kProgramTextureLimit = 16384;

std::string joinRoot(const std::string& root, const std::string& path) {
  return root.empty() || root == "." ? path : root + "/" + path;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens the picture as loadTexture opens it (regular files only, without waiting on a pipe).
SDL_RWops* openPicture(const std::string& path, std::string& error) {
  const int fd = openTourFile(path, error);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  SDL_RWops* src = SDL_RWFromFP(file, SDL_TRUE);
  if (!src) {
    error = SDL_GetError();
    std::fclose(file);
  }
  return src;
}

// Decodes the picture as the program would load it, fitted to its texture limit.
bool decodeAt(const std::string& path, RgbPicture& picture, std::string& error,
              std::string& warning) {
  SDL_RWops* src = openPicture(path, error);
  return src && decodePicture(src, kProgramTextureLimit, picture, error, warning);
}

// Reads the picture's header as its decoder reads it, and judges it as the program would: a
// header that cannot be read, or that claims more than the program decodes, is a picture
// that cannot be shown. Nothing is decoded.
void readHeader(const std::string& root, PictureRead& p) {
  std::string error;
  SDL_RWops* src = openPicture(joinRoot(root, p.path), error);
  if (!src) {
    p.openError = error;
    return;
  }
  p.opened = true;
  PictureHeader header;
  if (readPictureHeader(src, header, error)) {
    p.sized = true;
    p.width = header.width;
    p.height = header.height;
    p.formatError = pictureRefusal(header, kProgramTextureLimit);
    if (p.formatError.empty()) p.orientation = exifOrientation(src);
  } else {
    p.formatError = error;
  }
  SDL_RWclose(src);
}

// Decodes the picture as the program would load it, after readHeader has found it may be:
// what it says of damage is kept; its size stays the header's.
void decodeFull(const std::string& root, PictureRead& p) {
  if (!p.opened || !p.formatError.empty()) return;
  std::string error, damage, scaling;
  SDL_RWops* src = openPicture(joinRoot(root, p.path), error);
  RgbPicture picture;
  p.decoded = true;
  if (src &&
      decodePictureSplitWarnings(src, kProgramTextureLimit, picture, error, damage, scaling)) {
    p.decodeWarning = damage;
    releasePicture(picture);
  } else {
    p.decodeError = error;
  }
}

// Listings of the directories looked into for suggestions, made once each.
struct DirectoryCache {
  std::map<std::string, std::vector<std::string>> listings;
};

std::string suggestCached(DirectoryCache& cache, const std::string& root,
                          const std::string& directory, const std::string& name, std::string& why) {
  auto it = cache.listings.find(directory);
  if (it == cache.listings.end())
    it = cache.listings.emplace(directory, folderEntries(joinRoot(root, directory))).first;
  return suggestName(it->second, name, why);
}

// Splits "data/hall/sub/a.jpg" into "data/hall/sub" and "a.jpg".
void splitPath(const std::string& path, std::string& directory, std::string& leaf) {
  const std::size_t slash = path.rfind('/');
  directory = slash == std::string::npos ? "" : path.substr(0, slash);
  leaf = slash == std::string::npos ? path : path.substr(slash + 1);
}

int addPicture(TourRead& tour, PictureRole role, int room, const std::string& name,
               const std::string& path, const std::string& listedIn, int line) {
  PictureRead p;
  p.role = role;
  p.room = room;
  p.name = name;
  p.path = path;
  p.listedIn = listedIn;
  p.line = line;
  tour.pictures.push_back(std::move(p));
  return static_cast<int>(tour.pictures.size()) - 1;
}

// A sphere room's tile file, and each tile it names as a picture to read.
void readSphereFile(const std::string& root, int index, TourRead& tour) {
  RoomRead& room = tour.rooms[index];
  room.spherePath = room.directory + kSphereFileName;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(joinRoot(root, room.spherePath), ec))) return;
  room.sphereFound = true;
  LineSource lines;
  if (!openLines(joinRoot(root, room.spherePath), lines, room.sphereError)) return;
  if (!parseSphereFile(lines, room.sphere, room.sphereFaultLine, room.sphereFault) &&
      room.sphereFaultLine == 0)
    room.sphereFaultLine = 1;
  room.sphereLastLine = lines.lineNumber;
  closeLines(lines);
  for (const Sphere& sphere : room.sphere.spheres)
    for (const SphereTile& tile : sphere.tiles)
      room.tiles.push_back(addPicture(tour, PictureRole::SphereTile, index, tile.name,
                                      room.directory + tile.name, room.spherePath, tile.line));
}

void readRoom(const std::string& root, int index, TourRead& tour, DirectoryCache& cache) {
  RoomRead& room = tour.rooms[index];
  room.directory = roomDirectory(room.name);
  room.infoPath = roomFilePath(room.name);
  room.directoryFound = isDirectory(joinRoot(root, room.directory));
  if (!room.directoryFound) {
    room.suggestion = suggestCached(cache, root, kDataFolder, room.name, room.suggestionWhy);
    return;
  }
  room.icon = addPicture(tour, PictureRole::Icon, index, kIconName, roomIconPath(room.name), "", 0);

  LineSource lines;
  std::string error;
  if (!openLines(joinRoot(root, room.infoPath), lines, error)) {
    room.infoError = error;
    room.infoSuggestion =
        suggestCached(cache, root, room.directory.substr(0, room.directory.size() - 1),
                      kRoomFileName, room.infoSuggestionWhy);
    return;
  }
  room.infoOpened = true;
  lines.lineLimit = kLongestLine;
  room.description = parseRoomDescription(lines, true);
  std::string line;
  while (readLine(lines, line)) {
    if (room.textAfterLine == 0 && line.find_first_not_of(" \t") != std::string::npos) {
      room.textAfterLine = lines.lineNumber;
      room.textAfter = line;
    }
  }
  room.lastLine = lines.lineNumber;
  room.longLine = lines.firstLongLine;
  closeLines(lines);

  const RoomDescription& d = room.description;
  for (std::size_t i = 0; i < d.pictures.size(); ++i)
    room.panoramas.push_back(addPicture(tour, PictureRole::Panorama, index, d.pictures[i],
                                        room.directory + d.pictures[i], room.infoPath,
                                        d.pictureLines[i]));
  readSphereFile(root, index, tour);
}

// Every file read whose real place lies outside the tour (and outside its data/, which may
// itself be a link to where the tour keeps its files).
void findOutside(TourRead& tour) {
  std::error_code ec;
  const fs::path base = tour.root.empty() ? fs::path(".") : fs::path(tour.root);
  const fs::path root = fs::canonical(base, ec);
  if (ec) return;
  const fs::path data = fs::canonical(base / kDataFolder, ec);
  std::vector<std::string> read;
  if (tour.listOpened) read.push_back(kRoomListPath);
  for (const RoomRead& room : tour.rooms)
    if (room.infoOpened) read.push_back(room.infoPath);
  for (const PictureRead& p : tour.pictures)
    if (p.opened) read.push_back(p.path);
  for (const std::string& path : read) {
    const fs::path real = fs::canonical(base / path, ec);
    if (ec || liesInside(real, root) || (!data.empty() && liesInside(real, data))) continue;
    tour.outside.push_back({path, real.string()});
  }
}

// The room list: a RoomRead for each line the menu shows, and the count of those past it;
// or why it could not be opened.
void readRoomList(const std::string& root, TourRead& out, DirectoryCache& cache) {
  LineSource lines;
  std::string listError;
  if (!openLines(joinRoot(root, kRoomListPath), lines, listError)) {
    out.listError = listError;
    out.listSuggestion =
        suggestCached(cache, root, kDataFolder, kRoomListName, out.listSuggestionWhy);
    return;
  }
  out.listOpened = true;
  lines.lineLimit = kLongestLine;
  std::string name;
  while (out.rooms.size() < static_cast<std::size_t>(kMenuIcons) && readLine(lines, name)) {
    RoomRead room;
    room.name = name;
    room.listLine = static_cast<int>(out.rooms.size()) + 1;
    out.rooms.push_back(std::move(room));
  }
  if (readLine(lines, out.firstPastMenu)) ++out.roomsPastMenu;
  while (readLine(lines, name)) ++out.roomsPastMenu;
  out.listLongLine = lines.firstLongLine;
  closeLines(lines);
}

// Every picture's header; with decoding, every picture read and decoded side by side, each
// worker taking the next one.
void readPictures(const std::string& root, const ReadOptions& options, TourRead& out) {
  IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
  if (!options.decode) {
    for (PictureRead& p : out.pictures) readHeader(root, p);
    return;
  }
  const unsigned workers =
      std::clamp(options.threads ? options.threads : std::thread::hardware_concurrency(), 1u, 64u);
  parallelFor(out.pictures.size(), workers, [&](std::size_t i) {
    readHeader(root, out.pictures[i]);
    decodeFull(root, out.pictures[i]);
    return true;
  });
}

// For each picture that could not be opened, a name in its directory the author may have
// meant.
void suggestPictures(const std::string& root, TourRead& out, DirectoryCache& cache) {
  for (PictureRead& p : out.pictures) {
    if (p.opened) continue;
    std::string directory, leaf;
    splitPath(p.path, directory, leaf);
    if (isDirectory(joinRoot(root, directory)))
      p.suggestion = suggestCached(cache, root, directory, leaf, p.suggestionWhy);
  }
}

}  // namespace

// What build keeps beside the program's files, where it is there: plain words and headings
// for the tools, never needed by the program.
void readAbout(TourRead& tour) {
  About about;
  if (!readAboutFile(joinRoot(tour.root, std::string(kDataFolder) + "/" + kAboutFile), about))
    return;
  tour.builtTitle = about.title;
  for (RoomRead& room : tour.rooms) {
    const auto it = about.rooms.find(room.name);
    if (it == about.rooms.end()) continue;
    room.shownName = it->second.name;
    if (it->second.headings.size() == room.description.points.size())
      room.headings = it->second.headings;
    room.north = it->second.north;
    room.northKnown = it->second.northKnown;
    room.floorPlan = it->second.floorPlan;
    room.floorPlanX = it->second.floorPlanX;
    room.floorPlanY = it->second.floorPlanY;
    room.floorPlanWidth = it->second.floorPlanWidth;
  }
}

bool readTour(const std::string& root, const ReadOptions& options, TourRead& out,
              std::string& error) {
  if (!isDirectory(root.empty() ? "." : root)) {
    error = access(root.c_str(), F_OK) == 0 ? "not a directory" : std::strerror(errno);
    return false;
  }
  out = TourRead{};
  out.root = root;
  DirectoryCache cache;
  out.title = addPicture(out, PictureRole::Title, -1, kTitleName, kTitlePath, "", 0);
  out.button = addPicture(out, PictureRole::Button, -1, kMenuButtonName, kMenuButtonPath, "", 0);
  readRoomList(root, out, cache);
  for (std::size_t i = 0; i < out.rooms.size(); ++i)
    readRoom(root, static_cast<int>(i), out, cache);
  readAbout(out);
  readPictures(root, options, out);
  findOutside(out);
  suggestPictures(root, out, cache);
  return true;
}

bool decodeSmall(const std::string& root, const std::string& path, int maxWidth, int maxHeight,
                 SmallPicture& out, std::string& error) {
  RgbPicture picture;
  std::string warning;
  if (!decodeAt(joinRoot(root, path), picture, error, warning)) return false;
  const double f = std::min({1.0, static_cast<double>(maxWidth) / picture.width,
                             static_cast<double>(maxHeight) / picture.height});
  out.width = std::clamp(static_cast<int>(picture.width * f + 0.5), 1, picture.width);
  out.height = std::clamp(static_cast<int>(picture.height * f + 0.5), 1, picture.height);
  out.rgb = scaleRgbDown(picture.pixels, picture.width, picture.height, rgbRowStride(picture.width),
                         out.width, out.height);
  releasePicture(picture);
  return true;
}

}  // namespace tourkit
