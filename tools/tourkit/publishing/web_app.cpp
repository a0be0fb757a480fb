// The site as a web app: its manifest and icons, its files' list and version, its service
// worker, and the compressed copies of the page and program.
#include "tourkit/publishing/web_app.h"

#include <SDL.h>
#include <brotli/encode.h>
#include <cairo.h>
#include <glib.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <system_error>

#include "tour/data_layout.h"
#include "tour/picture.h"
#include "tour/room_file.h"
#include "tour/sphere_file.h"
#include "tour/text.h"
#include "tour/window_geometry.h"
#include "tourkit/publishing/result_folder.h"

namespace fs = std::filesystem;

namespace tourkit {

namespace {

// Used by shortAppName: titles longer than this many characters are cut for the manifest's
// short_name.
constexpr std::size_t kShortNameLength = 12;  // characters, what a home screen shows whole

// Reads the whole file into bytes. False only when it could not be opened or the read hit a stream
// error; an empty file gives true with empty bytes.
bool readBytes(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad() && in.is_open();
}

// Closes before testing the stream, so a failure while flushing on close also counts as a write
// failure and sets error.
bool writeBytes(const fs::path& path, const char* bytes, std::size_t size, std::string& error) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes, static_cast<std::streamsize>(size));
  out.close();
  if (!out) error = ::quoted(path.string()) + ": cannot write it";
  return static_cast<bool>(out);
}

