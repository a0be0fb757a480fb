// ostrivane-tour under hostile and unlucky input, from outside: each case builds a scratch
// folder (a tour, the author's other files, links in and out of it), runs the real tool, and
// checks its status, the one line it owes, and a listing of the whole scratch tree before and
// after: nothing outside the target changed, nothing of the author's gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

// Every entry under root, by its path relative to root, as "dir", "link -> TARGET" or the
// file's bytes; links are never followed.
std::map<std::string, std::string> listing(const fs::path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(root).generic_string();
    const fs::file_status s = it->symlink_status(ec);
    if (fs::is_symlink(s))
      out[rel] = "link -> " + fs::read_symlink(it->path(), ec).string();
    else if (fs::is_directory(s))
      out[rel] = "dir";
    else
      out[rel] = readFile(it->path().string());
  }
  return out;
}

// The entries of a listing outside the folder prefix (relative, "" for none), and outside
// the working folders of runs into it, which a run may remove when their process is gone.
std::map<std::string, std::string> outside(const std::map<std::string, std::string>& all,
                                           const std::string& prefix) {
  std::map<std::string, std::string> out;
  for (const auto& [path, what] : all)
    if ((prefix.empty() || (path != prefix && path.rfind(prefix + "/", 0) != 0)) &&
        path.rfind("." + prefix + ".web-", 0) != 0 && path.rfind("." + prefix + ".plan-", 0) != 0)
      out[path] = what;
  return out;
}

struct WebCase {
  const char* name;
  std::function<void(const fs::path& scratch)> plant;  // after the good tour is made
  std::vector<std::string> args;                       // after "web"; run in the scratch folder
  int status;
  std::string line;                    // a line of standard error must hold this ("" for none)
  std::string target;                  // the folder written, relative; "" when nothing may change
  std::vector<std::string> siteHolds;  // files the site must hold
  std::vector<std::string> siteLacks;  // and must not
};

void PrintTo(const WebCase& c, std::ostream* os) { *os << c.name; }

class WebHostile : public ::testing::TestWithParam<WebCase> {};

// The web edition's page in small: the one line the site's title replaces, among others.
const char kPageTemplate[] =
    "<!doctype html>\n<html lang=\"en\">\n<head>\n  <meta charset=\"utf-8\">\n"
    "  <title>Ostrivane</title>\n  <script src=\"ostrivane.js\" defer></script>\n</head>\n"
    "<body></body>\n</html>\n";

// The page a site holds for a title, written as HTML shows it: the template with the title
// in its <title> line and the Open Graph tags right after it, the app's manifest, then a
// preload link for each of the menu's files the site holds (the scratch tour's room list and
// its room's icon), and the list of its first room's room file and first picture to fetch
// ahead, all else unchanged.
std::string titledPage(const std::string& shownTitle) {
  const std::string line = "  <title>Ostrivane</title>\n";
  std::string page = kPageTemplate;
  page.replace(
      page.find(line), line.size(),
      "  <title>" + shownTitle + "</title>\n" +
          "  <meta property=\"og:type\" content=\"website\">\n" +
          "  <meta property=\"og:title\" content=\"" + shownTitle + "\">\n" +
          "  <meta property=\"og:image\" content=\"data/title.jpg\">\n" +
          "  <link rel=\"manifest\" href=\"manifest.webmanifest\">\n" +
          "  <link rel=\"preload\" href=\"data/rooms.inf\" as=\"fetch\" crossorigin>\n" +
          "  <link rel=\"preload\" href=\"data/hall/icon.jpg\" as=\"fetch\" crossorigin>\n" +
          "  <script type=\"application/json\" data-ahead>"
          "[\"data\\/hall\\/info.rm\", \"data\\/hall\\/a.jpg\"]</script>\n");
  return page;
}

// The web program's three files in folder, the program's two holding what.
void writePage(const fs::path& folder, const std::string& what) {
  writeFile((folder / "index.html").string(), kPageTemplate);
  writeFile((folder / "ostrivane.js").string(), what + " js");
  writeFile((folder / "ostrivane.wasm").string(), what + " wasm");
}

