// The build: check everything, plan every file, make the pictures on worker threads into a
// staging folder beside the tour, write the texts and the marker, swap the folders.
#include "tourkit/building/tourbuild.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "tour/data_layout.h"
#include "tour/picture.h"
#include "tour/room_file.h"
#include "tour/room_list.h"
#include "tour/sphere_file.h"
#include "tour/text.h"
#include "tour/window_geometry.h"
#include "tourkit/artwork/artwork.h"
#include "tourkit/base/parallel_for.h"
#include "tourkit/building/photo.h"
#include "tourkit/checking/about_file.h"
#include "tourkit/checking/reachability.h"
#include "tourkit/checking/tour_reader.h"
#include "tourkit/description/description.h"
#include "tourkit/publishing/result_folder.h"

namespace fs = std::filesystem;

namespace tourkit {

namespace {

const char kTool[] = "ostrivane-tour build";
// Pixels across a preview's panoramas: twice what a plan's strip shows of them.
constexpr int kPreviewWidth = 2048;
// Bumped whenever the same inputs would make different pictures.
const char kPictureVersion[] = "1";

std::string md5Hex(const std::string& bytes) {
  gchar* hex = g_compute_checksum_for_data(
      G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = hex;
  g_free(hex);
  return out;
}

std::string exact(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// One file of the tour to be.
enum class ItemKind { Panorama, SphereTile, Icon, Title, Button };
struct Item {
  ItemKind kind = ItemKind::Panorama;
  std::string path;        // relative to the tour folder, '/' between parts
  std::string photo;       // panorama or icon photo
  std::string photoName;   // as the description gives it
  SourcePlace photoPlace;  // where it gives it
  double heading = 0, horizon = 0.5;
  TurnCanvas canvas;             // where the photo lies in its full turn
  std::uint32_t background = 0;  // 0xRRGGBB under the photo's transparent pixels
  int sphereWidth = 0;           // a sphere tile's: its sphere's width, and its place in it
  SphereTile tile;
  int room = -1;
  std::string inputs;  // everything else the picture depends on, as text
  std::string key;     // filled in by the worker
  bool reused = false;
  std::string rel() const { return path.substr(std::string(kDataFolder).size() + 1); }  // in data/
};

// A photo's file as one name however the description spells its path ("a.jpg", "./a.jpg").
std::string samePhoto(const std::string& photo) {
  return fs::absolute(photo).lexically_normal().string();
}

std::string pictureStem(const std::string& photo) {
  std::string stem = folderFromName(fs::path(photo).stem().string());
  if (stem.empty() || stem == "icon") stem = "view" + stem;
  return stem;
}

std::string iconCaption(std::size_t points) {
  return std::to_string(points) + (points == 1 ? " viewpoint" : " viewpoints");
}

std::string titleCaption(const TourDescriptionFile& tour) {
  std::size_t points = 0;
  for (const RoomDescriptionEntry& r : tour.rooms) points += r.points.size();
  std::string text = countWord(tour.rooms.size()) +
                     (tour.rooms.size() == 1 ? " room, " : " rooms, ") + countWord(points) +
                     (points == 1 ? " viewpoint" : " viewpoints");
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::vector<std::pair<double, double>> pointsOf(const RoomDescriptionEntry& room) {
  std::vector<std::pair<double, double>> out;
  for (const PointDescription& p : room.points) out.push_back({p.x, p.y});
  return out;
}

TitleArt titleArt(const TourDescriptionFile& tour) {
  TitleArt art;
  art.title = tour.title;
  art.subtitle = tour.subtitle;
  art.caption = titleCaption(tour);
  art.rooms = static_cast<int>(tour.rooms.size());
  for (std::size_t i = 0; i < tour.rooms.size(); ++i)
    art.plans.push_back(roomPlan(tour.rooms[i].name, roomColour(static_cast<int>(i)),
                                 pointsOf(tour.rooms[i]), tour.rooms[i].links));
  return art;
}

// A line of the build's, to its sink or standard error.
void say(const BuildSettings& settings, const std::string& line) {
  if (settings.message)
    settings.message(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool writeFile(const fs::path& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) error = path.string() + ": cannot write";
  return static_cast<bool>(out);
}

// Progress on standard error: a bar redrawn on one line on a terminal, else a line a picture.
struct Progress {
  std::mutex lock;
  int done = 0, total = 0;
  bool terminal = false;
};

void reportPicture(Progress& progress, const Item& item) {
  std::lock_guard<std::mutex> hold(progress.lock);
  ++progress.done;
  if (progress.terminal) {
    constexpr int kBar = 30;
    const int filled = progress.total ? progress.done * kBar / progress.total : kBar;
    std::fprintf(stderr, "\r%s: [%s%s] %d/%d pictures", kTool, std::string(filled, '#').c_str(),
                 std::string(kBar - filled, '.').c_str(), progress.done, progress.total);
    if (progress.done == progress.total) std::fputc('\n', stderr);
  } else {
    std::fprintf(stderr, "%s: [%d/%d] %s%s\n", kTool, progress.done, progress.total,
                 quoted(item.path).c_str(), item.reused ? " (unchanged)" : "");
  }
  std::fflush(stderr);
}

// Makes one picture into staging (a panorama at most panoramaWidth across), or links the
// previous build's when its key is the same.
bool makeItem(Item& item, const TourDescriptionFile& tour, ResultFolder& result, int panoramaWidth,
              std::string& error) {
  std::string inputs = std::string("v") + kPictureVersion + "|" + item.inputs;
  if (!item.photo.empty()) {
    const std::string digest = contentDigest(item.photo, DigestKind::Md5);
    if (digest.empty()) return error = "cannot read it", false;
    inputs += "|" + digest;
  }
  item.key = md5Hex(inputs);
  if (result.takeOver(item.rel(), item.key)) return item.reused = true;
  const fs::path out = result.staging() / item.rel();
  switch (item.kind) {
    case ItemKind::Panorama:
      return makePanorama(item.photo, item.canvas, item.heading, item.horizon, item.background,
                          out.string(), error, panoramaWidth);
    case ItemKind::SphereTile:
      return makeSphereTile(item.photo, item.canvas, item.heading, item.horizon, item.background,
                            item.sphereWidth, item.tile.x, item.tile.y, item.tile.width,
                            item.tile.height, out.string(), error);
    case ItemKind::Icon: {
      const RoomDescriptionEntry& room = tour.rooms[item.room];
      RgbImage photo;
      if (!item.photo.empty() &&
          !coverPicture(item.photo, kIconWidth, kIconHeight, item.background, photo, error))
        return false;
      return saveJpeg(drawIcon(room.name, iconCaption(room.points.size()), roomColour(item.room),
                               item.photo.empty() ? nullptr : &photo),
                      out.string(), error);
    }
    case ItemKind::Title: {
      if (item.photo.empty()) return saveJpeg(drawTitle(titleArt(tour)), out.string(), error);
      RgbImage picture;  // the author's title-picture, cut as an icon's photo is
      return coverPicture(item.photo, kTitleWidth, kTitleHeight, item.background, picture, error) &&
             saveJpeg(picture, out.string(), error);
    }
    case ItemKind::Button:
      return saveJpeg(drawMenuButton(), out.string(), error);
  }
  return false;
}

// The window shows a tenth of a panorama's width across its 1024 pixels, so a panorama
// narrower than 10240 pixels is shown enlarged; past twice, the author hears of it, once a
// photo, with the width a photo would need to be shown at most that much (the widest
// panorama, 8192, is shown at 1.25).
void warnIfEnlarged(const std::string& path, const PointDescription& p, const TurnCanvas& canvas,
                    std::set<std::string>& warned, std::vector<Finding>& warnings) {
  if (p.photoPath.empty()) return;
  constexpr double kShownAcross = 10 * kWindowWidth;  // panorama pixels shown 1:1
  static_assert(kShownAcross == 10240);
  const double panorama = std::min<double>(std::lround(canvas.width), kMostPanoramaWidth);
  const double enlarged = kShownAcross / panorama;
  if (enlarged <= 2 || !warned.insert(p.photoPath).second) return;
  // The photo's share of the widest panorama: what it takes for a picture as sharp as any.
  const long sharp = std::lround(kMostPanoramaWidth * canvas.photoWidth / canvas.width);
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", enlarged);
  const std::string message = "photo " + ::quoted(p.photo) + " will be shown enlarged " + text +
                              " times: its panorama is " + std::to_string(std::lround(panorama)) +
                              " pixels around and the window shows a tenth of that across " +
                              std::to_string(kWindowWidth) + "; a photo " + std::to_string(sharp) +
                              " pixels wide would be as sharp as the viewer shows";
  warnings.push_back(descriptionFinding(FindingKind::EnlargedPhoto, path, p.photoPlace, message));
}

// In a sphere room the window shows a quarter of the sphere across its 1024 pixels at the
// start (90 degrees), so a sphere narrower than 4096 pixels is shown enlarged; past twice, the
// author hears of it, once a photo.
void warnIfSphereEnlarged(const std::string& path, const PointDescription& p,
                          const TurnCanvas& canvas, std::set<std::string>& warned,
                          std::vector<Finding>& warnings) {
  constexpr double kShownAcross = 4 * kWindowWidth;  // sphere pixels shown 1:1 at 90 degrees
  const double sphere = std::min<double>(std::lround(canvas.width), kMostSphereBuildWidth);
  const double enlarged = kShownAcross / sphere;
  if (enlarged <= 2 || !warned.insert(p.photoPath + "\n(sphere)").second) return;
  const long sharp = std::lround(kShownAcross / 2 * canvas.photoWidth / canvas.width);
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", enlarged);
  warnings.push_back(
      descriptionFinding(FindingKind::EnlargedPhoto, path, p.photoPlace,
                         "photo " + ::quoted(p.photo) + " will be shown enlarged " + text +
                             " times: its sphere is " + std::to_string(std::lround(sphere)) +
                             " pixels around and the window shows a quarter of that across " +
                             std::to_string(kWindowWidth) + " at the start; a photo " +
                             std::to_string(sharp) + " pixels wide would be sharp"));
}

// The point's plan coordinate as the room file states it: the shortest decimal that reads
// back (with atof, as a 32-bit float) as the float nearest to v.
std::string planNumber(double v) {
  const float f = static_cast<float>(v);
  char buffer[48];
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(f));
    if (static_cast<float>(std::atof(buffer)) == f) break;
  }
  return buffer;
}

// The contents of a room's file: its pictures named by pictures (one per point, in point
// order; equal names are one picture), each point's coordinates as planNumber states them.
RoomFileContent roomFileContent(const RoomDescriptionEntry& room,
                                const std::vector<std::string>& pictures) {
  RoomFileContent content;
  std::vector<int> index;
  for (const std::string& p : pictures) {
    const auto at = std::find(content.pictures.begin(), content.pictures.end(), p);
    index.push_back(static_cast<int>(at - content.pictures.begin()));
    if (at == content.pictures.end()) content.pictures.push_back(p);
  }
  for (std::size_t i = 0; i < room.points.size(); ++i)
    content.points.push_back(
        {planNumber(room.points[i].x), planNumber(room.points[i].y), index[i]});
  content.links = room.links;
  return content;
}

// Findings in the order of their places in the description.
void sortByPlace(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return std::make_pair(a.line, a.column) < std::make_pair(b.line, b.column);
  });
}

// Every picture of the tour, and the names the rooms' files give their panoramas.
struct BuildPlan {
  std::vector<Item> items;
  std::vector<std::vector<std::string>> roomPictures;  // per room, per point
  // By the folder of each room of view "sphere", by picture name: that picture's sphere.
  std::map<std::string, std::map<std::string, Sphere>> roomSpheres;
  int mostSphereWidth = kMostSphereBuildWidth;
  int compassHeadings = 0;                     // headings taken from the photos' compass
  std::map<std::string, PhotoSphere> spheres;  // by photo, read once
  std::set<std::string> warned;                // photos already said to be shown enlarged
  std::vector<Finding> warnings;               // in the order of the points
  // By room folder, each point's heading as the description or the compass gives it (the way
  // its canvas's centre column faces), for the about file.
  std::map<std::string, std::vector<double>> headings;
};

// Where the photo lies in its turn and the heading of its canvas's centre column: as 'turn'
// says (a photo with Photo Sphere metadata keeping its crop's place and its horizon), else as
// the metadata says, else a full turn. A written 'turn' more than a degree from the
// metadata's is warned of at its line.
TurnCanvas placePhoto(const std::string& description, const PointDescription& p,
                      const PhotoSphere& sphere, PhotoShape shape, double& heading,
                      std::vector<Finding>& warnings) {
  if (!p.turnGiven) return canvasFor(shape, sphere);
  if (!sphere.placed) return canvasFor(shape, p.turn);
  heading += sphereCentreTurn(sphere);
  if (std::fabs(p.turn - sphereTurn(sphere)) > 1) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "'turn' is %.6g but the Photo Sphere metadata of photo %s says it covers "
                  "%.6g degrees; ",
                  p.turn, ::quoted(p.photo).c_str(), sphereTurn(sphere));
    warnings.push_back(descriptionFinding(
        FindingKind::TurnAgainstMetadata, description, p.turnPlace,
        text + std::string("it is built as written, where the metadata places it; remove "
                           "'turn' to follow the metadata")));
  }
  return canvasFor(shape, sphere, p.turn);
}

