// What makes a published site an installable web app that works offline once visited: the
// app's manifest and icons, the list of the site's files with a version (a digest of them
// all), the service worker that keeps one version's files together in one cache, and the
// gzip and brotli copies of the page and program that hosts may serve in their place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tourkit {

// Names of the files the site gets beside the page.
inline constexpr const char* kManifestName = "manifest.webmanifest";
inline constexpr const char* kServiceWorkerName = "service-worker.js";
inline constexpr const char* kOfflineListName = "offline.json";
inline constexpr int kAppIconSides[] = {192, 512};  // pixels

// The room the menu lists first: its room file and the first picture that file names (for a
// sphere room, its tile file instead), as far as the site holds them (none when the room list
// or the room file cannot be read).
std::vector<std::string> firstRoomFiles(const std::filesystem::path& site);

// The rooms the menu can choose (the first ten listed) whose folders in site hold a tile file
// (sphere.rm): the web page shows these as spheres. Names as the room list gives them.
std::vector<std::string> sphereRooms(const std::filesystem::path& site);

// text as a JSON string, '<' escaped too, so that it never closes a page's script element.
std::string jsonString(const std::string& text);

// The manifest's short name: the title when it is at most 12 characters, else its words that
// fit in 12, else its first 12 characters (never a UTF-8 sequence cut).
std::string shortAppName(const std::string& title);

// Writes the app's square icons (icon-192.png, icon-512.png) into site, cut from the middle
// of the title picture's part right of the icon column (or from the first room's icon when
// there is no title), never scaled up. Returns the names written with their sides; none, with
// the reason in error, when there is no picture to cut them from.
struct AppIcon {
  std::string name;
  int side = 0;
};
std::vector<AppIcon> writeAppIcons(const std::filesystem::path& site, std::string& error);

// The web app manifest (JSON) for a site of this title and icons.
std::string manifestText(const std::string& title, const std::vector<AppIcon>& icons);

struct SiteFile {
  std::string path;  // under the site, parts split by '/'
  std::uintmax_t size = 0;
};

// Every file of the site that a visitor may fetch, sorted: all but hidden ones (the marker),
// the service worker, the list itself and the compressed copies.
std::vector<SiteFile> siteFiles(const std::filesystem::path& site);

// The site's version: the first 16 hex digits of a SHA-256 over each file's path and the
// SHA-256 of its content. Any change to any file makes another.
std::string siteVersion(const std::filesystem::path& site, const std::vector<SiteFile>& files);

// The list the page's "Keep for offline" reads: {"version": ..., "files": [[path, bytes]...]}.
std::string offlineListText(const std::string& version, const std::vector<SiteFile>& files);

// The service worker for this version: it stores the page and program when it installs, and
// each of the site's files as it is fetched, in a cache named by the version; the page and
// program and the tour's files are served from that cache first. When it takes over, the
// caches of the site's other versions are deleted.
std::string serviceWorkerText(const std::string& version, const std::vector<SiteFile>& files);

// Writes path.gz (zlib, best compression) and path.br (brotli, best quality) beside path.
// False, with the reason, when either cannot be made.
bool writeCompressedCopies(const std::filesystem::path& path, std::string& error);

}  // namespace tourkit
