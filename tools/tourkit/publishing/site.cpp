// Making a site: the tour's data/ copied without leaving the tour, the page titled, with its
// preload links, the program beside it, all in a result folder.
#include "tourkit/publishing/site.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "tour/data_layout.h"
#include "tour/text.h"
#include "tour/window_geometry.h"
#include "tourkit/checking/tour_reader.h"
#include "tourkit/publishing/poster.h"
#include "tourkit/publishing/result_folder.h"
#include "tourkit/publishing/web_app.h"

namespace fs = std::filesystem;

namespace tourkit {

namespace {

constexpr const char* kMarker = ".ostrivane-site";  // in every site this command made
// The one line of the page's template that the site's title replaces.
constexpr const char* kTitleLine = "<title>Ostrivane</title>";
// The line of the template that the site's poster takes the place of.
constexpr const char* kPosterLine = "<img id=\"poster\" data-poster alt=\"\" hidden>";

// One line on standard error about an entry of the tour left out of the site.
void leftOut(const std::string& shown, const std::string& why) {
  std::fprintf(stderr, "ostrivane-tour web: %s: left out: %s\n", ::quoted(shown).c_str(),
               why.c_str());
}

// What the site gets of a tour: its data/ walked without leaving the tour. Each entry's own
// status is taken; a destination is always the entry's own name under its folder, never where
// a link points.
struct TourCopy {
  fs::path tour;                  // canonical
  fs::path data;                  // canonical: data/ itself may be a link elsewhere
  std::vector<fs::path> walking;  // canonical folders being walked, to tell a loop
  std::string error;              // a failure to write, which ends the copy
};

bool copyFolder(const fs::path& from, const fs::path& to, const std::string& shown, TourCopy& copy);

// Where an entry of the tour leads: itself, or for a link inside the tour what it leads to,
// with its status. False, the entry named on a line as left out, for a link that leads out of
// the tour or nowhere, and for an entry whose status cannot be read.
bool entrySource(const fs::path& entry, const std::string& shown, const TourCopy& copy,
                 fs::path& source, fs::file_status& status) {
  std::error_code ec;
  source = entry;
  status = fs::symlink_status(entry, ec);
  if (!ec && fs::is_symlink(status)) {
    const fs::path target = fs::canonical(entry, ec);
    if (ec) {
      leftOut(shown, "a link that leads nowhere (" + ec.message() + ")");
      return false;
    }
    if (!liesInside(target, copy.tour) && !liesInside(target, copy.data)) {
      leftOut(shown, "a link that leads out of the tour, to " + ::quoted(target.string()));
      return false;
    }
    source = target;
    status = fs::status(target, ec);
  }
  if (ec) {
    leftOut(shown, ec.message());
    return false;
  }
  return true;
}

// Copies one entry of a folder to destination: a folder whole (unless it loops back into
// one that holds it), a regular file as it is; anything else is left out. False when
// writing fails.
bool copyEntry(const fs::path& entry, const fs::path& destination, const std::string& shown,
               TourCopy& copy) {
  fs::path source;
  fs::file_status status;
  if (!entrySource(entry, shown, copy, source, status)) return true;
  std::error_code ec;
  if (fs::is_directory(status)) {
    const fs::path real = fs::canonical(source, ec);
    if (ec || std::find(copy.walking.begin(), copy.walking.end(), real) != copy.walking.end()) {
      leftOut(shown, "a link that loops back into a folder that holds it");
      return true;
    }
    copy.walking.push_back(real);
    const bool ok = copyFolder(source, destination, shown, copy);
    copy.walking.pop_back();
    return ok;
  }
  if (fs::is_regular_file(status)) {
    fs::copy_file(source, destination, ec);
    if (ec) {
      copy.error = ::quoted(destination.string()) + ": " + ec.message();
      return false;
    }
    return true;
  }
  leftOut(shown, "not a regular file");
  return true;
}

// Copies the folder from (shown as shown) into to, which it makes. A hidden entry (.git), a
// link that leads out of the tour, nowhere or round in a loop, and what is neither a regular
// file nor a folder are left out, each named on one line; a link to a file or folder inside
// the tour is copied as what it leads to, under the link's own name.
bool copyFolder(const fs::path& from, const fs::path& to, const std::string& shown,
                TourCopy& copy) {
  std::error_code ec;
  fs::create_directory(to, ec);
  if (ec) {
    copy.error = ::quoted(to.string()) + ": " + ec.message();
    return false;
  }
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  if (ec) {
    leftOut(shown, "cannot read the folder: " + ec.message());
    return true;
  }
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    const std::string name = entry.filename().string();
    const std::string entryShown = shown + "/" + name;
    // The build's records, not the tour.
    if (shown == kDataFolder && (name == kBuildMarker || name == kAboutFile)) continue;
    if (name[0] == '.') {
      leftOut(entryShown, "a hidden file or folder");
      continue;
    }
    if (!copyEntry(entry, to / name, entryShown, copy)) return false;
  }
  return true;
}

// Why title cannot head a page, or "": it is one line of UTF-8 text, without control
// characters (a line break or a tab included), which a browser would drop or show as nothing.
std::string titleFault(const std::string& title) {
  if (title.empty()) return "is empty";
  for (std::size_t i = 0; i < title.size();) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    std::uint32_t cp = c;
    const std::size_t n = c < 0x80 ? 1 : utf8At(title, i, cp);
    if (n == 0) return "is not UTF-8 text";
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return "holds a control character";
    i += n;
  }
  return "";
}