// The first room's name from the room list, or false when there is none to lead anywhere.
bool firstRoomName(const fs::path& site, std::string& name) {
  // The limit caps how long a line readLine will return, as sphereRooms does for the same list.
  LineSource lines;
  lines.lineLimit = 4096;
  std::string error;
  if (!openLines((site / kRoomListPath).string(), lines, error)) return false;
  const bool got = readLine(lines, name);
  closeLines(lines);
  if (!got) return false;
  // Checks each part between slashes, so that the name cannot lead out of the room's folder. For
  // "hall/east" the parts are "hall" and "east" and it passes. "", "hall/" and "a//b" each have an
  // empty part, and "../x" has "..", and those give false. The bound is <= so that the part after
  // the last slash is checked too.
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Owns a cairo surface and destroys it on every return from writeIcon, the error path included.
struct Surface {
  cairo_surface_t* surface;
  ~Surface() { cairo_surface_destroy(surface); }
};

// Writes the square of picture at (left, top), side pixels, as a PNG of at most target pixels.
int writeIcon(const RgbPicture& picture, int left, int top, int side, int target,
              const fs::path& path, std::string& error) {
  // The square starts at byte top*stride + left*3 of the picture's pixels, three bytes per pixel,
  // and is scaled to out by out.
  const std::size_t stride = rgbRowStride(picture.width);
  // Pictures smaller than the target are never scaled up: the icon stays side pixels, and that
  // size is what writeIcon returns.
  const int out = std::min(side, target);
  const std::vector<std::uint8_t> rgb = scaleRgbDown(
      picture.pixels + static_cast<std::size_t>(top) * stride + static_cast<std::size_t>(left) * 3,
      side, side, stride, out, out);
  Surface icon{cairo_image_surface_create(CAIRO_FORMAT_RGB24, out, out)};
  // Flushed before the pixels are written directly and marked dirty after, so that cairo sees the
  // new data.
  cairo_surface_flush(icon.surface);
  unsigned char* data = cairo_image_surface_get_data(icon.surface);
  const int iconStride = cairo_image_surface_get_stride(icon.surface);
  for (int y = 0; y < out; ++y)
    for (int x = 0; x < out; ++x) {
      const std::uint8_t* p = &rgb[static_cast<std::size_t>(y) * rgbRowStride(out) + x * 3];
      // RGB24 keeps each pixel as a 32-bit word with red in bits 16 to 23, green in 8 to 15 and
      // blue in 0 to 7; the top byte is unused.
      auto* pixel = reinterpret_cast<std::uint32_t*>(data + y * iconStride) + x;
      *pixel = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
  cairo_surface_mark_dirty(icon.surface);
  // On failure it returns 0, which the caller takes as "no icon written".
  if (cairo_surface_write_to_png(icon.surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
    error = ::quoted(path.string()) + ": cannot write it";
    return 0;
  }
  return out;
}

// The service worker's text; @VERSION@, @FILES@ and @SHELL@ are filled in.
constexpr const char kServiceWorker[] =
    R"js(// The service worker of a tour published by ostrivane-tour web, written for one version of
// the site: it keeps the page, the program and each of the tour's files as they are fetched
// in one cache of that version, and serves them from there first, so that what was visited
// opens offline. A new publication is a new worker, which takes over and deletes the caches
// of other versions; the page reloads when it does, so no page runs with another version.
"use strict";
const kVersion = "@VERSION@";
const kFiles = new Set(@FILES@);
// Stored as the worker installs: the page, the program, the app's manifest and icons.
const kShell = @SHELL@;
const kScope = self.registration.scope;
const kPrefix = "ostrivane " + kScope + " ";
const kCache = kPrefix + kVersion;
const url = (path) => kScope + path.split("/").map(encodeURIComponent).join("/");

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCache)
    .then((cache) => cache.addAll(kShell.map((path) => new Request(url(path), { cache: "reload" }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((key) => key.startsWith(kPrefix) && key !== kCache)
                                    .map((key) => caches.delete(key))))
    .then(() => self.clients.claim()));
});

// The path under the site that a request asks for, spelt as the list spells it (a room
// whose folder name is empty asks for data//info.rm, which is data/info.rm), or null for
// what lies outside the site.
const sitePath = (request) => {
  if (request.method !== "GET" || !request.url.startsWith(kScope)) return null;
  const rest = request.url.slice(kScope.length).split(/[?#]/)[0];
  if (request.mode === "navigate") return rest === "" || rest === "index.html" ? "index.html" : null;
  try {
    return rest.split("/").map(decodeURIComponent).join("/").replace(/\/{2,}/g, "/");
  } catch (e) {
    return null;
  }
};

// A tour file that this publication does not hold is missing, also offline: the program
// then says so, rather than the page saying the room was not kept.
const missing = () => new Response("", { status: 404, statusText: "Not Found" });

self.addEventListener("fetch", (event) => {
  const path = sitePath(event.request);
  if (path === null) return;
  if (!kFiles.has(path)) {
    if (path.startsWith("data/")) event.respondWith(fetch(event.request).catch(missing));
    return;
  }
  event.respondWith(caches.open(kCache).then((cache) => {
    const key = url(path);
    return cache.match(key).then((kept) => kept || fetch(event.request).then((response) => {
      if (response.status === 200) event.waitUntil(cache.put(key, response.clone()));
      return response;
    }));
  }));
});
)js";

// Replaces the first occurrence of what; each placeholder appears once in kServiceWorker.
void replaceOnce(std::string& text, const std::string& what, const std::string& with) {
  text.replace(text.find(what), what.size(), with);
}

}  // namespace

// Gives the first room's room file, then either its sphere tile file, when it is a sphere room, or
// its first band picture. It is empty when the list has no usable first room or that room's file
// cannot be opened.
std::vector<std::string> firstRoomFiles(const fs::path& site) {
  std::string name;
  if (!firstRoomName(site, name)) return {};
  // sphereRooms only looks at the rooms the menu shows, and the first room is always among them.
  const std::vector<std::string> rooms = sphereRooms(site);
  const std::string roomFile = roomFilePath(name);
  LineSource lines;
  std::string error;
  std::error_code ec;
  if (!fs::is_regular_file(site / roomFile, ec) ||
      !openLines((site / roomFile).string(), lines, error))
    return {};
  const RoomDescription room = parseRoomDescription(lines);
  closeLines(lines);
  std::vector<std::string> files = {roomFile};
  // A sphere room shows its spheres, whose tile file the page reads next, not its band.
  if (std::find(rooms.begin(), rooms.end(), name) != rooms.end()) {
    files.push_back(roomDirectory(name) + kSphereFileName);
  } else if (!room.pictures.empty()) {
    const std::string picture = roomDirectory(name) + room.pictures[0];
    // The picture is kept only when it exists and its path is already normal. A picture name such
    // as "../x.png" or "./x.png" changes when normalized, so it is left out.
    const fs::path normal = fs::path(picture).lexically_normal();
    if (fs::is_regular_file(site / picture, ec) && normal.generic_string() == picture)
      files.push_back(picture);
  }
  return files;
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<') {  // '<' so that no "</script>" ever closes a page's script
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Only the first kMenuIcons lines of the room list are read. A room counts when its folder's tile
// file exists at a path that is already normal. A name listed twice is kept once, in first-seen
// order.
std::vector<std::string> sphereRooms(const fs::path& site) {
  std::vector<std::string> rooms;
  LineSource lines;
  lines.lineLimit = 4096;  // no longer name is a folder's
  std::string error, name;
  std::error_code ec;
  if (!openLines((site / kRoomListPath).string(), lines, error)) return rooms;
  for (int listed = 0; listed < kMenuIcons && readLine(lines, name); ++listed) {
    const std::string file = roomDirectory(name) + kSphereFileName;
    const fs::path normal = fs::path(file).lexically_normal();
    if (normal.generic_string() == file && fs::is_regular_file(site / file, ec) &&
        std::find(rooms.begin(), rooms.end(), name) == rooms.end())
      rooms.push_back(name);
  }
  closeLines(lines);
  return rooms;
}

// Cuts the title at the last space that comes no later than the twelfth character. For "Old
// Harbour Lighthouse" the limit is byte 12, and the space at 11 is found. The blanks before it are
// trimmed, which gives "Old Harbour".
std::string shortAppName(const std::string& title) {
  // Where each character starts, so that no cut splits one.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < title.size();) {
    starts.push_back(i);
    std::uint32_t cp = 0;
    // A byte that utf8At cannot read (n of 0) is stepped over as one character.
    const std::size_t n = static_cast<unsigned char>(title[i]) < 0x80 ? 1 : utf8At(title, i, cp);
    i += n ? n : 1;
  }
  if (starts.size() <= kShortNameLength) return title;
  const std::size_t limit = starts[kShortNameLength];  // bytes of the first 12 characters
  // The search starts at limit itself, so a space right after twelve whole characters keeps all
  // twelve.
  const std::size_t space = title.rfind(' ', limit);
  // A title with no space in its first twelve characters, or whose only space is at the very
  // start, is cut at twelve characters, even in the middle of a word.
  if (space != std::string::npos && space > 0) {
    const std::size_t end = title.find_last_not_of(' ', space);
    if (end != std::string::npos) return title.substr(0, end + 1);
  }
  return title.substr(0, limit);
}

std::vector<AppIcon> writeAppIcons(const fs::path& site, std::string& error) {
  std::string room;
  std::error_code ec;
  // The icons come from the title picture. Where the site has none, they come from the first
  // room's menu icon; where it has neither, the open below fails and sets error.
  fs::path source = site / kTitlePath;
  if (!fs::is_regular_file(source, ec) && firstRoomName(site, room))
    source = site / roomIconPath(room);
  RgbPicture picture;
  std::string warning;
  SDL_RWops* file = SDL_RWFromFile(source.c_str(), "rb");
  if (!file) {
    error = ::quoted(source.string()) + ": " + SDL_GetError();
    return {};
  }
  if (!decodePicture(file, 0, picture, error, warning)) {
    error = ::quoted(source.string()) + ": " + error;
    return {};
  }
  // The title's part right of the icon column, as the menu shows it.
  const int column =
      source == site / kTitlePath ? picture.width * kMenuIconPixelsWide / kWindowWidth : 0;
  // The icon is the largest centred square of what is left.
  const int side = std::min(picture.width - column, picture.height);
  const int left = column + (picture.width - column - side) / 2;
  const int top = (picture.height - side) / 2;
  std::vector<AppIcon> icons;
  // Icons are written in kAppIconSides' order. The first failure stops the loop, so the result
  // holds the icons written before it. A picture with no area (side 0 or less) stops it without
  // setting error.
  for (int target : kAppIconSides) {
    const std::string name = "icon-" + std::to_string(target) + ".png";
    const int written =
        side > 0 ? writeIcon(picture, left, top, side, target, site / name, error) : 0;
    if (written == 0) break;
    icons.push_back({name, written});
  }
  releasePicture(picture);
  return icons;
}

// With no icons the array is written as "icons": [].
std::string manifestText(const std::string& title, const std::vector<AppIcon>& icons) {
  std::string text = "{\n  \"name\": " + jsonString(title) +
                     ",\n  \"short_name\": " + jsonString(shortAppName(title)) +
                     ",\n  \"start_url\": \"./\",\n  \"scope\": \"./\",\n"
                     "  \"display\": \"standalone\",\n  \"orientation\": \"landscape\",\n"
                     "  \"background_color\": \"#000000\",\n  \"theme_color\": \"#000000\",\n"
                     "  \"icons\": [";
  for (std::size_t i = 0; i < icons.size(); ++i) {
    const std::string side = std::to_string(icons[i].side);
    text += std::string(i ? "," : "") + "\n    {\"src\": " + jsonString(icons[i].name) +
            ", \"sizes\": \"" + side + "x" + side + "\", \"type\": \"image/png\"}";
  }
  return text + (icons.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// Lists the site's files, sorted by path so that the list and the version do not depend on the
// directory walk's order. Names starting with '.' are skipped, and so is everything in folders
// named that way.
std::vector<SiteFile> siteFiles(const fs::path& site) {
  std::vector<SiteFile> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(site, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name[0] == '.') {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    const std::string path = it->path().lexically_relative(site).generic_string();
    const auto endsWith = [&](const std::string& tail) {
      return path.size() > tail.size() &&
             path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
    };
    // Compressed copies are skipped only at the site's top, where writeCompressedCopies puts them.
    // A .gz or .br inside data/ is still listed.
    const bool copy = (endsWith(".gz") || endsWith(".br")) && path.find('/') == std::string::npos;
    // The worker and the offline list are left out, since their text is made from this list.
    if (copy || path == kServiceWorkerName || path == kOfflineListName) continue;
    files.push_back({path, it->file_size(ec)});
  }
  std::sort(files.begin(), files.end(),
            [](const SiteFile& a, const SiteFile& b) { return a.path < b.path; });
  return files;
}

// Each file adds its path, a NUL, its content digest and a newline. The version is the first 16
// hex characters of the SHA-256 of all that, so renaming, adding, removing or changing any listed
// file changes it.
std::string siteVersion(const fs::path& site, const std::vector<SiteFile>& files) {
  std::string all;
  for (const SiteFile& file : files)
    all += file.path + '\0' + contentDigest(site / file.path) + '\n';
  std::unique_ptr<gchar, decltype(&g_free)> digest(
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(all.data()),
                                  all.size()),
      g_free);
  return std::string(digest.get()).substr(0, 16);
}

// Writes {"version": V, "files": [[path, size], ...]}, one file to a line.
std::string offlineListText(const std::string& version, const std::vector<SiteFile>& files) {
  std::string text = "{\"version\": " + jsonString(version) + ", \"files\": [";
  for (std::size_t i = 0; i < files.size(); ++i)
    text += std::string(i ? ",\n  " : "\n  ") + "[" + jsonString(files[i].path) + ", " +
            std::to_string(files[i].size) + "]";
  return text + "\n]}\n";
}

// @FILES@ is the offline list's name followed by every listed path. @SHELL@ holds only the
// top-level paths (no '/'), with the offline list's name last. For the files data/a.rm and
// index.html, the shell is ["index.html", followed by the offline list's name].
std::string serviceWorkerText(const std::string& version, const std::vector<SiteFile>& files) {
  std::string all = "[" + jsonString(kOfflineListName), shell = "[";
  for (const SiteFile& file : files) {
    all += ", " + jsonString(file.path);
    if (file.path.find('/') == std::string::npos)
      shell += (shell.size() > 1 ? ", " : "") + jsonString(file.path);
  }
  shell += std::string(shell.size() > 1 ? ", " : "") + jsonString(kOfflineListName) + "]";
  std::string text = kServiceWorker;
  replaceOnce(text, "@VERSION@", version);
  replaceOnce(text, "@FILES@", all + "]");
  replaceOnce(text, "@SHELL@", shell);
  return text;
}

bool writeCompressedCopies(const fs::path& path, std::string& error) {
  std::string bytes;
  if (!readBytes(path, bytes)) {
    error = ::quoted(path.string()) + ": cannot read it";
    return false;
  }
  // gzip's wrapper (window bits 15 + 16), best compression.
  z_stream zs{};
  // deflateBound on the zeroed stream, before init, gives a bound for the default settings. The 64
  // extra bytes leave room for the gzip header and trailer.
  std::string gz(deflateBound(&zs, bytes.size()) + 64, '\0');
  bool ok =
      deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) == Z_OK;
  if (ok) {
    zs.next_in = reinterpret_cast<Bytef*>(bytes.data());
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(gz.data());
    zs.avail_out = static_cast<uInt>(gz.size());
    ok = deflate(&zs, Z_FINISH) == Z_STREAM_END;
    gz.resize(zs.total_out);
    deflateEnd(&zs);
  }
  std::size_t brSize = BrotliEncoderMaxCompressedSize(bytes.size());
  // When the maximum size is 0, Brotli cannot give a bound for this input, so a buffer of the
  // input's size plus 1024 is tried instead. brSize is then the buffer's size going in and the
  // compressed size coming out.
  std::string br(brSize ? brSize : bytes.size() + 1024, '\0');
  brSize = br.size();
  ok = ok && BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                                   bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                                   &brSize, reinterpret_cast<uint8_t*>(br.data()));
  // Nothing is written unless both compressions succeeded.
  if (!ok) {
    error = ::quoted(path.string()) + ": cannot compress it";
    return false;
  }
  // The .gz copy is written first, so a failure writing the .br copy leaves the .gz copy in place.
  return writeBytes(path.string() + ".gz", gz.data(), gz.size(), error) &&
         writeBytes(path.string() + ".br", br.data(), brSize, error);
}

}  // namespace tourkit