// Fills the scratch folder with a small tour (tour/), the web edition's page (page/), and a
// file of the author's beside them; returns its path.
fs::path webScratch(const TempDir& folder) {
  const fs::path scratch = folder.path();
  writeFile((scratch / "tour/data/rooms.inf").string(), "hall\n");
  writeFile((scratch / "tour/data/hall/info.rm").string(), "a.jpg\n-\n0\n0\n0\n-\n");
  writeFile((scratch / "tour/data/hall/a.jpg").string(), "picture a");
  writeFile((scratch / "tour/data/hall/icon.jpg").string(), "icon");
  writePage(scratch / "page", "built");
  writeFile((scratch / "payload.txt").string(), "the author's own file");
  return scratch;
}

TEST_P(WebHostile, WritesOnlyItsSiteFromOnlyTheTour) {
  const WebCase& c = GetParam();
  const TempDir folder("ostrivane-web-hostile");
  const fs::path scratch = webScratch(folder);
  c.plant(scratch);

  const auto before = listing(scratch);
  std::vector<std::string> args = {"web"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.insert(args.end(), {"--program", "page"});
  const ToolResult r = runTourTool(args, scratch.string());
  const auto after = listing(scratch);

  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  if (!c.line.empty()) {
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
  }
  EXPECT_EQ(outside(after, c.target), outside(before, c.target))
      << "something outside " << (c.target.empty() ? "nothing" : c.target) << " changed\n"
      << r.err;
  for (const std::string& f : c.siteHolds)
    EXPECT_TRUE(after.count(c.target + "/" + f)) << f << " missing from the site";
  for (const std::string& f : c.siteLacks)
    EXPECT_FALSE(after.count(c.target + "/" + f)) << f << " is in the site";
  // No working folder is left beside the site.
  for (const auto& [path, what] : after)
    EXPECT_EQ(path.find(".web-"), std::string::npos) << path << " left behind";
}

void link(const fs::path& target, const fs::path& at) { fs::create_symlink(target, at); }

// Publishes the scratch folder's tour into site, as an earlier run would have.
void publish(const fs::path& scratch) {
  const ToolResult r =
      runTourTool({"web", "tour", "-o", "site", "--program", "page"}, scratch.string());
  ASSERT_EQ(r.status, 0) << r.err;
}

const WebCase kWebCases[] = {
    {"LinkOutOfTheTour",
     [](const fs::path& s) { link("../../payload.txt", s / "tour/data/p.jpg"); },
     {"tour", "-o", "site"},
     0,
     "'data/p.jpg': left out: a link that leads out of the tour",
     "site",
     {"data/hall/a.jpg", "index.html", ".ostrivane-site"},
     {"data/p.jpg", "payload.txt", "../payload.txt"}},
    {"LinkToASystemFile",
     [](const fs::path& s) { link("/etc/passwd", s / "tour/data/passwd.txt"); },
     {"tour", "-o", "site"},
     0,
     "'data/passwd.txt': left out: a link that leads out of the tour, to '/etc/passwd'",
     "site",
     {"data/hall/a.jpg"},
     {"data/passwd.txt"}},
    {"RoomFolderLinkedOutOfTheTour",
     [](const fs::path& s) {
       writeFile((s / "elsewhere/room/a.jpg").string(), "x");
       link("../../elsewhere/room", s / "tour/data/outside");
     },
     {"tour", "-o", "site"},
     0,
     "'data/outside': left out: a link that leads out of the tour",
     "site",
     {"data/hall/a.jpg"},
     {"data/outside", "data/outside/a.jpg"}},
    {"LinkInsideTheTourIsCopiedUnderItsOwnName",
     [](const fs::path& s) { link("a.jpg", s / "tour/data/hall/b.jpg"); },
     {"tour", "-o", "site"},
     0,
     "",
     "site",
     {"data/hall/a.jpg", "data/hall/b.jpg"},
     {}},
    {"LinkLoopingBackToItsFolder",
     [](const fs::path& s) { link("..", s / "tour/data/hall/up"); },
     {"tour", "-o", "site"},
     0,
     "'data/hall/up': left out: a link that loops back",
     "site",
     {"data/hall/a.jpg"},
     {"data/hall/up"}},
    {"LinksInACircle",
     [](const fs::path& s) {
       link("two", s / "tour/data/one");
       link("one", s / "tour/data/two");
     },
     {"tour", "-o", "site"},
     0,
     "'data/one': left out: a link that leads nowhere",
     "site",
     {"data/hall/a.jpg"},
     {"data/one", "data/two"}},
    {"DanglingLink",
     [](const fs::path& s) { link("gone.jpg", s / "tour/data/hall/gone-link.jpg"); },
     {"tour", "-o", "site"},
     0,
     "'data/hall/gone-link.jpg': left out: a link that leads nowhere",
     "site",
     {"data/hall/a.jpg"},
     {"data/hall/gone-link.jpg"}},
    {"HiddenFolder",
     [](const fs::path& s) { writeFile((s / "tour/data/.git/config").string(), "x"); },
     {"tour", "-o", "site"},
     0,
     "'data/.git': left out: a hidden file or folder",
     "site",
     {"data/hall/a.jpg"},
     {"data/.git", "data/.git/config"}},
    {"SiteInsideTheTour",
     [](const fs::path&) {},
     {"tour", "-o", "tour/data/site"},
     2,
     "lies inside the tour",
     "",
     {},
     {}},
    {"TourKeptInsideItsSite",
     [](const fs::path& s) {
       fs::rename(s / "tour", s / "published");
       fs::create_directories(s / "site");
       fs::rename(s / "published", s / "site/tour");
       writeFile((s / "site/.ostrivane-site").string(), "made by ostrivane-tour web\n");
     },
     {"site/tour", "-o", "site"},
     2,
     "holds the tour",
     "",
     {},
     {}},
    {"TrailingSlash",
     [](const fs::path&) {},
     {"tour", "-o", "site/"},
     0,
     "",
     "site",
     {"data/hall/a.jpg", "index.html"},
     {}},
    {"ASiteNameAsLongAsAFileSystemTakes",
     [](const fs::path&) {},
     {"tour", "-o", std::string(250, 's')},
     0,
     "",
     std::string(250, 's'),
     {"data/hall/a.jpg", "index.html"},
     {}},
    {"EmptyTarget",
     [](const fs::path&) {},
     {"tour", "-o", ""},
     2,
     "an empty name is no folder",
     "",
     {},
     {}},
    {"DeadRunsLeftoverIsRemoved",
     [](const fs::path& s) {
       // A run killed outright leaves its working folder; its process is long gone.
       writeFile((s / ".site.web-99999999-Ab12Cd/.ostrivane-staging").string(), "");
       writeFile((s / ".site.web-99999999-Ab12Cd/data/big.jpg").string(), "half a site");
     },
     {"tour", "-o", "site"},
     0,
     "",
     "site",
     {"data/hall/a.jpg"},
     {}},
    {"AuthorsCnameBesideThePublishedSite",
     [](const fs::path& s) {
       publish(s);
       writeFile((s / "site/CNAME").string(), "tour.example.org\n");
       writeFile((s / "site/data/hall/notes.txt").string(), "the author's note");
     },
     {"tour", "-o", "site"},
     0,
     "kept 'CNAME': not made by ostrivane-tour web",
     "site",
     {"CNAME", "data/hall/notes.txt", "data/hall/a.jpg"},
     {}},
    {"EmptyMarkerInTheAuthorsFolder",
     [](const fs::path& s) {
       writeFile((s / "site/.ostrivane-site").string(), "");
       writeFile((s / "site/mine.txt").string(), "the author's file");
     },
     {"tour", "-o", "site"},
     2,
     "not empty and not made by ostrivane-tour web",
     "",
     {},
     {}},
    {"EditedSinceItWasPublished",
     [](const fs::path& s) {
       publish(s);
       writeFile((s / "site/index.html").string(), "the author's own page");
     },
     {"tour", "-o", "site"},
     2,
     "'index.html': edited since it was made; --force replaces it",
     "",
     {},
     {}},
    {"EditedSinceItWasPublishedAndForced",
     [](const fs::path& s) {
       publish(s);
       writeFile((s / "site/index.html").string(), "the author's own page");
     },
     {"tour", "-o", "site", "--force"},
     0,
     "",
     "site",
     {"index.html"},
     {}},
    {"AuthorsFileWhereTheNewSiteHasOne",
     [](const fs::path& s) {
       publish(s);
       writeFile((s / "site/data/hall/b.jpg").string(), "the author's picture");
       writeFile((s / "tour/data/hall/b.jpg").string(), "the tour's picture");
     },
     {"tour", "-o", "site"},
     1,
     "'data/hall/b.jpg': not made by ostrivane-tour web, and the new result has a file there",
     "",
     {},
     {}},
    {"SiteOfAnEarlierVersion",
     [](const fs::path& s) {
       writeFile((s / "site/.ostrivane-site").string(),
                 "made by ostrivane-tour web; it replaces this folder when asked again\n");
       writeFile((s / "site/index.html").string(), "an old page");
       writeFile((s / "site/CNAME").string(), "tour.example.org\n");
     },
     {"tour", "-o", "site"},
     0,
     "kept 'CNAME'",
     "site",
     {"CNAME", "index.html", "data/hall/a.jpg"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, WebHostile, ::testing::ValuesIn(kWebCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The site's title: given, or the one build wrote the tour with, or the tour folder's name;
// in the page's <title> and its Open Graph tags, written as HTML reads it. A title that
// cannot head a page, and a page with no place for it, are refused with nothing written.
struct TitleCase {
  const char* name;
  std::function<void(const fs::path& scratch)> plant;  // after the scratch folder is made
  std::string workIn;             // the folder to run in, relative to the scratch folder
  std::vector<std::string> args;  // after "web"; the page folder follows; the site is site/
  int status;
  std::string line;        // a line of standard error must hold this ("" for none)
  std::string shownTitle;  // with status 0: the title as the page holds it
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class WebTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(WebTitle, HeadsThePage) {
  const TitleCase& c = GetParam();
  const TempDir folder("ostrivane-web-title");
  const fs::path scratch = webScratch(folder);
  c.plant(scratch);
  const auto before = listing(scratch);
  std::vector<std::string> args = {"web"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.insert(args.end(), {"--program", (scratch / "page").string()});
  const ToolResult r = runTourTool(args, (scratch / c.workIn).string());

  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  if (!c.line.empty()) {
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
  }
  if (c.status == 0) {
    EXPECT_EQ(readFile((scratch / "site/index.html").string()), titledPage(c.shownTitle));
    EXPECT_EQ(readFile((scratch / "site/ostrivane.wasm").string()), "built wasm");
  } else {
    EXPECT_EQ(listing(scratch), before) << "something was written\n" << r.err;
  }
}

// --url: the address the site is served at, which link previews need whole: og:url, and
// og:image made absolute. What is no such address is refused with nothing written.
TEST(WebAddress, MakesTheLinkPreviewsAddressesAbsoluteAndRefusesWhatIsNone) {
  const struct {
    const char* url;
    const char* address;  // as the page holds it; "" for a refusal
    const char* line;     // of standard error, for a refusal
  } cases[] = {
      {"https://example.org/mill", "https://example.org/mill/", ""},
      {"HTTP://Example.org", "HTTP://Example.org/", ""},
      {"https://example.org/old%20mill/", "https://example.org/old%20mill/", ""},
      {"ftp://example.org/", "", "--url 'ftp://example.org/': is no http:// or https:// address"},
      {"example.org/mill/", "", "is no http:// or https:// address"},
      {"https:///mill/", "", "names no host"},
      {"https://example.org/?tour=1", "", "holds a query or a fragment"},
      {"https://example.org/old mill/", "", "holds blanks or characters"},
      {"https://example.org/\"><script>/", "", "holds blanks or characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const TempDir folder("ostrivane-web-url");
    const fs::path scratch = webScratch(folder);
    const auto before = listing(scratch);
    const ToolResult r = runTourTool(
        {"web", "tour", "-o", "site", "--url", c.url, "--program", (scratch / "page").string()},
        scratch.string());
    if (*c.address == '\0') {
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
      EXPECT_EQ(listing(scratch), before);
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = readFile((scratch / "site/index.html").string());
    const std::string address = c.address;
    EXPECT_NE(page.find("  <meta property=\"og:url\" content=\"" + address +
                        "\">\n"
                        "  <meta property=\"og:image\" content=\"" +
                        address + "data/title.jpg\">\n"),
              std::string::npos)
        << page;
  }
}

void writeBuildRecord(const fs::path& scratch, const std::string& toml) {
  writeFile((scratch / "tour/data/.ostrivane-tour.toml").string(),
            "# Written by ostrivane-tour build: the tour's title and its rooms' names.\n" + toml);
}

const TitleCase kTitleCases[] = {
    {"GivenWithWhatHtmlMeans",
     [](const fs::path& s) { writeBuildRecord(s, "title = \"The record's title\"\n"); },
     "",
     {"tour", "-o", "site", "--title", "Tom & Jerry's \"<Hall>\" \xe2\x80\x94 caf\xc3\xa9"},
     0,
     "",
     "Tom &amp; Jerry&#39;s &quot;&lt;Hall&gt;&quot; \xe2\x80\x94 caf\xc3\xa9"},
    {"TheTitleBuildWrote",
     [](const fs::path& s) {
       writeBuildRecord(s, "title = \"Mill & Barn <1890>\"\n\n[rooms]\nhall = \"The Hall\"\n");
     },
     "",
     {"tour", "-o", "site"},
     0,
     "",
     "Mill &amp; Barn &lt;1890&gt;"},
    {"TheFolderNameOfDot",
     [](const fs::path& s) { fs::rename(s / "tour", s / "Mill & Co"); },
     "Mill & Co",
     {".", "-o", "../site"},
     0,
     "",
     "Mill &amp; Co"},
    {"TheFolderNameWhenTheRecordHasNoTitle",
     [](const fs::path& s) { writeBuildRecord(s, "[rooms]\nhall = \"The Hall\"\n"); },
     "",
     {"tour/data/..", "-o", "site"},
     0,
     "",
     "tour"},
    {"ReplacedWhenPublishedAgainWithAnother",
     [](const fs::path& s) { publish(s); },
     "",
     {"tour", "-o", "site", "--title", "Second"},
     0,
     "",
     "Second"},
    {"EmptyTitle",
     [](const fs::path&) {},
     "",
     {"tour", "-o", "site", "--title", ""},
     2,
     "an empty title is none",
     ""},
    {"TitleOfTwoLines",
     [](const fs::path&) {},
     "",
     {"tour", "-o", "site", "--title", "Hall\nTwo"},
     2,
     "--title 'Hall\\x0aTwo' holds a control character; a page's title is one line of UTF-8 "
     "text without control characters",
     ""},
    {"TitleNotUtf8",
     [](const fs::path&) {},
     "",
     {"tour", "-o", "site", "--title", "Caf\xe9"},
     2,
     "--title 'Caf\\xe9' is not UTF-8 text",
     ""},
    {"ControlCharacterInTheTitleBuildWrote",
     [](const fs::path& s) { writeBuildRecord(s, "title = \"Hall\\u0007\"\n"); },
     "",
     {"tour", "-o", "site"},
     2,
     "/tour/data/.ostrivane-tour.toml': its title 'Hall\\x07' holds a control character; a "
     "page's title is one line of UTF-8 text without control characters; give one with "
     "--title TEXT",
     ""},
    {"PageWithoutTheTitleLine",
     [](const fs::path& s) {
       writeFile((s / "page/index.html").string(),
                 "<html><head><title>Mine</title></head></html>\n");
     },
     "",
     {"tour", "-o", "site"},
     2,
     "/page/index.html': holds no line <title>Ostrivane</title> for the site's title to go in",
     ""},
    {"PageWithTwoTitleLines",
     [](const fs::path& s) {
       writeFile((s / "page/index.html").string(),
                 std::string(kPageTemplate) + "<title>Ostrivane</title>\n");
     },
     "",
     {"tour", "-o", "site"},
     2,
     "/page/index.html': holds the line <title>Ostrivane</title> 2 times (lines 5, 10)",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, WebTitle, ::testing::ValuesIn(kTitleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The page's preload links: the files the menu opens before its first frame, in the order it
// opens them, each once, as the page itself asks for them (each part of the path
// percent-encoded as encodeURIComponent does it, then written as HTML reads it): the room
// list, the icons of the first ten rooms listed that the site holds, the title and the return
// button's picture; and, to fetch ahead, the first room's room file and its first picture. A name
// that would lead out of its room's folder gets none, nor one longer than a folder's name can be.
TEST(WebPreloads, TheMenusFilesAsThePageAsksForThem) {
  const TempDir folder("ostrivane-web-preloads");
  const fs::path scratch = webScratch(folder);
  const fs::path data = scratch / "tour/data";
  const std::string odd = "caf\xc3\xa9 & co's (1)";
  std::string list = "hall\n" + odd + "\n..\n\ngone\nhall\n";
  for (int i = 1; i <= 6; ++i)  // the second a name longer than any folder's
    list += (i == 2 ? std::string(5000, 'x') : "r" + std::to_string(i)) + "\n";
  writeFile((data / "rooms.inf").string(), list);
  for (const std::string& room : {odd, std::string("r1"), std::string("r4"), std::string("r5")})
    writeFile((data / room / "icon.jpg").string(), "icon");
  writeFile((data / "icon.jpg").string(), "beside the rooms");
  writeFile((data / "title.jpg").string(), "title");
  writeFile((data / "menu.jpg").string(), "button");

  const ToolResult r = runTourTool(
      {"web", "tour", "-o", "site", "--program", (scratch / "page").string()}, scratch.string());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> preloads;
  const std::string page = readFile((scratch / "site/index.html").string());
  for (std::size_t at = 0; (at = page.find("<link rel=\"preload\"", at)) != std::string::npos;) {
    const std::size_t end = page.find('\n', at);
    preloads.push_back(page.substr(at, end - at));
    at = end;
  }
  const auto link = [](const std::string& href) {
    return "<link rel=\"preload\" href=\"" + href + "\" as=\"fetch\" crossorigin>";
  };
  EXPECT_EQ(preloads,
            (std::vector<std::string>{link("data/rooms.inf"), link("data/hall/icon.jpg"),
                                      link("data/caf%C3%A9%20%26%20co&#39;s%20(1)/icon.jpg"),
                                      link("data/r1/icon.jpg"), link("data/r4/icon.jpg"),
                                      link("data/title.jpg"), link("data/menu.jpg")}));
  // The first room's files, fetched ahead by the page unless the visitor spares data.
  EXPECT_NE(page.find("<script type=\"application/json\" data-ahead>"
                      "[\"data\\/hall\\/info.rm\", \"data\\/hall\\/a.jpg\"]</script>"),
            std::string::npos);
}

// Where web finds the web program without --program: OSTRIVANE_WEB_PAGE, else where the
// package installs it beside the tool (bin/../share/ostrivane/web). A copy of the tool is run
// from scratch/usr/bin, as the package puts it there; the tool in its build tree takes the
// source tree's build-web/page instead, which this test leaves alone.
struct ProgramCase {
  const char* name;
  bool installed;       // scratch/usr/share/ostrivane/web holds the web program ("installed")
  const char* env;      // OSTRIVANE_WEB_PAGE, relative to the scratch folder, or none
  const char* program;  // --program, relative to the scratch folder, or none
  int status;
  std::string line;  // a line of standard error must hold this, SCRATCH for the scratch folder
  std::string from;  // with status 0: whose program the site holds
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class WebProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(WebProgram, FoundWhereItIsInstalledOrNamed) {
  const ProgramCase& c = GetParam();
  const TempDir folder("ostrivane-web-program");
  const fs::path scratch = fs::canonical(webScratch(folder));
  const fs::path tool = scratch / "usr/bin/ostrivane-tour";
  fs::create_directories(tool.parent_path());
  std::error_code ec;
  fs::create_hard_link(OSTRIVANE_TOUR, tool, ec);
  if (ec) fs::copy_file(OSTRIVANE_TOUR, tool);
  if (c.installed) writePage(scratch / "usr/share/ostrivane/web", "installed");
  writePage(scratch / "env-page", "env");
  writePage(scratch / "given-page", "given");
  writePage(scratch / "half-page", "half");
  fs::remove(scratch / "half-page/ostrivane.wasm");

  std::vector<std::string> args = {"web", "tour", "-o", "site"};
  if (c.program) args.insert(args.end(), {"--program", c.program});
  if (c.env)
    setenv("OSTRIVANE_WEB_PAGE", (scratch / c.env).c_str(), 1);
  else
    unsetenv("OSTRIVANE_WEB_PAGE");
  const ToolResult r = runToolAt(tool.string(), args, scratch.string());
  unsetenv("OSTRIVANE_WEB_PAGE");

  EXPECT_EQ(r.status, c.status) << r.err;
  std::string line = c.line;
  if (const std::size_t at = line.find("SCRATCH"); at != std::string::npos)
    line.replace(at, 7, scratch.string());
  if (!line.empty()) {
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  }
  if (c.status == 0) {
    EXPECT_EQ(readFile((scratch / "site/ostrivane.wasm").string()), c.from + " wasm");
    EXPECT_EQ(readFile((scratch / "site/index.html").string()), titledPage("tour"));
  } else {
    EXPECT_FALSE(fs::exists(scratch / "site"));
  }
}

const ProgramCase kProgramCases[] = {
    {"InstalledBesideTheTool", true, nullptr, nullptr, 0, "", "installed"},
    {"NothingInstalled", false, nullptr, nullptr, 2,
     "found no web program (index.html, ostrivane.js, ostrivane.wasm) in "
     "'SCRATCH/usr/share/ostrivane/web', where the ostrivane package installs it; install the "
     "package, or give the folder of one with --program DIR (or OSTRIVANE_WEB_PAGE)",
     ""},
    {"NamedByTheEnvironment", true, "env-page", nullptr, 0, "", "env"},
    {"GivenWithTheOption", true, "env-page", "given-page", 0, "", "given"},
    {"EnvironmentNamesAHalfBuiltFolder", true, "half-page", nullptr, 2,
     "half-page/ostrivane.wasm' not found: the folder named by OSTRIVANE_WEB_PAGE holds no web "
     "program",
     ""},
    {"OptionNamesAHalfBuiltFolder", false, nullptr, "half-page", 2,
     "'half-page/ostrivane.wasm' not found: the folder given with --program holds no web program",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, WebProgram, ::testing::ValuesIn(kProgramCases),
                         [](const auto& info) { return std::string(info.param.name); });

// `plan` on the same kind of scratch folder: a tour of one room, or of many.
struct PlanCase {
  const char* name;
  std::string rooms;              // data/rooms.inf; each room gets a folder and a description
  std::vector<std::string> args;  // after "plan"; run in the scratch folder
  int status;
  std::string line;    // a line of standard error must hold this ("" for none)
  std::string target;  // the folder written, relative; "" when nothing may change
  std::size_t plans;   // pictures it must hold
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class PlanHostile : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanHostile, WritesOnlyItsPlansFolder) {
  const PlanCase& c = GetParam();
  const TempDir folder("ostrivane-plan-hostile");
  const fs::path scratch = folder.path();
  writeFile((scratch / "tour/data/rooms.inf").string(), c.rooms);
  std::size_t start = 0;
  for (std::size_t end; (end = c.rooms.find('\n', start)) != std::string::npos; start = end + 1)
    if (end - start < 256)  // a longer name can be no folder: its room is named, not found
      writeFile((scratch / "tour/data" / c.rooms.substr(start, end - start) / "info.rm").string(),
                "a.jpg\n-\n0\n0\n0\n-\n");
  writeFile((scratch / "notes.txt").string(), "the author's own file");

  const auto before = listing(scratch);
  std::vector<std::string> args = {"plan", "tour"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ToolResult r = runTourTool(args, scratch.string());
  const auto after = listing(scratch);

  EXPECT_EQ(r.status, c.status) << r.err;
  if (!c.line.empty()) {
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
  }
  EXPECT_EQ(outside(after, c.target), outside(before, c.target)) << r.err;
  std::size_t plans = 0;
  for (const auto& [path, what] : after)
    plans += !c.target.empty() && path.rfind(c.target + "/", 0) == 0 && path.size() > 4 &&
             path.compare(path.size() - 4, 4, ".png") == 0;
  EXPECT_EQ(plans, c.plans) << r.err;
  for (const auto& [path, what] : after) {
    EXPECT_EQ(path.find(".plan-"), std::string::npos) << path << " left behind";
  }
}

std::string manyRooms(int n) {
  std::string list;
  for (int i = 0; i < n; ++i) list += "room" + std::to_string(i) + "\n";
  return list;
}

const PlanCase kPlanCases[] = {
    {"TrailingSlash", "hall\n", {"-o", "plans/"}, 0, "", "plans", 1},
    {"InsideTheToursData",
     "hall\n",
     {"-o", "tour/data/plans"},
     2,
     "lies inside the tour's data/",
     "",
     0},
    {"EmptyTarget", "hall\n", {"-o", ""}, 2, "an empty name is no folder", "", 0},
    {"OnlyTheRoomsTheMenuShows",
     manyRooms(12),
     {"-o", "plans"},
     0,
     "rooms 10 to 11 get no plan: the menu shows only the first 10",
     "plans",
     10},
    {"ARoomNameTooLongForAFileName",
     std::string(300, 'n') + "\nhall\n",
     {"-o", "plans"},
     0,
     "",
     "plans",
     2},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlanHostile, ::testing::ValuesIn(kPlanCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