// The tiles of a sphere room's panorama item: its whole sphere, cut into tiles named after the
// panorama (STEM.sphere-ROW-COLUMN.jpg), each made from the photo on its own.
void planSphere(const Item& panorama, const std::string& stem, const RoomDescriptionEntry& room,
                BuildPlan& plan, std::set<std::string>& taken) {
  Sphere sphere;
  sphere.width = sphereWidthFor(panorama.canvas.width, plan.mostSphereWidth);
  sphere.height = sphere.width / 2;
  sphere.tileSide = sphereTileSide(sphere.width);
  sphere.tiles = sphereTiles(sphere.width, sphere.height, sphere.tileSide);
  for (SphereTile& tile : sphere.tiles) {
    tile.name = stem + ".sphere-" + std::to_string(tile.y / sphere.tileSide) + "-" +
                std::to_string(tile.x / sphere.tileSide) + ".jpg";
    for (int n = 2; taken.count(tile.name); ++n)
      tile.name = stem + ".sphere-" + std::to_string(n) + "-" +
                  std::to_string(tile.y / sphere.tileSide) + "-" +
                  std::to_string(tile.x / sphere.tileSide) + ".jpg";
    taken.insert(tile.name);
    Item item = panorama;
    item.kind = ItemKind::SphereTile;
    item.path = roomDirectory(room.folder) + tile.name;
    item.sphereWidth = sphere.width;
    item.tile = tile;
    item.inputs = "sphere|" + exact(panorama.heading) + "|" + exact(panorama.horizon) + "|" +
                  exact(panorama.canvas.width) + "," + exact(panorama.canvas.height) + "," +
                  exact(panorama.canvas.left) + "," + exact(panorama.canvas.top) + "|" +
                  std::to_string(sphere.width) + "|" + std::to_string(tile.x) + "," +
                  std::to_string(tile.y) + "," + std::to_string(tile.width) + "," +
                  std::to_string(tile.height) + "|" + std::to_string(kJpegQuality);
    plan.items.push_back(item);
  }
  plan.roomSpheres[room.folder][panorama.path.substr(panorama.path.rfind('/') + 1)] = sphere;
}

