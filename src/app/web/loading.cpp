// The web build's loading of a room in the background (tour/platform.h): the room's first
// frame waits only for its description and the panorama it shows first; the page fetches
// the rest, nearest first, and has the browser decode them (Module.fetchInBackground), and
// between frames each one that has arrived fills the texture name loadRoom reserved for it,
// through the same loader as every picture (its placeholder and its line on standard error
// where it cannot be loaded). With the page's Module.loadEveryPanorama, or a page without
// background fetching, every panorama is loaded before the room's first frame, as on the
// desktop. Either way no panorama is loaded while the description is read, inside its
// reader's callback: nothing waits for the network under an indirect call, which ASYNCIFY
// is told it need not instrument (web.cmake). While the menu is
// on show the page may fetch each room's first files ahead of the choice (index.html).
// A sphere room's band is fetched only where it is shown (the room's spheres could not be);
// its tiles are fetched ahead as the sphere loader names them (platformFetchAhead), and taken
// between frames once they have arrived.
#include "loading.h"

#include <SDL_opengl.h>
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gl.h"
#include "textures/texture.h"
#include "tour/platform.h"

namespace {
std::vector<std::pair<std::uint32_t, std::string>> pending;  // texture and path, nearest first
bool onlyWhenShown = false;  // the pending panoramas are fetched only once shown

// clang-format off
EM_JS(int, pageLoadsInBackground, (), {
  return Module.fetchInBackground && !Module.loadEveryPanorama ? 1 : 0;
});

EM_JS(int, pageFetchesInBackground, (), { return Module.fetchInBackground ? 1 : 0; });

// paths: the pending paths, each ended by a 0 byte; count of them.
EM_JS(void, fetchInBackground, (const char* paths, int count, int whenShown), {
  const list = [];
  for (let at = paths; list.length < count; at += lengthBytesUTF8(list[list.length - 1]) + 1)
    list.push(UTF8ToString(at));
  Module.fetchInBackground(list, !!whenShown);
});

// The same for the files a sphere room opens next, the first needed of them at once.
EM_JS(void, fetchAhead, (const char* paths, int count, int needed), {
  const list = [];
  for (let at = paths; list.length < count; at += lengthBytesUTF8(list[list.length - 1]) + 1)
    list.push(UTF8ToString(at));
  if (Module.fetchAhead) Module.fetchAhead(list, needed);
});

EM_JS(int, arrivedAhead, (const char* path), {
  return !Module.arrivedAhead || Module.arrivedAhead(UTF8ToString(path)) ? 1 : 0;
});

EM_JS(void, wakePage, (), {
  if (Module.wake) Module.wake();
});

EM_JS(int, pageHasSphereFile, (const char* path), {
  return Module.hasSphereFile && Module.hasSphereFile(UTF8ToString(path)) ? 1 : 0;
});

EM_JS(int, arrivedInBackground, (const char* path), {
  return Module.arrivedInBackground(UTF8ToString(path)) ? 1 : 0;
});

EM_JS(void, wantInBackground, (const char* path), {
  if (Module.wantInBackground) Module.wantInBackground(UTF8ToString(path));
});

EM_JS(void, forgetBackground, (), {
  if (Module.forgetBackground) Module.forgetBackground();
});

EM_JS(void, menuShown, (int shown), {
  if (Module.menuShown) Module.menuShown(!!shown);
});
// clang-format on
}  // namespace

bool platformLoadsInBackground() { return true; }

bool platformMayHaveSphereFile(const std::string& path) {
  return path.find('\0') == std::string::npos && pageHasSphereFile(path.c_str());
}

bool platformShowsSpheresByView() { return true; }

namespace {
// The paths, each ended by a 0 byte, for the page to read as a list.
std::string pathList(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& p : paths) list += p + '\0';
  return list;
}
}  // namespace

void platformFetchAhead(const std::vector<std::string>& paths, std::size_t needed) {
  fetchAhead(pathList(paths).c_str(), static_cast<int>(paths.size()), static_cast<int>(needed));
}

bool platformFileArrived(const std::string& path) { return arrivedAhead(path.c_str()); }

void platformAskForFrames() { wakePage(); }

void platformLoadInBackground(const std::vector<std::pair<std::uint32_t, std::string>>& list,
                              bool whenShown) {
  onlyWhenShown = whenShown;
  if (!pageLoadsInBackground() && !(whenShown && pageFetchesInBackground())) {
    for (const auto& p : list) loadTextureInto(p.first, p.second);
    return;
  }
  pending = list;
  std::vector<std::string> paths;
  for (const auto& p : pending) paths.push_back(p.second);
  if (!pending.empty())
    fetchInBackground(pathList(paths).c_str(), static_cast<int>(pending.size()), whenShown);
}

void platformForgetBackground() {
  pending.clear();
  forgetBackground();
}

void platformLoadNow(std::uint32_t texture) {
  if (onlyWhenShown) return;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (pending[i].first != texture) continue;
    const auto now = pending[i];
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    const unsigned bound = boundTexture();
    loadTextureInto(now.first, now.second);
    glBindTexture(GL_TEXTURE_2D, bound);
    return;
  }
}

void panoramaShown(std::uint32_t texture) {
  for (const auto& p : pending)
    if (p.first == texture) return wantInBackground(p.second.c_str());
}

void platformMenuShown(bool shown) { menuShown(shown ? 1 : 0); }

void fillArrivedPanoramas() {
  if (pending.empty()) return;
  const unsigned bound = boundTexture();
  bool filled = false;
  for (std::size_t i = 0; i < pending.size();) {
    if (!arrivedInBackground(pending[i].second.c_str())) {
      ++i;
      continue;
    }
    const auto arrived = pending[i];
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    loadTextureInto(arrived.first, arrived.second);
    filled = true;
  }
  if (filled) glBindTexture(GL_TEXTURE_2D, bound);
}
