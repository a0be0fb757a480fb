// The web build's tour files: a file is fetched from the site, next to the page, each time
// the program opens it (the page's Module.fetchTourFile, which also has the browser start
// decoding a picture as soon as its bytes arrive), written into the in-memory file system at
// the same relative path, and removed from it again once open, so memory does not grow with
// each room visited. ASYNCIFY lets the synchronous loaders wait for the fetch. A file the
// site does not have is left absent, so the loader reports it as missing.
#include <emscripten.h>

#include <string>

#include "tour/platform.h"

namespace {
// Returns 0 when the file is in the file system, else the HTTP status (or -1 when the
// request failed outright).
// clang-format off
EM_ASYNC_JS(int, fetchIntoFileSystem, (const char* pathText), {
  const path = UTF8ToString(pathText);
  try {
    const got = await Module.fetchTourFile(path);
    if (got.status === 0) {
      const slash = path.lastIndexOf("/");
      if (slash > 0) FS.mkdirTree(path.substring(0, slash));
      FS.writeFile(path, got.bytes, {canOwn: true});  // the file system keeps these bytes, no copy
    }
    return got.status;
  } catch (e) {
    return -1;
  }
});

EM_JS(void, removeFromFileSystem, (const char* pathText), {
  try {
    FS.unlink(UTF8ToString(pathText));
  } catch (e) {
  }
});
// clang-format on

bool usable(const std::string& path) {
  return !path.empty() && path.find('\0') == std::string::npos;
}
}  // namespace

void fetchTourFile(const std::string& path) {
  if (usable(path)) fetchIntoFileSystem(path.c_str());
}

void releaseTourFile(const std::string& path) {
  if (usable(path)) removeFromFileSystem(path.c_str());
}