// The panorama of one point: where the photo lies in its turn (placePhoto) and its heading
// (as written, else from its compass and the room's north). A point whose photo and settings
// an earlier point of the room has shares its picture; returns the picture's name.
std::string planPanorama(const std::string& description, const RoomDescriptionEntry& room,
                         const PointDescription& p, BuildPlan& plan,
                         std::map<std::string, std::string>& named, std::set<std::string>& taken) {
  auto sphere = plan.spheres.find(p.photoPath);
  if (sphere == plan.spheres.end())
    sphere = plan.spheres.emplace(p.photoPath, readPhotoSphere(p.photoPath)).first;
  PhotoShape shape;
  std::string probeError;
  probePhoto(p.photoPath, shape, probeError);
  double heading = p.heading;
  if (!p.headingGiven && room.northGiven && sphere->second.headed) {
    heading = room.north - sphere->second.poseHeading;
    ++plan.compassHeadings;
  }
  plan.headings[room.folder].push_back(heading);
  const TurnCanvas canvas =
      placePhoto(description, p, sphere->second, shape, heading, plan.warnings);
  if (room.view == RoomView::Sphere)
    warnIfSphereEnlarged(description, p, canvas, plan.warned, plan.warnings);
  else
    warnIfEnlarged(description, p, canvas, plan.warned, plan.warnings);
  const std::string placing = exact(canvas.width) + "," + exact(canvas.height) + "," +
                              exact(canvas.left) + "," + exact(canvas.top);
  const std::string settingsKey =
      samePhoto(p.photoPath) + "|" + exact(heading) + "|" + exact(p.horizon) + "|" + placing;
  auto it = named.find(settingsKey);
  if (it != named.end()) return it->second;
  const std::string stem = pictureStem(p.photo);
  std::string name = stem + ".jpg";
  for (int n = 2; taken.count(name); ++n) name = stem + "-" + std::to_string(n) + ".jpg";
  taken.insert(name);
  named.insert({settingsKey, name});
  Item item;
  item.kind = ItemKind::Panorama;
  item.path = roomDirectory(room.folder) + name;
  item.photo = p.photoPath;
  item.photoName = p.photo;
  item.photoPlace = p.photoPlace;
  item.heading = heading;
  item.horizon = p.horizon;
  item.canvas = canvas;
  const bool whole = canvas.width == canvas.photoWidth && canvas.height == canvas.photoHeight;
  item.inputs = "panorama|" + exact(heading) + "|" + exact(p.horizon) + "|" +
                (whole ? std::string() : "canvas " + placing + "|") +
                std::to_string(kMostPanoramaWidth) + "|" + std::to_string(kJpegQuality);
  plan.items.push_back(item);
  if (room.view == RoomView::Sphere) planSphere(item, stem, room, plan, taken);
  return name;
}