bool writeText(const fs::path& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) error = ::quoted(path.string()) + ": cannot write it";
  return static_cast<bool>(out);
}

// Makes the site an installable app that works offline once visited (web_app.h): icons,
// manifest, the list of its files with its version, the service worker, and the compressed
// copies of what heads it. A tour with no picture to cut icons from gets none, said on a line.
bool writeWebApp(const fs::path& site, const std::string& title, std::string& error) {
  std::string why;
  const std::vector<AppIcon> icons = writeAppIcons(site, why);
  if (icons.empty())
    std::fprintf(stderr, "ostrivane-tour web: the app gets no icons: %s\n", why.c_str());
  if (!writeText(site / kManifestName, manifestText(title, icons), error)) return false;
  const std::vector<SiteFile> files = siteFiles(site);
  const std::string version = siteVersion(site, files);
  if (!writeText(site / kOfflineListName, offlineListText(version, files), error) ||
      !writeText(site / kServiceWorkerName, serviceWorkerText(version, files), error))
    return false;
  for (const char* name : {kWebProgramFiles[0], kWebProgramFiles[1], kWebProgramFiles[2],
                           kServiceWorkerName, kManifestName, kOfflineListName})
    if (!writeCompressedCopies(site / name, error)) return false;
  return true;
}

}  // namespace

bool siteTitle(const fs::path& tour, const std::string& given, bool isGiven, std::string& title,
               std::string& error) {
  std::string from;
  if (isGiven) {
    title = given;
    from = "--title " + ::quoted(given);
  } else {
    TourRead about;
    about.root = tour.string();
    readAbout(about);
    title = about.builtTitle;
    from = ::quoted((tour / kDataFolder / kAboutFile).string()) + ": its title " + ::quoted(title);
    if (title.empty()) {
      title = tour.filename().string();
      from = "the tour's folder name " + ::quoted(title);
    }
  }
  const std::string fault = titleFault(title);
  if (fault.empty()) return true;
  error = from + " " + fault +
          "; a page's title is one line of UTF-8 text without control characters" +
          (isGiven ? "" : "; give one with --title TEXT");
  return false;
}

std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string urlPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
        std::string("-_.!~*'()/").find(c) != std::string::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::vector<std::string> menuFiles(const fs::path& site) {
  std::vector<std::string> files;
  std::error_code ec;
  const auto holds = [&](const std::string& path) { return fs::is_regular_file(site / path, ec); };
  LineSource lines;
  lines.lineLimit = 4096;  // no longer name is a folder's
  std::string error, name;
  if (holds(kRoomListPath) && openLines((site / kRoomListPath).string(), lines, error)) {
    files.push_back(kRoomListPath);
    for (int listed = 0; listed < kMenuIcons && readLine(lines, name); ++listed) {
      bool plain = true;
      for (std::size_t start = 0; plain && start <= name.size();) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        plain = !part.empty() && part != "." && part != "..";
        start = end + 1;
      }
      const std::string icon = roomIconPath(name);
      if (plain && holds(icon) && std::find(files.begin(), files.end(), icon) == files.end())
        files.push_back(icon);
    }
    closeLines(lines);
  }
  for (const char* path : {kTitlePath, kMenuButtonPath})
    if (holds(path)) files.push_back(path);
  return files;
}

