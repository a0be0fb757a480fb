// The build: check everything, plan every file, make the pictures on worker threads into a
// staging folder beside the tour, write the texts and the marker, swap the folders.
#include "tourkit/tourbuild.h"

#include <fcntl.h>
#include <glib.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <toml++/toml.h>

#include "tour/picture.h"
#include "tour/text.h"
#include "tourkit/artwork.h"
#include "tourkit/photo.h"
#include "tourkit/reachability.h"

namespace fs = std::filesystem;

namespace {

const char kTool[] = "ostrivane-tour build";
// The first form of the marker: TOUR/.ostrivane-tour-build, "KEY PATH" lines, no digests.
const char kFirstMarkerHeader[] = "ostrivane-tour build 1";
const char kFirstMarker[] = ".ostrivane-tour-build";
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
enum class ItemKind { Panorama, Icon, Title, Button };
struct Item {
  ItemKind kind = ItemKind::Panorama;
  std::string path;   // relative to the tour folder, '/' between parts
  std::string photo;  // panorama or icon photo
  std::string photoName;   // as the description gives it
  SourcePlace photoPlace;  // where it gives it
  double heading = 0, horizon = 0.5;
  TurnCanvas canvas;  // where the photo lies in its full turn
  int room = -1;
  std::string inputs;  // everything else the picture depends on, as text
  std::string key;     // filled in by the worker
  bool reused = false;
  std::string rel() const { return path.substr(5); }  // inside data/
};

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

// The first build marker's list, kept beside data/: every file it names, relative to data/.
// valid tells whether the file is that marker.
std::set<std::string> readFirstMarker(const fs::path& marker, bool& valid) {
  std::set<std::string> out;
  std::ifstream in(marker, std::ios::binary);
  std::string line;
  valid = in && std::getline(in, line) && line == kFirstMarkerHeader;
  if (!valid) return out;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    if (space != std::string::npos && line.compare(space + 1, 5, "data/") == 0)
      out.insert(line.substr(space + 6));
  }
  return out;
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

// Makes one picture into staging, or links the previous build's when its key is the same.
bool makeItem(Item& item, const TourDescriptionFile& tour, tourkit::ResultFolder& result,
              std::string& error) {
  std::string inputs = std::string("v") + kPictureVersion + "|" + item.inputs;
  if (!item.photo.empty()) {
    const std::string digest = tourkit::contentDigest(item.photo, tourkit::DigestKind::Md5);
    if (digest.empty()) return error = "cannot read it", false;
    inputs += "|" + digest;
  }
  item.key = md5Hex(inputs);
  if (result.takeOver(item.rel(), item.key)) return item.reused = true;
  const fs::path out = result.staging() / item.rel();
  switch (item.kind) {
    case ItemKind::Panorama:
      return makePanorama(item.photo, item.canvas, item.heading, item.horizon, out.string(),
                          error);
    case ItemKind::Icon: {
      const RoomDescriptionEntry& room = tour.rooms[item.room];
      RgbImage photo;
      if (!item.photo.empty() && !coverPicture(item.photo, kIconWidth, kIconHeight, photo, error))
        return false;
      return saveJpeg(drawIcon(room.name, iconCaption(room.points.size()), roomColour(item.room),
                               item.photo.empty() ? nullptr : &photo),
                      out.string(), error);
    }
    case ItemKind::Title:
      return saveJpeg(drawTitle(titleArt(tour)), out.string(), error);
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
                    std::set<std::string>& warned) {
  constexpr double kShownAcross = 10240;  // panorama pixels the window would show 1:1
  const double panorama = std::min<double>(std::lround(canvas.width), kMostPanoramaWidth);
  const double enlarged = kShownAcross / panorama;
  if (enlarged <= 2 || !warned.insert(p.photoPath).second) return;
  // The photo's share of the widest panorama: what it takes for a picture as sharp as any.
  const long sharp = std::lround(kMostPanoramaWidth * canvas.photoWidth / canvas.width);
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", enlarged);
  std::fprintf(stderr,
               "%s:%d:%d: warning: photo %s will be shown enlarged %s times: its panorama is "
               "%ld pixels around and the window shows a tenth of that across 1024; a photo "
               "%ld pixels wide would be as sharp as the viewer shows\n",
               path.c_str(), p.photoPlace.line, p.photoPlace.column, ::quoted(p.photo).c_str(),
               text, std::lround(panorama), sharp);
}

}  // namespace

std::string planNumber(double v) {
  const float f = static_cast<float>(v);
  char buffer[48];
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(f));
    if (static_cast<float>(std::atof(buffer)) == f) break;
  }
  return buffer;
}