// The room's panoramas, then its icon.
void planRoom(const std::string& description, const RoomDescriptionEntry& room, int r,
              BuildPlan& plan) {
  std::map<std::string, std::string> named;  // photo and settings: name
  std::set<std::string> taken = {kIconName};
  const std::size_t first = plan.items.size();
  for (const PointDescription& p : room.points)
    plan.roomPictures[r].push_back(planPanorama(description, room, p, plan, named, taken));
  Item icon;
  icon.kind = ItemKind::Icon;
  icon.path = roomIconPath(room.folder);
  icon.photo = room.iconPath;
  icon.photoName = room.icon;
  icon.photoPlace = room.iconPlace;
  icon.room = r;
  icon.inputs =
      "icon|" + room.name + "|" + iconCaption(room.points.size()) + "|" + std::to_string(r);
  plan.items.push_back(icon);
  for (std::size_t i = first; i < plan.items.size(); ++i) {
    plan.items[i].background = room.background;
    // What a sphere's photo leaves uncovered takes the colour too.
    if (plan.items[i].kind == ItemKind::SphereTile)
      plan.items[i].inputs += "|fill " + colourText(room.background);
  }
}

// The title picture, made from the title, the subtitle and every room's plan, or cut from the
// author's title-picture (whose content the key then holds, as a photo's).
Item titleItem(const TourDescriptionFile& tour) {
  Item title;
  title.kind = ItemKind::Title;
  title.path = kTitlePath;
  title.background = tour.background;
  if (!tour.titlePicturePath.empty()) {
    title.photo = tour.titlePicturePath;
    title.photoName = tour.titlePicture;
    title.photoPlace = tour.titlePicturePlace;
    title.inputs = "title-picture|" + std::to_string(kTitleWidth) + "x" +
                   std::to_string(kTitleHeight) + "|" + std::to_string(kJpegQuality);
    return title;
  }
  std::ostringstream inputs;
  inputs << "title|" << tour.title << "|" << tour.subtitle;
  for (const RoomDescriptionEntry& room : tour.rooms) {
    inputs << "|" << room.name << ":";
    for (const PointDescription& p : room.points) inputs << exact(p.x) << "," << exact(p.y) << ";";
    for (const auto& [a, b] : room.links) inputs << a << "-" << b << ";";
  }
  title.inputs = inputs.str();
  return title;
}

