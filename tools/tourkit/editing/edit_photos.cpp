// The photos beside a description, walked without following a link out of its folder, and
// their thumbnails, made once per version of each file.
#include "tourkit/editing/edit_photos.h"

#include <algorithm>
#include <vector>

#include "tour/data_layout.h"
#include "tourkit/base/folders.h"
#include "tourkit/building/photo.h"
#include "tourkit/checking/tour_reader.h"
#include "tourkit/editing/edit_server.h"

namespace tourkit {

namespace fs = std::filesystem;

namespace {

const char kPlanMarker[] = ".ostrivane-plan";  // what plan leaves in each folder it writes

// Whether a tool wrote the folder: a built tour (its data/ marked), its data/, or plans.
bool madeByTools(const fs::path& dir) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(dir / kBuildMarker, ec)) ||
         fs::exists(fs::symlink_status(dir / kDataFolder / kBuildMarker, ec)) ||
         fs::exists(fs::symlink_status(dir / kPlanMarker, ec));
}

// A photo's file as listed: a regular file, or a link to one inside root.
bool listedFile(const fs::path& root, const fs::path& entry) {
  std::error_code ec;
  const fs::file_status own = fs::symlink_status(entry, ec);
  if (ec) return false;
  if (fs::is_regular_file(own)) return true;
  if (!fs::is_symlink(own)) return false;
  const fs::path target = fs::canonical(entry, ec);
  return !ec && liesInside(target, root) && fs::is_regular_file(target, ec);
}

struct Walk {
  fs::path root;
  int listed = 0;
  bool truncated = false;
  nlohmann::json folders = nlohmann::json::array();
};

nlohmann::json photoEntry(const fs::path& file, const std::string& relative) {
  nlohmann::json photo = {{"path", relative}};
  PhotoShape shape;
  std::string error;
  if (probePhoto(file.string(), shape, error)) {
    photo["width"] = shape.width;
    photo["height"] = shape.height;
  } else {
    photo["error"] = error;
  }
  return photo;
}

// Lists dir's photos, then its subfolders', each in name order.
void walkFolder(Walk& walk, const fs::path& dir, int depth) {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.') entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end());
  const std::string folder = dir.lexically_relative(walk.root).generic_string();
  nlohmann::json photos = nlohmann::json::array();
  std::vector<fs::path> subfolders;
  for (const fs::path& entry : entries) {
    std::error_code e;
    if (fs::is_directory(fs::symlink_status(entry, e))) {
      subfolders.push_back(entry);
    } else if (pictureMediaType(entry) && listedFile(walk.root, entry)) {
      if (walk.listed == kMostListedPhotos) {
        walk.truncated = true;
        break;
      }
      ++walk.listed;
      photos.push_back(photoEntry(entry, entry.lexically_relative(walk.root).generic_string()));
    }
  }
  if (!photos.empty())
    walk.folders.push_back({{"folder", folder == "." ? "" : folder}, {"photos", photos}});
  if (depth == kDeepestPhotoFolder) return;
  for (const fs::path& sub : subfolders) {
    if (walk.truncated) return;
    if (!madeByTools(sub)) walkFolder(walk, sub, depth + 1);
  }
}

std::int64_t modified(const fs::path& file, std::error_code& ec) {
  return static_cast<std::int64_t>(fs::last_write_time(file, ec).time_since_epoch().count());
}

}  // namespace

nlohmann::json listPhotos(const fs::path& folder) {
  Walk walk;
  walk.root = folder;
  walkFolder(walk, folder, 0);
  return {
      {"folders", walk.folders}, {"truncated", walk.truncated}, {"mostPhotos", kMostListedPhotos}};
}

bool thumbnailOf(ThumbnailCache& cache, const fs::path& file, std::string& jpeg,
                 std::string& error) {
  std::error_code ec;
  const std::int64_t mtime = modified(file, ec);
  const std::uintmax_t size = ec ? 0 : fs::file_size(file, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  const std::string key = file.string();
  {
    std::lock_guard<std::mutex> hold(cache.lock);
    auto found = cache.byPath.find(key);
    if (found != cache.byPath.end() && found->second.mtime == mtime && found->second.size == size) {
      jpeg = found->second.jpeg;
      return true;
    }
  }
  // Made outside the lock, so that one large photo holds up no other request.
  if (!photoThumbnail(key, kThumbnailWidth, kThumbnailHeight, jpeg, error)) return false;
  std::lock_guard<std::mutex> hold(cache.lock);
  if (cache.byPath.find(key) == cache.byPath.end()) {
    cache.order.push_back(key);
    if (cache.order.size() > kMostThumbnails) {
      cache.byPath.erase(cache.order.front());
      cache.order.pop_front();
    }
  }
  cache.byPath[key] = {mtime, size, jpeg};
  return true;
}

}  // namespace tourkit
