// The web build's fetchTourFile: a file of the tour is fetched from the site, next to the
// page, the first time the program opens it, and written into the in-memory file system at
// the same relative path, where it stays for later openings; the program then opens it as
// on the desktop. ASYNCIFY lets the synchronous loaders wait for the fetch. A file the site
// does not have is left absent, so the loader reports it as missing.
#include <emscripten.h>

#include <string>

#include "tour/files.h"

namespace {
// Returns 0 when the file is in the file system, else the HTTP status (or -1 when the
// request failed outright).
EM_ASYNC_JS(int, fetchIntoFileSystem, (const char* pathText), {
  const path = UTF8ToString(pathText);
  if (!Module.ostrivaneFetched) Module.ostrivaneFetched = new Map();
  if (Module.ostrivaneFetched.has(path)) return Module.ostrivaneFetched.get(path);
  let status = -1;
  try {
    // The page may have asked for it already (index.html asks for the menu's files).
    const asked = Module.prefetched && Module.prefetched.get(path);
    if (asked) Module.prefetched.delete(path);
    const url = path.split("/").map(encodeURIComponent).join("/");
    const response = await (asked || fetch(url));
    status = response.status;
    if (response.ok) {
      const bytes = new Uint8Array(await response.arrayBuffer());
      const slash = path.lastIndexOf("/");
      if (slash > 0) FS.mkdirTree(path.substring(0, slash));
      FS.writeFile(path, bytes);
      status = 0;
    }
  } catch (e) {
    status = -1;
  }
  // A file the site did not give is asked for again when next opened: the network may
  // have failed for a moment, or the file may have been put there since.
  if (status === 0) Module.ostrivaneFetched.set(path, status);
  return status;
});
}  // namespace

void fetchTourFile(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return;
  fetchIntoFileSystem(path.c_str());
}