BuildPlan planBuild(const std::string& description, const TourDescriptionFile& tour,
                    int mostSphereWidth) {
  BuildPlan plan;
  plan.mostSphereWidth = mostSphereWidth;
  plan.roomPictures.resize(tour.rooms.size());
  for (std::size_t r = 0; r < tour.rooms.size(); ++r)
    planRoom(description, tour.rooms[r], static_cast<int>(r), plan);
  plan.items.push_back(titleItem(tour));
  Item button;
  button.kind = ItemKind::Button;
  button.path = kMenuButtonPath;
  button.inputs = "button";
  plan.items.push_back(button);
  return plan;
}

// How a message names the photo of an item.
const char* photoWord(ItemKind kind) {
  switch (kind) {
    case ItemKind::Icon:
      return "icon photo";
    case ItemKind::Title:
      return "title picture";
    default:
      return "photo";
  }
}

// "38.2%", and never "0.0%" for a share above none.
std::string percent(double share) {
  if (share < 0.0005) return "less than 0.1%";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", share * 100);
  return text;
}

// Photos with transparent pixels, which the pictures fill with their room's background: each
// photo's share is counted once, on the workers, also when its pictures are taken over
// unchanged (so the warning stands in every build, at the cost of decoding such a photo once
// more); a photo without alpha costs a header read. Where there is any, the background goes
// into the pictures' keys, and the author hears of the photo once for each colour it is
// filled with, where the description first names it.
void fillTransparentPhotos(const std::string& description, unsigned jobs, BuildPlan& plan) {
  // A photo is one file however the description spells its path.
  std::vector<std::string> photos;
  std::map<std::string, std::size_t> index;  // photo: its place in photos
  for (const Item& item : plan.items)
    if (!item.photo.empty() && index.insert({samePhoto(item.photo), photos.size()}).second)
      photos.push_back(item.photo);
  std::vector<double> shares(photos.size(), 0.0);
  // A photo that does not decode is named by makePictures when it is made; it has no share.
  parallelFor(photos.size(), jobs, [&](std::size_t i) {
    std::string ignored;
    transparentShare(photos[i], shares[i], ignored);
    return true;
  });
  std::set<std::pair<std::string, std::uint32_t>> named;  // photo and colour
  for (Item& item : plan.items) {
    if (item.photo.empty()) continue;
    const double share = shares[index[samePhoto(item.photo)]];
    if (share <= 0) continue;
    const std::string colour = colourText(item.background);
    item.inputs += "|background " + colour;
    if (!named.insert({samePhoto(item.photo), item.background}).second) continue;
    const std::string message = std::string(photoWord(item.kind)) + " " + ::quoted(item.photoName) +
                                " has transparent pixels (" + percent(share) +
                                " of it): filled with " + colour +
                                " (give 'background = \"#RRGGBB\"' to choose the colour)";
    plan.warnings.push_back(
        descriptionFinding(FindingKind::TransparentPhoto, description, item.photoPlace, message));
  }
}

// Says why the build failed, drops what it wrote (and the tour folder, when the build made
// it) and returns its exit status.
int failed(const BuildSettings& settings, ResultFolder& result, const std::string& message) {
  say(settings, std::string(kTool) + ": " + message);
  result.abandon();
  return 1;
}