std::string siteAddress(const std::string& url, std::string& error) {
  std::string lower;
  for (unsigned char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(c));
  const std::size_t scheme = lower.rfind("https://", 0) == 0  ? 8
                             : lower.rfind("http://", 0) == 0 ? 7
                                                              : 0;
  const std::size_t hostEnd = scheme ? url.find('/', scheme) : std::string::npos;
  const std::string host = scheme ? url.substr(scheme, hostEnd - scheme) : std::string();
  error.clear();
  if (!scheme)
    error = "is no http:// or https:// address";
  else if (host.empty())
    error = "names no host";
  else if (url.find_first_of("?#") != std::string::npos)
    error = "holds a query or a fragment; give the address of the site's folder";
  for (unsigned char c : url)
    if (error.empty() &&
        (c <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '`' || c == '\\'))
      error =
          "holds blanks or characters an address does not hold as they are; write them "
          "percent-encoded";
  if (!error.empty()) return "";
  return hostEnd == std::string::npos ? url + "/" : url.back() == '/' ? url : url + "/";
}

std::string sphereRoomsScript(const std::vector<std::string>& rooms) {
  // Room names as the room list gives them; jsonString writes '<' escaped, so no "</".
  std::string list;
  for (const std::string& name : rooms) list += (list.empty() ? "" : ", ") + jsonString(name);
  return "<script type=\"application/json\" data-spheres>[" + list + "]</script>";
}

std::string withSphereRooms(const std::string& page, const std::vector<std::string>& rooms) {
  const std::size_t head = page.find("</head>");
  if (rooms.empty() || head == std::string::npos) return page;
  return page.substr(0, head) + sphereRoomsScript(rooms) + "\n" + page.substr(head);
}

