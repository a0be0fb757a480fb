// ostrivane-tour web: publishes a tour as a static site: the web edition's page and program
// (index.html, ostrivane.js, ostrivane.wasm, as scripts/web.sh builds them and the package
// installs them) and the tour's data/ folder, walked without leaving the tour. The page gets
// the tour's title, in its <title> and in Open Graph tags for link previews, and preload links
// for the files the menu opens first, which the browser then asks for as it reads the page,
// beside the program itself. The site is
// written as a result folder (tourkit/result_folder.h): made beside SITE and exchanged with it
// at the end, the author's files in SITE (a CNAME, say) carried over; a SITE that this command
// did not make is never replaced, nor one inside the tour or holding it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tour/commands.h"
#include "tour/data_layout.h"
#include "tour/text.h"
#include "tour/window_geometry.h"
#include "tourkit/tour_reader.h"
#include "tourkit/tourbuild.h"

// Where the installed web program lies, from the folder that holds the installed tool.
#ifndef OSTRIVANE_WEB_PAGE_INSTALLED
#define OSTRIVANE_WEB_PAGE_INSTALLED "../share/ostrivane/web"
#endif
// A developer's build (never the package's) also knows its own tree: OSTRIVANE_BUILD_TREE,
// where the tool is built, and OSTRIVANE_WEB_PAGE_BUILT, where scripts/web.sh page puts the
// web program in the source tree.

namespace fs = std::filesystem;

namespace {
constexpr const char* kMarker = ".ostrivane-site";  // in every site this command made
const char* const kPageFiles[] = {"index.html", "ostrivane.js", "ostrivane.wasm"};
// The one line of the page's template that the site's title replaces.
constexpr const char* kTitleLine = "<title>Ostrivane</title>";

// status 2: the site could not be made at all (no tour, no web edition, a folder that is
// not ours); 1: making it failed part way.
int fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "ostrivane-tour web: %s\n", message.c_str());
  return status;
}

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
    if (!tourkit::liesInside(target, copy.tour) && !tourkit::liesInside(target, copy.data)) {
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
    if (shown == kDataFolder && (name == tourkit::kBuildMarker || name == tourkit::kAboutFile))
      continue;
    if (name[0] == '.') {
      leftOut(entryShown, "a hidden file or folder");
      continue;
    }
    if (!copyEntry(entry, to / name, entryShown, copy)) return false;
  }
  return true;
}

// The folder that holds the running tool; empty when it cannot be told.
fs::path toolFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

// Whether folder holds the three files of the web program.
bool holdsPage(const fs::path& folder) {
  std::error_code ec;
  for (const char* name : kPageFiles)
    if (!fs::is_regular_file(folder / name, ec)) return false;
  return true;
}