// Makes every picture on the workers, each reported as it is done. On the first failure no
// more are started; false with the failure, either a finding on the photo where the
// description names it or a message about the file.
bool makePictures(const BuildSettings& settings, const TourDescriptionFile& tour, BuildPlan& plan,
                  ResultFolder& result, std::optional<Finding>& damaged, std::string& error) {
  Progress progress;
  progress.total = static_cast<int>(plan.items.size());
  progress.terminal = ::isatty(2) != 0;
  const bool shown = !settings.preview && !settings.message;
  std::mutex errorLock;
  bool failed = false;
  const unsigned workers = settings.jobs > 0 ? static_cast<unsigned>(settings.jobs) : 0;
  const bool done = parallelFor(plan.items.size(), workers, [&](std::size_t i) {
    Item& item = plan.items[i];
    std::string itemError;
    if (makeItem(item, tour, result, settings.preview ? kPreviewWidth : kMostPanoramaWidth,
                 itemError)) {
      if (shown) reportPicture(progress, item);
      return true;
    }
    std::lock_guard<std::mutex> hold(errorLock);
    if (failed) return false;
    failed = true;
    if (item.photo.empty())
      error = ::quoted(item.path) + ": " + itemError;
    else
      damaged =
          descriptionFinding(FindingKind::DamagedPicture, settings.description, item.photoPlace,
                             std::string(photoWord(item.kind)) + " " + ::quoted(item.photoName) +
                                 " is damaged: " + itemError);
    return false;
  });
  if (!done && progress.terminal && shown) std::fputc('\n', stderr);
  return done;
}

// The texts: each room's file, the room list and what the program's files do not hold, for
// the tools: the title, the rooms' names, headings and north (about_file.h). The marker, listing
// every file with its digest and each picture's key, is written by the result folder.
bool writeTexts(const TourDescriptionFile& tour, const BuildPlan& plan, const fs::path& staging,
                std::string& error) {
  std::vector<std::string> folders;
  for (std::size_t r = 0; r < tour.rooms.size(); ++r) {
    const std::string path = tour.rooms[r].folder + "/" + kRoomFileName;
    const RoomFileContent content = roomFileContent(tour.rooms[r], plan.roomPictures[r]);
    if (!writeFile(staging / path, roomFileText(content), error)) return false;
    if (const auto spheres = plan.roomSpheres.find(tour.rooms[r].folder);
        spheres != plan.roomSpheres.end()) {
      SphereFile file;
      for (const std::string& picture : content.pictures)
        file.spheres.push_back(spheres->second.at(picture));
      if (!writeFile(staging / (tour.rooms[r].folder + "/" + kSphereFileName), sphereFileText(file),
                     error))
        return false;
    }
    folders.push_back(tour.rooms[r].folder);
  }
  if (!writeFile(staging / kRoomListName, roomListText(folders), error)) return false;
  About about{tour.title, {}};
  for (const RoomDescriptionEntry& room : tour.rooms) {
    AboutRoom& entry = about.rooms[room.folder];
    entry.name = room.name;
    if (const auto it = plan.headings.find(room.folder); it != plan.headings.end())
      entry.headings = it->second;
    entry.north = room.north;
    entry.northKnown = room.northGiven;
    if (!room.floorPlanPath.empty()) {
      std::error_code ec;
      entry.floorPlan = fs::absolute(room.floorPlanPath, ec).lexically_normal().string();
      entry.floorPlanX = room.floorPlanX;
      entry.floorPlanY = room.floorPlanY;
      entry.floorPlanWidth = room.floorPlanWidth;
    }
  }
  return writeFile(staging / kAboutFile, aboutText(about), error);
}

// The last lines: the picture library's warnings, and what was made.
void reportBuilt(const BuildSettings& settings, const TourDescriptionFile& tour,
                 const BuildPlan& plan, int reused) {
  if (std::string first; const std::size_t warnings = pictureWarnings(first))
    say(settings, std::string(kTool) + ": warning: the picture library warned " +
                      std::to_string(warnings) + (warnings == 1 ? " time" : " times") +
                      "; the first: " + ::quoted(first));
  const int compassHeadings = plan.compassHeadings;
  const std::string compass = compassHeadings == 0
                                  ? std::string()
                                  : ", " + std::to_string(compassHeadings) +
                                        (compassHeadings == 1 ? " heading" : " headings") +
                                        " from the photos' compass";
  const std::string summary = std::string(kTool) + ": " + std::to_string(tour.rooms.size()) +
                              (tour.rooms.size() == 1 ? " room, " : " rooms, ") +
                              std::to_string(plan.items.size()) + " pictures (" +
                              std::to_string(reused) + " unchanged)" + compass + " in " +
                              ::quoted(settings.tour);
  if (settings.summary)
    settings.summary(summary);
  else
    std::printf("%s\n", summary.c_str());
}

// How to give the angle a photo covers: the one its EXIF gives, else an example.
std::string turnHint(const std::string& photo) {
  const PhotoLens lens = readPhotoLens(photo);
  if (!lens.known) return "e.g. turn = 120";
  char angle[32];
  std::snprintf(angle, sizeof angle, "%.1f", lens.turn);
  return std::string("turn = ") + angle + " as its EXIF gives it (" + lens.from + ")";
}