bool titledPage(const fs::path& path, const std::string& title, const std::string& address,
                const PageFiles& files, std::string& page, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  for (char buffer[1 << 16]; in.read(buffer, sizeof buffer) || in.gcount() > 0;)
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (!in.eof() || in.bad()) {
    error = ::quoted(path.string()) + ": cannot read it";
    return false;
  }
  const std::string shown = escapeHtml(title);
  // A template without the poster's line (an older page) gets no poster, nor its preload.
  const std::string posterShown =
      text.find(kPosterLine) == std::string::npos ? std::string() : files.poster;
  std::vector<int> found;
  int lineNumber = 0;
  page.clear();
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    start = end;
    ++lineNumber;
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t\r\n");
    if (first != std::string::npos && !posterShown.empty() &&
        line.compare(first, last + 1 - first, kPosterLine) == 0) {
      page += line.substr(0, first) + "<img id=\"poster\" data-poster alt=\"\" src=\"" +
              escapeHtml(urlPath(posterShown)) +
              "\" fetchpriority=\"high\" elementtiming=\"poster\">" + line.substr(last + 1);
      continue;
    }
    if (first == std::string::npos || line.compare(first, last + 1 - first, kTitleLine) != 0) {
      page += line;
      continue;
    }
    found.push_back(lineNumber);
    const std::string indent = line.substr(0, first);
    const std::string lineEnd = line.substr(last + 1);
    const std::string eol = lineEnd.empty() ? "\n" : lineEnd;
    page += indent + "<title>" + shown + "</title>" + eol;
    page += indent + "<meta property=\"og:type\" content=\"website\">" + eol;
    page += indent + "<meta property=\"og:title\" content=\"" + shown + "\">" + eol;
    if (!address.empty())
      page += indent + "<meta property=\"og:url\" content=\"" + escapeHtml(address) + "\">" + eol;
    page += indent + "<meta property=\"og:image\" content=\"" +
            escapeHtml(address + urlPath(kTitlePath)) + "\">" + eol;
    if (!posterShown.empty())
      page += indent + "<link rel=\"preload\" href=\"" + escapeHtml(urlPath(posterShown)) +
              "\" as=\"image\" fetchpriority=\"high\">" + eol;
    std::vector<std::string> more = {"<link rel=\"manifest\" href=\"" + std::string(kManifestName) +
                                     "\">"};
    for (const std::string& file : files.preloads)
      more.push_back("<link rel=\"preload\" href=\"" + escapeHtml(urlPath(file)) +
                     "\" as=\"fetch\" crossorigin>");
    if (!files.ahead.empty()) {
      // JSON in a script element: "</" never appears in it, as every '/' of a URL path is
      // written "\/" here.
      std::string list;
      for (const std::string& file : files.ahead) {
        std::string url = urlPath(file);
        for (std::size_t at = 0; (at = url.find('/', at)) != std::string::npos; at += 2)
          url.replace(at, 1, "\\/");
        list += (list.empty() ? "\"" : ", \"") + url + "\"";
      }
      more.push_back("<script type=\"application/json\" data-ahead>[" + list + "]</script>");
    }
    if (!files.sphereRooms.empty()) more.push_back(sphereRoomsScript(files.sphereRooms));
    for (std::size_t i = 0; i < more.size(); ++i)
      page += indent + more[i] + (i + 1 < more.size() ? eol : lineEnd);
  }
  if (found.size() == 1) return true;
  error = ::quoted(path.string()) + ": ";
  if (found.empty()) {
    error += "holds no line " + std::string(kTitleLine) +
             " for the site's title to go in; is it the web edition's page?";
  } else {
    error += "holds the line " + std::string(kTitleLine) + " " + std::to_string(found.size()) +
             " times (lines";
    for (std::size_t i = 0; i < found.size(); ++i)
      error += (i ? ", " : " ") + std::to_string(found[i]);
    error += "); the site's title goes in place of exactly one";
  }
  return false;
}

SiteWritten writeSite(const SiteSource& source, const fs::path& folder, bool force,
                      std::string& error) {
  ResultFolder result({"ostrivane-tour web",
                       kMarker,
                       {"made by ostrivane-tour web; it replaces this folder when asked again"}});
  if (!result.open(folder, "", force, error)) return SiteWritten::Refused;
  const fs::path building = result.staging();
  const fs::path data = source.tour / kDataFolder;
  std::error_code ec;
  TourCopy copy{source.tour, fs::canonical(data, ec), {}, ""};
  copy.walking.push_back(copy.data);
  if (!copyFolder(data, building / kDataFolder, kDataFolder, copy)) {
    error = copy.error;
    return SiteWritten::Failed;
  }
  // The page as made here, the program as built; the marker lists all three with their digests.
  // The menu's files are preloaded; the first room's are fetched ahead where the visitor does
  // not spare data (the page decides).
  PageFiles files;
  files.preloads = menuFiles(building);
  for (const std::string& file : firstRoomFiles(building))
    if (std::find(files.preloads.begin(), files.preloads.end(), file) == files.preloads.end())
      files.ahead.push_back(file);
  files.sphereRooms = sphereRooms(building);
  files.poster = kPosterName;
  if (!writePoster(building, error)) return SiteWritten::Failed;
  std::string page;
  if (!titledPage(source.program / kWebProgramFiles[0], source.title, source.address, files, page,
                  error) ||
      !writeText(building / kWebProgramFiles[0], page, error))
    return SiteWritten::Failed;
  for (const char* name : {kWebProgramFiles[1], kWebProgramFiles[2]}) {
    fs::copy_file(source.program / name, building / name, ec);
    if (ec) {
      error = ::quoted((folder / name).string()) + ": " + ec.message();
      return SiteWritten::Failed;
    }
  }
  if (!writeWebApp(building, source.title, error)) return SiteWritten::Failed;
  return result.finish(error) ? SiteWritten::Done : SiteWritten::Failed;
}

}  // namespace tourkit
