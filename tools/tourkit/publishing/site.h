// A tour published as a static web site: the web edition's page and program (index.html,
// ostrivane.js, ostrivane.wasm, as scripts/web.sh builds them and the package installs them)
// and the tour's data/, walked without leaving the tour. The page gets the tour's title, in its
// <title> and in Open Graph tags for link previews, and preload links for the files the menu
// opens first, which the browser then asks for as it reads the page, beside the program
// itself, and the first room's room file and first panorama, which the page fetches ahead
// where the visitor does not spare data. It shows the menu's first frame as a poster
// (poster.h) until the program draws it. The site is an app that works offline once visited,
// with compressed copies of its page and program (web_app.h).
// The site is a result folder (result_folder.h): made beside its folder and exchanged
// with it at the end, the author's files in it (a CNAME, say) carried over.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tourkit {

// The web program's files, the page first.
inline constexpr const char* kWebProgramFiles[] = {"index.html", "ostrivane.js", "ostrivane.wasm"};

// The site's title: given's text when isGiven, else the title build wrote the tour with
// (data/.ostrivane-tour.toml, as the other commands read it), else the tour folder's name.
// False, with the reason and where the title came from, when it cannot head a page: it must be
// one line of UTF-8 text without control characters.
bool siteTitle(const std::filesystem::path& tour, const std::string& given, bool isGiven,
               std::string& title, std::string& error);

// The page: the template at path with its one line <title>Ostrivane</title> (blanks around
// it allowed, kept) replaced by the site's title and followed by the Open Graph tags that link
// previews read, the link to the app's manifest, a preload link for each of the files in
// preloads and the list of the files in ahead (paths of the site; a JSON array in a
// <script type="application/json" data-ahead>), which the page fetches ahead unless the
// visitor spares data, and the rooms in sphereRooms, whose folders hold a tile file
// (<script type="application/json" data-spheres>, names as JSON strings), which the page shows
// as spheres. With a poster (a path of the site), the template's line
// <img id="poster" data-poster alt="" hidden> becomes the poster's picture, preloaded first
// of all the page's pictures. False,
// with the reason, when the template cannot be read or does not hold exactly one title line.
// With address (the site's own, as siteAddress makes it), og:url is the address and og:image
// is absolute, as link previews need; without, og:image is the title picture's relative path.
struct PageFiles {
  std::vector<std::string> preloads, ahead;
  std::vector<std::string> sphereRooms;  // room names, as the room list gives them
  std::string poster;
};
bool titledPage(const std::filesystem::path& path, const std::string& title,
                const std::string& address, const PageFiles& files, std::string& page,
                std::string& error);

// The page's list of the rooms it shows as spheres: <script type="application/json"
// data-spheres>[names as JSON strings]</script>.
std::string sphereRoomsScript(const std::vector<std::string>& rooms);

// page with that list before its </head>, where rooms has any (the editor's preview, whose
// page is the web edition's as built, not a published site's).
std::string withSphereRooms(const std::string& page, const std::vector<std::string>& rooms);

// The address the site will be served at, as given (--url), made the base of the site's
// files: an http or https URL with a host, ending in '/' (one is added where the path ends
// otherwise). "" with the reason when it is none: another scheme, no host, a query or a
// fragment, blanks or characters a URL does not hold as they are.
std::string siteAddress(const std::string& url, std::string& error);

// The text with the characters that mean something in HTML (in text and in quoted attribute
// values alike) written as references.
std::string escapeHtml(const std::string& text);

// A path of the site as a relative URL: each part between slashes percent-encoded, all but
// the letters, digits and - _ . ! ~ * ' ( ), as the page's encodeURIComponent does it, so
// that the page's own requests for the file are the preloaded ones.
std::string urlPath(const std::string& path);

// The files the menu opens before its first frame, in the order it opens them, that the site
// folder holds: the room list, the icons of the rooms it lists (as many as the menu shows), the
// title and the return button's picture. The list's lines are read as the program reads them;
// a room whose name would lead out of its folder (an empty part, "." or "..") is left out.
std::vector<std::string> menuFiles(const std::filesystem::path& site);

struct SiteSource {
  std::filesystem::path tour;     // canonical: the folder that holds data/
  std::filesystem::path program;  // the web program's folder
  std::string title;              // as siteTitle made it
  std::string address;            // as siteAddress made it, or ""
};

enum class SiteWritten { Done, Refused, Failed };

// Writes the site into folder (plain; the command has already said it may go there): the
// tour's data/ copied, the titled page, the program. Refused, with nothing written, when the
// folder is not one this command made (result_folder.h); Failed when making it failed part
// way, the folder as it was. Lines on standard error name what was left out of the tour.
SiteWritten writeSite(const SiteSource& source, const std::filesystem::path& folder, bool force,
                      std::string& error);

}  // namespace tourkit