// Checks the photos of a description that reads well: each must be a picture libvips reads,
// and each panorama photo a full turn (at least 2:1); the title picture may be of any shape.
// Appends one error (BadPhoto) per fault.
void checkPhotos(const std::string& path, const TourDescriptionFile& tour,
                 std::vector<Finding>& errors) {
  std::map<std::string, std::pair<bool, PhotoShape>> seen;  // path: read, shape
  std::map<std::string, std::string> reasons;
  auto error = [&](SourcePlace place, std::string message) {
    errors.push_back(descriptionFinding(FindingKind::BadPhoto, path, place, std::move(message)));
  };
  auto probe = [&](const std::string& photo, SourcePlace place, const std::string& name) {
    auto it = seen.find(photo);
    if (it == seen.end()) {
      PhotoShape shape;
      std::string reason;
      const bool ok = probePhoto(photo, shape, reason);
      it = seen.insert({photo, {ok, shape}}).first;
      reasons[photo] = reason.substr(0, reason.find('\n'));
    }
    if (!it->second.first) {
      error(place, quoted(name) + " is no picture this tool reads: " + reasons[photo]);
    } else if (const PhotoShape shape = it->second.second;
               std::uint64_t(shape.width) * std::uint64_t(shape.height) * 3 > kMaxDecodedBytes) {
      // A header that claims this much is a damaged file or a photo no one can open whole.
      error(place, "photo " + quoted(name) + " is too large: its header claims " +
                       std::to_string(shape.width) + " by " + std::to_string(shape.height) +
                       " pixels, more than the 1 GiB a picture may take decoded");
      it->second.first = false;
    }
    return it->second;
  };
  if (!tour.titlePicturePath.empty())
    probe(tour.titlePicturePath, tour.titlePicturePlace, tour.titlePicture);
  for (const RoomDescriptionEntry& room : tour.rooms) {
    if (!room.iconPath.empty()) probe(room.iconPath, room.iconPlace, room.icon);
    for (const PointDescription& p : room.points) {
      if (p.photoPath.empty()) continue;
      const auto [ok, shape] = probe(p.photoPath, p.photoPlace, p.photo);
      if (!ok) continue;
      const std::string size = std::to_string(shape.width) + " by " + std::to_string(shape.height);
      switch (photoKind(shape)) {
        case PhotoKind::TooNarrow:
          // A photo that covers less than a full turn says how much with 'turn', or its
          // Photo Sphere metadata does.
          if (p.turnGiven || readPhotoSphere(p.photoPath).placed) break;
          error(p.photoPlace, "photo " + quoted(p.photo) + " is " + size +
                                  ": a full turn is at least twice as wide as high; if it "
                                  "covers less, give its angle, " +
                                  turnHint(p.photoPath));
          break;
        case PhotoKind::TooSmall:
          error(p.photoPlace, "photo " + quoted(p.photo) + " is " + size +
                                  ": too small for a panorama (at least " +
                                  std::to_string(kLeastPhotoWidth) + " pixels wide)");
          break;
        default:
          break;
      }
    }
  }
}

// Checks that every point of each room can be shown: the viewer opens a room at point 0
// and reaches the others only by presses on the mini-map (the viewer's own hit test says
// which). Appends one error (Unreachable) per point that no sequence of presses reaches, and
// one warning (CoveredPoint) per point whose circle is mostly under another's.
void checkReachable(const std::string& path, const TourDescriptionFile& tour,
                    std::vector<Finding>& errors, std::vector<Finding>& warnings) {
  for (const RoomDescriptionEntry& room : tour.rooms) {
    std::vector<ViewPoint> points;
    bool placed = true;  // a point whose 'at' is wrong has its own error already
    for (const PointDescription& p : room.points) {
      placed = placed && p.atPlace.line > 0;
      points.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0});
    }
    if (!placed || points.empty()) continue;
    const Reachability reach = findReachable(points);
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (const std::string under = mostlyUnderWarning(reach, i); !under.empty())
        warnings.push_back(descriptionFinding(
            FindingKind::CoveredPoint, path, room.points[i].atPlace,
            "in room " + ::quoted(room.name) + ", " + under + "; move them apart"));
      if (reach.reachable[i]) continue;
      std::string why;
      if (reach.hiddenBy[i] >= 0)
        why = "it lies under point " + std::to_string(reach.hiddenBy[i]) +
              " on the mini-map, which takes every press on its circle; move one of them apart";
      else
        why = tooFarReason(points, reach, i) + "; move it nearer the others";
      errors.push_back(descriptionFinding(FindingKind::Unreachable, path, room.points[i].atPlace,
                                          "point " + std::to_string(i) + " of room " +
                                              quoted(room.name) + " could never be shown: " + why));
    }
  }
}

}  // namespace