std::string roomFileText(const RoomDescriptionEntry& room,
                         const std::vector<std::string>& pictures) {
  std::vector<std::string> names;
  std::vector<int> index;
  for (const std::string& p : pictures) {
    const auto at = std::find(names.begin(), names.end(), p);
    index.push_back(static_cast<int>(at - names.begin()));
    if (at == names.end()) names.push_back(p);
  }
  std::string text;
  for (const std::string& n : names) text += n + "\n";
  text += "-\n";
  for (std::size_t i = 0; i < room.points.size(); ++i)
    text += planNumber(room.points[i].x) + "\n" + planNumber(room.points[i].y) + "\n" +
            std::to_string(index[i]) + "\n";
  text += "-\n";
  for (const auto& [a, b] : room.links) text += std::to_string(a) + "\n" + std::to_string(b) + "\n";
  return text + "eof\n";
}

void checkPhotos(const std::string& path, const TourDescriptionFile& tour,
                 std::vector<DescriptionError>& errors) {
  std::map<std::string, std::pair<bool, PhotoShape>> seen;  // path: read, shape
  std::map<std::string, std::string> reasons;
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
      errors.push_back(
          {path, place, quoted(name) + " is no picture this tool reads: " + reasons[photo]});
    } else if (const PhotoShape shape = it->second.second;
               std::uint64_t(shape.width) * std::uint64_t(shape.height) * 3 > kMaxDecodedBytes) {
      // A header that claims this much is a damaged file or a photo no one can open whole.
      errors.push_back({path, place,
                        "photo " + quoted(name) + " is too large: its header claims " +
                            std::to_string(shape.width) + " by " + std::to_string(shape.height) +
                            " pixels, more than the 1 GiB a picture may take decoded"});
      it->second.first = false;
    }
    return it->second;
  };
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
          errors.push_back({path, p.photoPlace,
                            "photo " + quoted(p.photo) + " is " + size +
                                ": a full turn is at least twice as wide as high; if it "
                                "covers less, give its angle, e.g. turn = 120"});
          break;
        case PhotoKind::TooSmall:
          errors.push_back({path, p.photoPlace,
                            "photo " + quoted(p.photo) + " is " + size +
                                ": too small for a panorama (at least " +
                                std::to_string(kLeastPhotoWidth) + " pixels wide)"});
          break;
        default:
          break;
      }
    }
  }
}

void checkReachable(const std::string& path, const TourDescriptionFile& tour,
                    std::vector<DescriptionError>& errors,
                    std::vector<DescriptionError>* warningsOut) {
  std::vector<DescriptionError> ignored;
  std::vector<DescriptionError>& warnings = warningsOut ? *warningsOut : ignored;
  for (const RoomDescriptionEntry& room : tour.rooms) {
    std::vector<ViewPoint> points;
    bool placed = true;  // a point whose 'at' is wrong has its own error already
    for (const PointDescription& p : room.points) {
      placed = placed && p.atPlace.line > 0;
      points.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0});
    }
    if (!placed || points.empty()) continue;
    const tourkit::Reachability reach = tourkit::findReachable(points);
    using tourkit::tooFarReason;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (const std::string under = tourkit::mostlyUnderWarning(reach, i); !under.empty())
        warnings.push_back({path, room.points[i].atPlace,
                            "in room " + ::quoted(room.name) + ", " + under +
                                "; move them apart"});
      if (reach.reachable[i]) continue;
      std::string why;
      if (reach.hiddenBy[i] >= 0)
        why = "it lies under point " + std::to_string(reach.hiddenBy[i]) +
              " on the mini-map, which takes every press on its circle; move one of them apart";
      else
        why = tooFarReason(points, reach, i) + "; move it nearer the others";
      errors.push_back({path, room.points[i].atPlace,
                        "point " + std::to_string(i) + " of room " + quoted(room.name) +
                            " could never be shown: " + why});
    }
  }
}

bool mayBuildInto(const std::string& tourName, std::set<std::string>& firstListing,
                  std::string& reason) {
  firstListing.clear();
  const fs::path tour = tourkit::plainFolder(tourName);
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(tour, ec);
  if (!fs::exists(status)) return true;
  if (!fs::is_directory(status)) {
    reason = quoted(tourName) + ": is not a folder; refusing to replace it";
    return false;
  }
  if (fs::is_empty(tour, ec) || fs::exists(fs::symlink_status(tour / "data" / kBuildMarker, ec)))
    return true;
  bool first = false;
  firstListing = readFirstMarker(tour / kFirstMarker, first);
  if (first) return true;
  reason = quoted(tourName) + ": not empty and not made by ostrivane-tour build (it has no " +
           "data/" + kBuildMarker + "); refusing to replace it. Build into a new or empty folder.";
  return false;
}

