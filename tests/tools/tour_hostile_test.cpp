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
  std::string line;         // a line of standard error must hold this ("" for none)
  std::string target;       // the folder written, relative; "" when nothing may change
  std::vector<std::string> siteHolds;     // files the site must hold
  std::vector<std::string> siteLacks;     // and must not
};

void PrintTo(const WebCase& c, std::ostream* os) { *os << c.name; }

class WebHostile : public ::testing::TestWithParam<WebCase> {};

TEST_P(WebHostile, WritesOnlyItsSiteFromOnlyTheTour) {
  const WebCase& c = GetParam();
  const fs::path scratch = makeTempDir("ostrivane-web-hostile");
  // A small tour, the web edition's page, and a file of the author's beside them.
  writeFile((scratch / "tour/data/rooms.inf").string(), "hall\n");
  writeFile((scratch / "tour/data/hall/info.rm").string(), "a.jpg\n-\n0\n0\n0\n-\n");
  writeFile((scratch / "tour/data/hall/a.jpg").string(), "picture a");
  writeFile((scratch / "tour/data/hall/icon.jpg").string(), "icon");
  for (const char* name : {"index.html", "ostrivane.js", "ostrivane.wasm"})
    writeFile((scratch / "page" / name).string(), name);
  writeFile((scratch / "payload.txt").string(), "the author's own file");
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
  removeTree(scratch.string());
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

// `plan` on the same kind of scratch folder: a tour of one room, or of many.
struct PlanCase {
  const char* name;
  std::string rooms;                // data/rooms.inf; each room gets a folder and a description
  std::vector<std::string> args;    // after "plan"; run in the scratch folder
  int status;
  std::string line;                 // a line of standard error must hold this ("" for none)
  std::string target;               // the folder written, relative; "" when nothing may change
  std::size_t plans;                // pictures it must hold
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class PlanHostile : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanHostile, WritesOnlyItsPlansFolder) {
  const PlanCase& c = GetParam();
  const fs::path scratch = makeTempDir("ostrivane-plan-hostile");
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
    plans += !c.target.empty() && path.rfind(c.target + "/", 0) == 0 &&
             path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
  EXPECT_EQ(plans, c.plans) << r.err;
  for (const auto& [path, what] : after) {
    EXPECT_EQ(path.find(".plan-"), std::string::npos) << path << " left behind";
  }
  removeTree(scratch.string());
}

std::string manyRooms(int n) {
  std::string list;
  for (int i = 0; i < n; ++i) list += "room" + std::to_string(i) + "\n";
  return list;
}

const PlanCase kPlanCases[] = {
    {"TrailingSlash", "hall\n", {"-o", "plans/"}, 0, "", "plans", 1},
    {"InsideTheToursData", "hall\n", {"-o", "tour/data/plans"}, 2, "lies inside the tour's data/",
     "", 0},
    {"EmptyTarget", "hall\n", {"-o", ""}, 2, "an empty name is no folder", "", 0},
    {"OnlyTheRoomsTheMenuShows", manyRooms(12), {"-o", "plans"}, 0,
     "rooms 10 to 11 get no plan: the menu shows only the first 10", "plans", 10},
    {"ARoomNameTooLongForAFileName", std::string(300, 'n') + "\nhall\n", {"-o", "plans"}, 0, "",
     "plans", 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlanHostile, ::testing::ValuesIn(kPlanCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