// The marking of build's data/: the first form of its marker stood beside data/, in the tour
// folder, with "KEY data/PATH" lines and no digests; the tour folder is build's too.
// An author who edits the title by hand is told how to keep a picture of their own.
ResultMarking buildMarking() {
  const std::string title = std::string(kTitlePath).substr(std::string(kDataFolder).size() + 1);
  return {kTool,
          kBuildMarker,
          {},
          "ostrivane-tour build 1",
          true,
          {{title, "; to keep your own title picture, save it outside " + std::string(kDataFolder) +
                       "/ and give title-picture = \"PATH\" in the description"}}};
}

namespace {

// The description read and checked as build checks it: its mistakes and its photos' faults,
// the points no press reaches and those mostly covered and, when there are no errors, its
// pictures planned with the warnings of planning them. Errors and warnings each in the order
// of their places.
struct CheckedDescription {
  TourDescriptionFile tour;
  std::vector<Finding> errors, warnings;
  BuildPlan plan;
};

// Only points no press reaches, which a preview goes on past: its plan shows them.
bool onlyUnreached(const std::vector<Finding>& errors) {
  return std::all_of(errors.begin(), errors.end(),
                     [](const Finding& f) { return f.kind == FindingKind::Unreachable; });
}

CheckedDescription checkedDescription(const std::string& description, bool preview, unsigned jobs) {
  CheckedDescription c;
  // The photos are looked at even when the description has other mistakes, so that one run
  // names them all.
  readTourDescription(description, c.tour, c.errors);
  checkPhotos(description, c.tour, c.errors);
  checkReachable(description, c.tour, c.errors, c.warnings);
  sortByPlace(c.errors);
  if (c.errors.empty() || (preview && onlyUnreached(c.errors))) {
    c.plan = planBuild(description, c.tour, preview ? kPreviewWidth : kMostSphereBuildWidth);
    fillTransparentPhotos(description, jobs, c.plan);
    c.warnings.insert(c.warnings.end(), c.plan.warnings.begin(), c.plan.warnings.end());
  }
  sortByPlace(c.warnings);
  return c;
}

// Prints the errors and says nothing is written, or prints the warnings; false when the
// build stops there.
bool reportDescription(const CheckedDescription& c, const BuildSettings& settings) {
  const bool preview = settings.preview;
  for (const Finding& e : c.errors) say(settings, formatFinding(e));
  if (!c.errors.empty() && !(preview && onlyUnreached(c.errors))) {
    if (preview) return false;  // what the preview was for says what is not done
    say(settings, std::string(kTool) + ": " + std::to_string(c.errors.size()) +
                      (c.errors.size() == 1 ? " error" : " errors") + "; nothing written");
    return false;
  }
  for (const Finding& w : c.warnings) say(settings, formatFinding(w));
  return true;
}

}  // namespace

std::vector<Finding> checkDescription(const std::string& description) {
  CheckedDescription c = checkedDescription(description, false, 0);
  std::vector<Finding> all = std::move(c.errors);
  all.insert(all.end(), c.warnings.begin(), c.warnings.end());
  sortByPlace(all);
  return all;
}

int runBuild(const BuildSettings& settings) {
  const fs::path tourFolder = plainFolder(settings.tour);
  CheckedDescription checked =
      checkedDescription(settings.description, settings.preview,
                         settings.jobs > 0 ? static_cast<unsigned>(settings.jobs) : 0);
  if (!reportDescription(checked, settings)) return 1;
  const TourDescriptionFile& tour = checked.tour;
  BuildPlan& plan = checked.plan;
  if (tourFolder.empty()) {
    say(settings,
        std::string(kTool) + ": " + quoted(settings.tour) + ": cannot build into this folder");
    return 1;
  }
  ResultFolder result(buildMarking());
  result.nameHolder(settings.tour);
  if (settings.message) result.sendMessages(settings.message);
  std::string error;
  if (!result.open(tourFolder / kDataFolder, std::string(kDataFolder) + "/", settings.force, error))
    return failed(settings, result, error);
  const fs::path staging = result.staging();
  std::error_code ec;
  for (const RoomDescriptionEntry& room : tour.rooms) {
    fs::create_directories(staging / room.folder, ec);
    if (ec)
      return failed(settings, result,
                    quoted((result.target() / room.folder).string()) + ": " + ec.message());
  }
  std::optional<Finding> damaged;
  if (!makePictures(settings, tour, plan, result, damaged, error)) {
    if (!damaged) return failed(settings, result, error);
    say(settings, formatFinding(*damaged));
    return failed(settings, result, "1 error; nothing written");
  }
  if (!writeTexts(tour, plan, staging, error)) return failed(settings, result, error);
  int reused = 0;
  for (const Item& item : plan.items) {
    result.setKey(item.rel(), item.key);
    reused += item.reused;
  }
  if (!result.finish(error)) return failed(settings, result, error);
  if (!settings.preview) reportBuilt(settings, tour, plan, reused);
  return 0;
}

}  // namespace tourkit