int runBuild(const BuildSettings& settings) {
  TourDescriptionFile tour;
  std::vector<DescriptionError> errors;
  // The photos are looked at even when the description has other mistakes, so that one run
  // names them all.
  readTourDescription(settings.description, tour, errors);
  checkPhotos(settings.description, tour, errors);
  std::vector<DescriptionError> warnings;
  checkReachable(settings.description, tour, errors, &warnings);
  if (!errors.empty()) {
    std::stable_sort(errors.begin(), errors.end(), [](const auto& a, const auto& b) {
      return std::make_pair(a.place.line, a.place.column) <
             std::make_pair(b.place.line, b.place.column);
    });
    for (const DescriptionError& e : errors)
      std::fprintf(stderr, "%s\n", formatDescriptionError(e).c_str());
    std::fprintf(stderr, "%s: %zu error%s; nothing written\n", kTool, errors.size(),
                 errors.size() == 1 ? "" : "s");
    return 1;
  }
  for (const DescriptionError& w : warnings) {
    std::string line = formatDescriptionError(w);
    const std::size_t at = line.find(": error: ");
    if (at != std::string::npos) line.replace(at, 9, ": warning: ");
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  const fs::path target = tourkit::plainFolder(settings.tour);
  if (target.empty()) {
    std::fprintf(stderr, "%s: %s: cannot build into this folder\n", kTool,
                 quoted(settings.tour).c_str());
    return 1;
  }
  std::string reason;
  std::set<std::string> firstListing;
  if (!mayBuildInto(settings.tour, firstListing, reason)) {
    std::fprintf(stderr, "%s: %s\n", kTool, reason.c_str());
    return 1;
  }

  // Every picture of the tour, and the names the rooms' files give their panoramas.
  std::vector<Item> items;
  std::vector<std::vector<std::string>> roomPictures(tour.rooms.size());
  std::map<std::string, PhotoSphere> spheres;  // by photo, read once
  std::set<std::string> warned;                 // photos already said to be shown enlarged
  int compassHeadings = 0;
  for (std::size_t r = 0; r < tour.rooms.size(); ++r) {
    const RoomDescriptionEntry& room = tour.rooms[r];
    const std::string folder = "data/" + room.folder + "/";
    std::map<std::string, std::string> named;  // photo and settings: name
    std::set<std::string> taken = {"icon.jpg"};
    for (const PointDescription& p : room.points) {
      // Where the photo lies in its turn: as 'turn' says, else as its Photo Sphere metadata
      // says, else it is a full turn. Its heading: as written, else from its compass and the
      // room's north.
      auto sphere = spheres.find(p.photoPath);
      if (sphere == spheres.end()) sphere = spheres.emplace(p.photoPath, readPhotoSphere(p.photoPath)).first;
      PhotoShape shape;
      std::string probeError;
      probePhoto(p.photoPath, shape, probeError);
      const TurnCanvas canvas =
          p.turnGiven ? canvasFor(shape, p.turn) : canvasFor(shape, sphere->second);
      warnIfEnlarged(settings.description, p, canvas, warned);
      double heading = p.heading;
      if (!p.headingGiven && room.northGiven && sphere->second.headed) {
        heading = room.north - sphere->second.poseHeading;
        ++compassHeadings;
      }
      const std::string placing = exact(canvas.width) + "," + exact(canvas.height) + "," +
                                  exact(canvas.left) + "," + exact(canvas.top);
      const std::string settingsKey = fs::absolute(p.photoPath).lexically_normal().string() + "|" +
                                      exact(heading) + "|" + exact(p.horizon) + "|" + placing;
      auto it = named.find(settingsKey);
      if (it == named.end()) {
        const std::string stem = pictureStem(p.photo);
        std::string name = stem + ".jpg";
        for (int n = 2; taken.count(name); ++n) name = stem + "-" + std::to_string(n) + ".jpg";
        taken.insert(name);
        it = named.insert({settingsKey, name}).first;
        Item item;
        item.kind = ItemKind::Panorama;
        item.path = folder + name;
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
        items.push_back(item);
      }
      roomPictures[r].push_back(it->second);
    }
    Item icon;
    icon.kind = ItemKind::Icon;
    icon.path = folder + "icon.jpg";
    icon.photo = room.iconPath;
    icon.photoName = room.icon;
    icon.photoPlace = room.iconPlace;
    icon.room = static_cast<int>(r);
    icon.inputs =
        "icon|" + room.name + "|" + iconCaption(room.points.size()) + "|" + std::to_string(r);
    items.push_back(icon);
  }
  {
    Item title;
    title.kind = ItemKind::Title;
    title.path = "data/title.jpg";
    std::ostringstream inputs;
    inputs << "title|" << tour.title << "|" << tour.subtitle;
    for (const RoomDescriptionEntry& room : tour.rooms) {
      inputs << "|" << room.name << ":";
      for (const PointDescription& p : room.points)
        inputs << exact(p.x) << "," << exact(p.y) << ";";
      for (const auto& [a, b] : room.links) inputs << a << "-" << b << ";";
    }
    title.inputs = inputs.str();
    items.push_back(title);
    Item button;
    button.kind = ItemKind::Button;
    button.path = "data/menu.jpg";
    button.inputs = "button";
    items.push_back(button);
  }

  // The new data/ is made beside the old one inside the tour and exchanged with it at the
  // end, so a program showing the tour keeps its folder and reads the new rooms next.
  tourkit::ResultFolder result(kTool, kBuildMarker);
  if (!firstListing.empty()) result.adoptListing(firstListing);
  std::string error;
  std::error_code ec;
  // A tour folder this build made is gone again when the build fails.
  const bool tourExisted = fs::exists(fs::symlink_status(target, ec));
  auto failed = [&](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kTool, message.c_str());
    result.abandon();
    if (!tourExisted) fs::remove(target, ec);  // only when empty
    return 1;
  };
  if (!result.open(target / "data", "data/", settings.force, error)) return failed(error);
  const fs::path staging = result.staging();
  for (const RoomDescriptionEntry& room : tour.rooms) {
    fs::create_directories(staging / room.folder, ec);
    if (ec) return failed(quoted((target / "data" / room.folder).string()) + ": " + ec.message());
  }

  Progress progress;
  progress.total = static_cast<int>(items.size());
  progress.terminal = ::isatty(2) != 0;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex errorLock;
  auto work = [&] {
    for (std::size_t i; !stop && (i = next++) < items.size();) {
      std::string itemError;
      if (!makeItem(items[i], tour, result, itemError)) {
        std::lock_guard<std::mutex> hold(errorLock);
        // A photo that fails is named where the description names it.
        if (!stop)
          error = items[i].photo.empty()
                      ? ::quoted(items[i].path) + ": " + itemError
                      : formatDescriptionError(
                            {settings.description, items[i].photoPlace,
                             "photo " + ::quoted(items[i].photoName) + " is damaged: " + itemError});
        stop = true;
        return;
      }
      reportPicture(progress, items[i]);
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned workers = settings.jobs > 0 ? static_cast<unsigned>(settings.jobs) : cores;
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  if (stop) {
    if (progress.terminal) std::fputc('\n', stderr);
    if (error.find(": error: ") == std::string::npos) return failed(error);
    std::fprintf(stderr, "%s\n", error.c_str());
    return failed("1 error; nothing written");
  }

  // The texts; the marker, listing every file with its digest and each picture's key, is
  // written by the result folder.
  std::string names;
  for (std::size_t r = 0; r < tour.rooms.size(); ++r) {
    const std::string path = tour.rooms[r].folder + "/info.rm";
    if (!writeFile(staging / path, roomFileText(tour.rooms[r], roomPictures[r]), error))
      return failed(error);
    names += tour.rooms[r].folder + "\n";
  }
  if (!writeFile(staging / "rooms.inf", names, error)) return failed(error);
  // What the program's files do not hold, for the tools: the title and the rooms' names.
  {
    toml::table about{{"title", tour.title}};
    toml::table rooms;
    for (const RoomDescriptionEntry& room : tour.rooms) rooms.insert(room.folder, room.name);
    about.insert("rooms", std::move(rooms));
    std::ostringstream text;
    text << "# Written by ostrivane-tour build: the tour's title and its rooms' names.\n" << about
         << "\n";
    if (!writeFile(staging / kAboutFile, text.str(), error)) return failed(error);
  }
  int reused = 0;
  for (const Item& item : items) {
    result.setKey(item.rel(), item.key);
    reused += item.reused;
  }
  if (!result.finish(error)) return failed(error);
  if (!firstListing.empty()) fs::remove(target / kFirstMarker, ec);

  if (std::string first; const std::size_t warnings = pictureWarnings(first))
    std::fprintf(stderr, "%s: warning: the picture library warned %zu time%s; the first: %s\n",
                 kTool, warnings, warnings == 1 ? "" : "s", ::quoted(first).c_str());
  const std::string compass =
      compassHeadings == 0 ? std::string()
                           : ", " + std::to_string(compassHeadings) +
                                 (compassHeadings == 1 ? " heading" : " headings") +
                                 " from the photos' compass";
  std::printf("%s: %zu room%s, %zu pictures (%d unchanged)%s in %s\n", kTool, tour.rooms.size(),
              tour.rooms.size() == 1 ? "" : "s", items.size(), reused, compass.c_str(),
              ::quoted(settings.tour).c_str());
  return 0;
}
