// What the editor's page shows of the photos beside a description: the folders that hold
// them with each photo's size (libvips headers only), and small pictures of them, kept in
// memory while the server runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace tourkit {

inline constexpr int kMostListedPhotos = 1000;  // past this the listing says it was cut
inline constexpr int kDeepestPhotoFolder = 4;   // folders below the description's, at most
inline constexpr int kThumbnailWidth = 320;     // pixels, at most
inline constexpr int kThumbnailHeight = 640;    // pixels, at most (a tall photo's bound)

// The photos under folder (a canonical path) as {"folders": [{"folder": "hall", "photos":
// [{"path": "hall/a.jpg", "width": W, "height": H}, ...]}, ...], "truncated": false}, paths
// relative to folder. A folder is listed when it holds a file of a picture type (as /photos
// serves them), in path order, each folder's photos in name order; hidden names, links that
// lead out of folder, linked folders, and the tours and plans the tools wrote are passed by.
// A photo libvips cannot read is listed with "error" (its reason) instead of its size.
nlohmann::json listPhotos(const std::filesystem::path& folder);

// Thumbnails by photo, kept while the photo's file stays the same (its mtime and size), the
// oldest dropped past kMostThumbnails.
struct ThumbnailCache {
  struct Entry {
    std::int64_t mtime = 0;
    std::uintmax_t size = 0;
    std::string jpeg;
  };
  std::mutex lock;
  std::map<std::string, Entry> byPath;
  std::list<std::string> order;  // the paths in byPath, oldest first
};
inline constexpr std::size_t kMostThumbnails = 512;

// The thumbnail of file (a photo already known to be inside the folder): JPEG bytes, from the
// cache when the file has not changed. False with libvips' reason when it does not decode.
bool thumbnailOf(ThumbnailCache& cache, const std::filesystem::path& file, std::string& jpeg,
                 std::string& error);

}  // namespace tourkit
