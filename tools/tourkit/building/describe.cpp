// Walking a folder of photos into a description: probe each photo, place it, explain it.
#include "tourkit/building/describe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "tour/text.h"
#include "tourkit/base/toml_text.h"
#include "tourkit/building/photo.h"
#include "tourkit/description/description.h"

namespace fs = std::filesystem;

namespace tourkit {

namespace {

constexpr double kSpacing = 2;  // plan units between points in a row

// A comment's text on one line (a name may hold a newline).
std::string commentText(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

// The photos of a folder (not its subfolders), in name order: regular files libvips reads,
// hidden ones left out.
std::vector<fs::path> photosIn(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code e;
    if (name.empty() || name[0] == '.' || !fs::is_regular_file(it->path(), e)) continue;
    PhotoShape shape;
    std::string why;
    if (probePhoto(it->path().string(), shape, why)) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Room {
  std::string name;
  std::vector<fs::path> photos;
};

// A point's place in the room's rows (plan units) and its id.
struct PointPlace {
  double x = 0, y = 0;
  std::string id;
};

// What build makes of a photo of less than a full turn without Photo Sphere metadata: the
// angle its EXIF gives for the turn line, else how to find one. Appends the turn line to extra.
std::string narrowPhoto(const fs::path& photo, const std::string& size, std::string& extra) {
  const PhotoLens lens = readPhotoLens(photo.string());
  std::string said = size + ": narrower than 2:1, so not a full turn; ";
  if (lens.known) {
    const std::string turn = number(std::round(lens.turn * 10) / 10);
    extra += "  turn = " + turn + "\n";
    return said + "its EXIF gives the angle it covers, turn = " + turn + ", from " + lens.from +
           "; remove the '#' before the lines of this point to take it";
  }
  return said +
         "give the angle it covers as turn = DEGREES and remove the '#' before the lines of this "
         "point (its EXIF gives no focal length: measure the angle between what stands at its "
         "left and right edges from where it was taken, or take 2·atan(18 / f) for a lens of "
         "focal length f in 35 mm terms)";
}

// Whether build takes the photo as it is: placed by its metadata, or a full turn.
bool takenAsItIs(const fs::path& photo) {
  PhotoShape shape;
  std::string probed;
  probePhoto(photo.string(), shape, probed);
  const PhotoKind kind = photoKind(shape);
  return kind == PhotoKind::Sphere || kind == PhotoKind::Cylinder ||
         readPhotoSphere(photo.string()).placed;
}

// Whether the photo is a whole sphere: 2:1 without Photo Sphere metadata, or placed by its
// metadata in a full panorama of 2:1 that it covers whole.
bool wholeSphere(const fs::path& photo) {
  const PhotoSphere sphere = readPhotoSphere(photo.string());
  if (sphere.placed)
    return sphere.cropLeft == 0 && sphere.cropTop == 0 && sphere.cropWidth == sphere.fullWidth &&
           sphere.cropHeight == sphere.fullHeight && sphere.fullWidth == 2 * sphere.fullHeight;
  PhotoShape shape;
  std::string probed;
  return probePhoto(photo.string(), shape, probed) && photoKind(shape) == PhotoKind::Sphere;
}

// What build makes of a photo, the lines its point gets, and whether build would take it.
// why, for a photo build cannot take as it is, says why in a few words. In a sphere room
// (sphereRoom) a whole sphere is shown whole.
bool describePoint(const fs::path& photo, const std::string& relative, const PointPlace& place,
                   bool sphereRoom, std::string& text, std::string& why) {
  PhotoShape shape;
  std::string probed;
  probePhoto(photo.string(), shape, probed);
  const PhotoSphere sphere = readPhotoSphere(photo.string());
  const std::string size = std::to_string(shape.width) + " by " + std::to_string(shape.height);
  std::string said, extra;
  bool takes = true;
  if (sphere.placed) {
    // No 'turn' is written: the metadata places the photo, its horizon and its angle.
    const double turn = sphereTurn(sphere);
    said = size + ", Photo Sphere metadata (" +
           (sphere.projection.empty() ? std::string("no projection given") : sphere.projection) +
           "): " + (turn >= 359.5 ? std::string("a full turn") : number(turn) + "° of the turn") +
           ", placed in its full panorama by the metadata, its horizon too" +
           (turn >= 359.5 ? std::string() : "; a 'turn' written here would set the angle alone");
  } else {
    switch (photoKind(shape)) {
      case PhotoKind::Sphere:
        said = size + (sphereRoom ? std::string(": a full sphere (2:1), shown whole")
                                  : ": a full sphere (2:1); the 27° band around its horizon is "
                                    "shown");
        break;
      case PhotoKind::Cylinder:
        said = size + ": a strip of a full turn; its band around the horizon is cut to 40:3";
        break;
      case PhotoKind::TooNarrow:
        why = size + ": narrower than 2:1, so not a full turn";
        said = narrowPhoto(photo, size, extra);
        takes = false;
        break;
      case PhotoKind::TooSmall:
        said = why = size + ": too small for a panorama (at least " +
                     std::to_string(kLeastPhotoWidth) + " pixels wide)";
        takes = false;
        break;
    }
  }
  if (sphere.headed) {
    // Its heading follows from its compass and the description's north (90 as written:
    // north up on the plan), so turning the plan turns every such photo with it.
    double heading = 90 - sphere.poseHeading;
    heading -= 360 * std::floor((heading + 180) / 360);
    said += "; it faced " + number(sphere.poseHeading) +
            "° from north, so with 'north' as above its heading is " + number(heading);
  }
  std::string lines = "  [[room.point]]\n  id = " + tomlString(place.id) +
                      "\n  photo = " + tomlString(relative) + "\n  at = [" + number(place.x) +
                      ", " + number(place.y) + "]\n" + extra;
  text += "  # " + commentText(relative) + ": " + commentText(said) + "\n";
  if (!takes) {
    std::string commented;
    std::size_t start = 0;
    for (std::size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
      commented += "  # " + lines.substr(start + 2, end - start - 2) + "\n";
    lines = commented;
  }
  text += lines;
  return takes;
}

// Each photo's id: its name's letters and digits (as a room's folder is made), kept apart
// from the others' with a number.
std::vector<std::string> pointIds(const std::vector<fs::path>& photos) {
  std::vector<std::string> ids;
  std::set<std::string> taken;
  for (const fs::path& photo : photos) {
    std::string stem = folderFromName(photo.stem().string());
    if (stem.empty()) stem = "point";
    std::string id = stem;
    for (int n = 2; !taken.insert(id).second; ++n) id = stem + "-" + std::to_string(n);
    ids.push_back(id);
  }
  return ids;
}

// The rooms: the photos at the top of root, else one room per subfolder that holds photos.
std::vector<Room> roomsOf(const fs::path& root) {
  std::vector<Room> rooms;
  std::string name = root.filename().string();
  if (name.empty()) name = "Tour";
  if (std::vector<fs::path> top = photosIn(root); !top.empty()) {
    rooms.push_back({name, top});
    return rooms;
  }
  std::vector<fs::path> folders;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    const std::string n = it->path().filename().string();
    if (!n.empty() && n[0] != '.' && fs::is_directory(it->path(), e)) folders.push_back(it->path());
  }
  std::sort(folders.begin(), folders.end());
  for (const fs::path& f : folders)
    if (std::vector<fs::path> photos = photosIn(f); !photos.empty())
      rooms.push_back({f.filename().string(), photos});
  return rooms;
}

// The description's opening comment and its own keys.
std::string descriptionHead(const fs::path& root) {
  std::string name = root.filename().string();
  if (name.empty()) name = "Tour";
  return "# A tour described by ostrivane-tour init from the photos in " +
         commentText(root.string()) +
         ".\n# Move the points to where each photo was taken ('at', in plan units: the mini-map"
         "\n# shows about 6.7 to either side of the point on show and 5 above and below), give"
         "\n# each photo's 'heading' (degrees counterclockwise from +x), then run"
         "\n#   ostrivane-tour build THIS-FILE -o TOUR\n\n"
         "title = " +
         tomlString(name) +
         "\n"
         "# Where north lies on the plan (degrees counterclockwise from +x; 90: up), for photos\n"
         "# that carry a compass heading.\nnorth = 90\n";
}

// Every line of text as a comment, but for those that are one already.
std::string commentedOut(const std::string& text) {
  std::string commented;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    commented += line.empty() || line.rfind("  #", 0) == 0 ? line + "\n" : "# " + line + "\n";
  }
  return commented;
}

// The room's section of the description, appended to text; a room without a photo build
// takes, or past the menu's rooms (shown false), is kept as a comment. Each photo build
// cannot take as it is goes on a line of its own in setAside.
void describeRoom(const Room& room, bool shown, const fs::path& base, std::string& text,
                  DescribeCounts& counts, std::string& setAside) {
  std::string points, why;
  std::vector<std::string> taken;  // the ids of the points build takes
  const std::vector<std::string> ids = pointIds(room.photos);
  const bool sphereRoom = std::all_of(room.photos.begin(), room.photos.end(), wholeSphere);
  int left = 0;  // photos left as comments so far
  for (std::size_t i = 0; i < room.photos.size(); ++i) {
    const std::string relative = room.photos[i].lexically_relative(base).generic_string();
    // Taken points stand in a row, each link a step along it; those left as comments in a
    // row of their own below, between them, so that each keeps its own place when it is
    // taken in too.
    const double x = kSpacing * static_cast<double>(taken.size());
    const PointPlace row{x, 0, ids[i]};
    const PointPlace below{kSpacing * left + kSpacing / 2, kSpacing, ids[i]};
    if (describePoint(room.photos[i], relative, takenAsItIs(room.photos[i]) ? row : below,
                      sphereRoom, points, why)) {
      taken.push_back(ids[i]);
    } else {
      ++left;
      ++counts.setAside;
      setAside += "\n  " + ::quoted(relative) + ": " + why;
    }
  }
  // The room's own keys come before its points' tables. Links name the points by id, so they
  // join the same photos whatever the points' order.
  std::string section = "\n[[room]]\nname = " + tomlString(room.name) + "\n";
  if (sphereRoom)
    section +=
        "view = \"sphere\"                 # every photo is a whole sphere: look all round\n";
  if (taken.size() > 1) {
    section += "links = [";
    for (std::size_t k = 0; k + 1 < taken.size(); ++k)
      section += (k ? ", [" : "[") + tomlString(taken[k]) + ", " + tomlString(taken[k + 1]) + "]";
    section += "]\n";
  }
  section += points;
  if (taken.empty() || !shown) {
    text += (shown ? "\n# No photo of this room can be taken as it is:"
                   : "\n# The menu shows ten rooms; this one is left out:") +
            commentedOut(section);
    if (!shown) counts.setAside += static_cast<int>(taken.size());
    return;
  }
  text += section;
  ++counts.rooms;
  counts.points += static_cast<int>(taken.size());
}

}  // namespace

bool describePhotos(const std::string& folder, const std::string& descriptionFolder,
                    std::string& text, DescribeCounts& counts, std::string& error) {
  std::error_code ec;
  const fs::path root = fs::absolute(folder, ec).lexically_normal();
  if (ec || !fs::is_directory(root, ec)) {
    error = "not a folder";
    return false;
  }
  const fs::path base = fs::absolute(descriptionFolder.empty() ? "." : descriptionFolder, ec);
  const std::vector<Room> rooms = roomsOf(root);
  if (rooms.empty()) {
    error = "no photo in it, nor in its subfolders";
    return false;
  }
  text = descriptionHead(root);
  std::string setAside;  // each photo build cannot take as it is, on a line of its own
  for (std::size_t r = 0; r < rooms.size(); ++r)
    describeRoom(rooms[r], static_cast<int>(r) < kMostRooms, base, text, counts, setAside);
  if (counts.rooms == 0) {
    // Nothing is written, so each photo's reason is told here.
    error = "no photo in it that build can take as it is:" + setAside +
            "\nA photo of less than a full turn is taken when its point gives the angle it "
            "covers (turn = DEGREES) in a description written by hand.";
    return false;
  }
  return true;
}

}  // namespace tourkit