// The web program's folder: the one given (--program, else OSTRIVANE_WEB_PAGE), else the one
// installed with the tool, or for a tool run from its build tree, the source tree's
// build-web/page. False, with where it looked and what to do, when it is not there.
bool findPage(const std::string& given, fs::path& page, std::string& error) {
  const char* fromEnvironment = std::getenv("OSTRIVANE_WEB_PAGE");
  const bool byOption = !given.empty();
  if (byOption || (fromEnvironment && *fromEnvironment)) {
    page = byOption ? given : fromEnvironment;
    if (holdsPage(page)) return true;
    std::error_code ec;
    const char* const* missing =
        std::find_if(std::begin(kPageFiles), std::end(kPageFiles) - 1,
                     [&](const char* name) { return !fs::is_regular_file(page / name, ec); });
    error = ::quoted((page / *missing).string()) + " not found: the folder " +
            (byOption ? "given with --program" : "named by OSTRIVANE_WEB_PAGE") +
            " holds no web program; build it with scripts/web.sh page in Ostrivane's source "
            "tree (it lands in build-web/page/)";
    return false;
  }
  const fs::path tool = toolFolder();
  page = tool.empty() ? fs::path() : (tool / OSTRIVANE_WEB_PAGE_INSTALLED).lexically_normal();
  const std::string giveOne = "give the folder of one with --program DIR (or OSTRIVANE_WEB_PAGE)";
#if defined(OSTRIVANE_BUILD_TREE) && defined(OSTRIVANE_WEB_PAGE_BUILT)
  std::error_code ec;
  const fs::path buildTree = fs::weakly_canonical(OSTRIVANE_BUILD_TREE, ec);
  if (!tool.empty() && !ec && tourkit::liesInside(tool, buildTree)) {
    page = OSTRIVANE_WEB_PAGE_BUILT;
    if (holdsPage(page)) return true;
    error = "found no web program (index.html, ostrivane.js, ostrivane.wasm) in " +
            ::quoted(page.string()) + ", where this build tree's tool takes it from; build it " +
            "there with scripts/web.sh page, or " + giveOne;
    return false;
  }
#endif
  if (!page.empty() && holdsPage(page)) return true;
  error = "found no web program (index.html, ostrivane.js, ostrivane.wasm)" +
          (page.empty()
               ? std::string(": cannot tell where this tool lies")
               : " in " + ::quoted(page.string()) + ", where the ostrivane package installs it") +
          "; install the package, or " + giveOne +
          ": scripts/web.sh page builds it into build-web/page/ of Ostrivane's source tree";
  return false;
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

// The site's title: --title's text when given, else the title build wrote the tour with
// (data/.ostrivane-tour.toml, as the other commands read it), else the tour folder's name.
// False, with the reason and where the title came from, when it cannot head a page.
bool siteTitle(const fs::path& tour, const std::string& given, bool isGiven, std::string& title,
               std::string& error) {
  std::string from;
  if (isGiven) {
    title = given;
    from = "--title " + ::quoted(given);
  } else {
    tourkit::TourRead about;
    about.root = tour.string();
    tourkit::readAbout(about);
    title = about.builtTitle;
    from = ::quoted((tour / kDataFolder / tourkit::kAboutFile).string()) + ": its title " +
           ::quoted(title);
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

// The text with the characters that mean something in HTML (in text and in quoted
// attribute values alike) written as references.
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

// A path of the site as a relative URL: each part between slashes percent-encoded, all but
// the letters, digits and - _ . ! ~ * ' ( ), as the page's encodeURIComponent does it, so
// that the page's own requests for the file are the preloaded ones.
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

// The files the menu opens before its first frame, in the order it opens them, that the site
// holds: the room list, the icons of the rooms it lists (as many as the menu shows), the
// title and the return button's picture. The list's lines are read as the program reads them;
// a room whose name would lead out of its folder (an empty part, "." or "..") is left out.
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

// The page: the template at path with its one line <title>Ostrivane</title> (blanks around
// it allowed, kept) replaced by the site's title and followed by the Open Graph tags that link
// previews read and a preload link for each of the files named (paths of the site). False,
// with the reason, when the template cannot be read or does not hold exactly one such line.
bool titledPage(const fs::path& path, const std::string& title,
                const std::vector<std::string>& preloads, std::string& page, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  for (char buffer[1 << 16]; in.read(buffer, sizeof buffer) || in.gcount() > 0;)
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (!in.eof() || in.bad()) {
    error = ::quoted(path.string()) + ": cannot read it";
    return false;
  }
  const std::string shown = escapeHtml(title);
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
    page += indent + "<meta property=\"og:image\" content=\"" + kTitlePath + "\">" +
            (preloads.empty() ? lineEnd : eol);
    for (std::size_t i = 0; i < preloads.size(); ++i)
      page += indent + "<link rel=\"preload\" href=\"" + escapeHtml(urlPath(preloads[i])) +
              "\" as=\"fetch\" crossorigin>" + (i + 1 < preloads.size() ? eol : lineEnd);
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

bool writeText(const fs::path& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) error = ::quoted(path.string()) + ": cannot write it";
  return static_cast<bool>(out);
}

struct WebOptions {
  std::string tour = ".";
  std::string site;
  std::string program;
  std::string title;
  bool titleGiven = false;
  bool force = false;
};

int publish(const WebOptions& options) {
  std::error_code ec;
  const fs::path tour = fs::canonical(options.tour, ec);
  const fs::path data = tour / kDataFolder;
  if (ec || !fs::is_regular_file(data / kRoomListName, ec))
    return fail(::quoted((fs::path(options.tour) / kDataFolder / kRoomListName).string()) +
                    " not found: a tour is the folder that holds " + kRoomListPath,
                2);
  fs::path pageDir;
  std::string error, title, page;
  if (!findPage(options.program, pageDir, error)) return fail(error, 2);
  if (!siteTitle(tour, options.title, options.titleGiven, title, error)) return fail(error, 2);
  if (!titledPage(pageDir / "index.html", title, {}, page, error)) return fail(error, 2);

  const fs::path site = tourkit::plainFolder(options.site);
  if (site.empty()) return fail(::quoted(options.site) + ": not a folder to write a site in", 2);
  // The site's real place, its parent's links resolved: it must not lie inside the tour
  // (the site would copy itself), nor hold the tour (replacing it would delete the tour).
  const fs::path realSite = fs::weakly_canonical(site, ec);
  if (!ec && tourkit::liesInside(realSite, tour))
    return fail(::quoted(site.string()) + ": lies inside the tour " + ::quoted(tour.string()) +
                    "; write the site elsewhere",
                2);
  if (!ec && tourkit::liesInside(tour, realSite))
    return fail(::quoted(site.string()) + ": holds the tour " + ::quoted(tour.string()) +
                    ", which replacing the site would delete; write the site elsewhere",
                2);

  tourkit::catchInterrupts();
  tourkit::ResultFolder result("ostrivane-tour web", kMarker,
                               {"made by ostrivane-tour web; it replaces this folder when asked "
                                "again"});
  if (!result.open(site, "", options.force, error)) return fail(error, 2);
  const fs::path building = result.staging();
  TourCopy copy{tour, fs::canonical(data, ec), {}, ""};
  copy.walking.push_back(copy.data);
  if (!copyFolder(data, building / kDataFolder, kDataFolder, copy)) return fail(copy.error);
  // The page as made here, the program as built; the marker lists all three with their digests.
  if (!titledPage(pageDir / "index.html", title, menuFiles(building), page, error) ||
      !writeText(building / "index.html", page, error))
    return fail(error);
  for (const char* name : {"ostrivane.js", "ostrivane.wasm"}) {
    fs::copy_file(pageDir / name, building / name, ec);
    if (ec) return fail(::quoted((site / name).string()) + ": " + ec.message());
  }
  if (!result.finish(error)) return fail(error);
  std::fprintf(stderr,
               "ostrivane-tour web: wrote %s; to look at it: cd %s && python3 -m http.server\n",
               ::quoted(site.string()).c_str(), ::quoted(site.string()).c_str());
  return 0;
}
}  // namespace

// A check that refuses an empty value, with message (a usage error, status 2).
CLI::Validator notEmpty(const std::string& message) {
  return CLI::Validator(
      [message](const std::string& value) { return value.empty() ? message : std::string(); }, "");
}

Command addWebCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "web",
      "Publishes a tour as a static web site: the web edition, titled with the tour's "
      "title, and the tour's data/.");
  auto options = std::make_shared<WebOptions>();
  command->add_option("TOUR", options->tour, "The tour: the folder that holds data/")
      ->capture_default_str();
  command->add_option("-o,--output", options->site, "The site's folder")
      ->required()
      ->check(folderToWrite());
  CLI::Option* title =
      command
          ->add_option("--title", options->title,
                       "The site's title, in the page's <title> and its Open Graph tags "
                       "(og:title; og:image is " +
                           std::string(kTitlePath) +
                           "). Default: the title build wrote the tour with (" + kDataFolder + "/" +
                           tourkit::kAboutFile + "), else the tour folder's name")
          ->type_name("TEXT")
          ->check(notEmpty("an empty title is none; leave --title out for the tour's own"));
  command
      ->add_option("--program", options->program,
                   "The web program's folder (index.html, ostrivane.js, ostrivane.wasm). "
                   "Default: $OSTRIVANE_WEB_PAGE, else the one installed with the tool, in "
                   "share/ostrivane/web beside its bin/ (/usr/share/ostrivane/web for "
                   "/usr/bin/ostrivane-tour)"
#ifdef OSTRIVANE_BUILD_TREE
                   "; for the tool in its build tree, build-web/page of the source tree"
#endif
                   )
      ->type_name("DIR")
      ->check(notEmpty("an empty name is no folder"));
  command->add_flag("--force", options->force,
                    "Replace files of the site that were edited since it was published");
  return {command, [options, title] {
            options->titleGiven = title->count() > 0;
            return publish(*options);
          }};
}
