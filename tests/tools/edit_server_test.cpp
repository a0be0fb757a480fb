// ostrivane-tour edit, run as a program and talked to over loopback with cpp-httplib's client:
// every kind of edit written into the file, all or none, stale versions, another writer, each
// of the server's refusals, what /events tells of changes and builds, and the photos' listing
// and thumbnails.
#include "tourkit/editing/edit_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <vips/vips8>

#include "support/test_support.h"
#include "tool_run.h"
#include "tourkit/building/photo.h"
#include "tourkit/editing/edit_api.h"
#include "tourkit/editing/edit_photos.h"

using nlohmann::json;

namespace {

const std::string kLibrary = R"(# Larkspur Library, the ground floor
title = "Larkspur Library"   # on the title picture

[[room]]
name = "Foyer"  # the way in
links = [[0, 1]]

  [[room.point]]
  photo = "photos/foyer-1.jpg"
  at = [0.0, 0.0]   # by the door

  [[room.point]]
  photo = "photos/foyer-2.jpg"
  at = [4, -1.5]
  heading = 90

[[room]]
name = "Cellar"

  [[room.point]]
  photo = "photos/cellar.jpg"
  at = [0, 0]
)";

// A folder holding library.toml and its photos, under a parent that holds a secret picture
// beside it (what a request must never reach).
struct Workspace {
  // Members are built in the order declared, so parent exists before folder and description are
  // made from it. The folder sits one level below parent, so parent/secret.jpg can be reached from
  // inside only by going up.
  TempDir parent{"ostrivane-edit"};
  std::string folder = parent + "/library";
  std::string description = folder + "/library.toml";
  // Each photo is 80 by 6, the size the listing tests expect for the three named photos and for a
  // link to one of them.
  Workspace() {
    writeFile(description, kLibrary);
    for (const char* photo : {"foyer-1", "foyer-2", "cellar"})
      writeSolidJpeg(folder + "/photos/" + photo + ".jpg", 80, 6, {90, 120, 150});
    writeSolidJpeg(parent + "/secret.jpg", 8, 8, {255, 0, 0});
  }
};

// The real ostrivane-tour edit, started on a free port; its address read from its standard
// output. Stopping it sends a signal (SIGTERM unless told) and returns its exit status.
struct EditProcess {
  // -1 means no child is running. The destructor stops the process only when this is positive, and
  // stop sets it back to -1.
  pid_t pid = -1;
  // Stays 0 when the first line carries no address, which SetUp turns into a failure.
  int port = 0;
  std::string key, firstLine;

  // Only standard output goes through the pipe; standard error stays the test's. The parent closes
  // its write end, so a child that dies before printing gives end of file at once instead of the
  // wait running out its 30 seconds.
  explicit EditProcess(const std::string& description) {
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    // In the child the pipe's write end becomes descriptor 1. If execv fails, _exit(127) ends the
    // copy without the exit handlers and buffer flushes inherited from the test process.
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      const char* argv[] = {OSTRIVANE_TOUR, "edit", description.c_str(), "--no-browser", nullptr};
      execv(OSTRIVANE_TOUR, const_cast<char**>(argv));
      _exit(127);
    }
    close(out[1]);
    // Only the first line is read; the read end is closed right after it.
    firstLine = readLine(out[0]);
    close(out[0]);
    std::smatch m;
    // Captures the port's digits and the lowercase hex key. With no match, port stays 0 and key
    // stays empty.
    if (std::regex_search(firstLine, m,
                          std::regex(R"(http://127\.0\.0\.1:(\d+)/\?key=([0-9a-f]+))"))) {
      port = std::stoi(m[1]);
      key = m[2];
    }
  }
  ~EditProcess() {
    if (pid > 0) stop();
  }

  // A line of standard output, waiting at most 30 seconds for it.
  static std::string readLine(int fd) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char c = 0;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      if (read(fd, &c, 1) != 1 || c == '\n') break;
      line += c;
    }
    return line;
  }

  // Waits up to 300 polls of 20 ms, about 6 seconds, for the child to end after the signal. A
  // child reaped inside the loop makes the second waitpid return -1 rather than 0, so it is not
  // killed. One that outlives the wait is killed and reaped, and raw becomes -1, so WIFEXITED is
  // false and -1 is returned, as for a child ended by a signal.
  int stop(int signal = SIGTERM) {
    kill(pid, signal);
    int raw = 0;
    for (int i = 0; i < 300 && waitpid(pid, &raw, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waitpid(pid, &raw, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &raw, 0);
      raw = -1;
    }
    pid = -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  // A client that sends the key as scripts do.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port);
    c.set_url_encode(false);
    c.set_read_timeout(30);
    c.set_default_headers({{"Authorization", "Bearer " + key}});
    return c;
  }
};

// Each test gets a fresh workspace and its own server process. work is declared before server, so
// it is built first and destroyed after it.
class EditServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<EditProcess>(work.description);
    ASSERT_GT(server->port, 0) << "no address on standard output: " << server->firstLine;
  }
  // stop sets pid to -1, so a server already stopped is not stopped again here.
  void TearDown() override {
    if (server->pid > 0) {
      EXPECT_EQ(server->stop(), 0) << "SIGTERM should end it cleanly";
    }
  }

  // A GET of /api/description sent with the key. A failed request is recorded and yields a null
  // json.
  json get() {
    httplib::Result r = server->client().Get("/api/description");
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    return r ? json::parse(r->body) : json();
  }
  // PATCHes edits against the current version; the status and the reply.
  std::pair<int, json> patch(const json& edits, const std::string& version = "") {
    const json body = {{"version", version.empty() ? get()["version"] : json(version)},
                       {"edits", edits}};
    httplib::Result r = server->client().Patch("/api/description", body.dump(), "application/json");
    if (!r) return {0, json()};
    return {r->status, json::parse(r->body, nullptr, false)};
  }

  Workspace work;
  std::unique_ptr<EditProcess> server;
};

// kLibrary with each `from` replaced by its `to`, in order.
std::string libraryWith(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::string text = kLibrary;
  for (const auto& [from, to] : changes) {
    const std::size_t at = text.find(from);
    // A from that is not found is reported, but the rest are still applied, so one bad row does
    // not hide the others.
    if (at == std::string::npos) ADD_FAILURE() << "not in the fixture: " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// The key belongs to one process: a second server on the same description prints a different one.
// SIGINT is checked here and SIGTERM in TearDown.
TEST_F(EditServer, PrintsOneLineWithItsAddress) {
  EXPECT_EQ(server->firstLine, "editing " + work.description + " at http://127.0.0.1:" +
                                   std::to_string(server->port) + "/?key=" + server->key);
  EXPECT_GE(server->key.size(), 32u);  // 128 bits or more
  EditProcess second(work.description);
  EXPECT_NE(second.key, server->key);
  EXPECT_EQ(second.stop(SIGINT), 0) << "Ctrl+C should end it cleanly";
}

// Each row pairs one edit with the text changes expected in the file, given as libraryWith input.
// For example, horizon on room 1's only point adds an indented horizon line just after that
// point's at line. north with no room goes after the title line and its comment.
TEST_F(EditServer, EachEditKindChangesOnlyWhatItSays) {
  struct Row {
    json edit;
    std::vector<std::pair<std::string, std::string>> changes;
  } rows[] = {
      {{{"op", "move"}, {"room", 0}, {"point", 1}, {"at", {2.5, -3}}},
       {{"at = [4, -1.5]", "at = [2.5, -3]"}}},
      {{{"op", "heading"}, {"room", 0}, {"point", 1}, {"heading", 135}},
       {{"heading = 90", "heading = 135"}}},
      {{{"op", "horizon"}, {"room", 1}, {"point", 0}, {"horizon", 0.45}},
       {{"at = [0, 0]\n", "at = [0, 0]\n  horizon = 0.45\n"}}},
      {{{"op", "turn"}, {"room", 0}, {"point", 1}, {"turn", 180}},
       {{"heading = 90\n", "heading = 90\n  turn = 180\n"}}},
      {{{"op", "north"}, {"north", 90}},
       {{"# on the title picture\n", "# on the title picture\nnorth = 90\n"}}},
      {{{"op", "north"}, {"room", 1}, {"north", 45}},
       {{"name = \"Cellar\"\n", "name = \"Cellar\"\nnorth = 45\n"}}},
      {{{"op", "title"}, {"title", "Larkspur"}}, {{"\"Larkspur Library\"", "\"Larkspur\""}}},
      {{{"op", "view"}, {"room", 1}, {"view", "sphere"}},
       {{"name = \"Cellar\"\n", "name = \"Cellar\"\nview = \"sphere\"\n"}}},
      {{{"op", "subtitle"}, {"subtitle", "Ground floor"}},
       {{"# on the title picture\n", "# on the title picture\nsubtitle = \"Ground floor\"\n"}}},
      {{{"op", "unlink"}, {"room", 0}, {"a", 0}, {"b", 1}}, {{"links = [[0, 1]]", "links = []"}}},
      {{{"op", "link"}, {"room", 1}, {"a", 0}, {"b", 0}}, {}},  // refused: a self-link
      {{{"op", "add-point"}, {"room", 1}, {"photo", "photos/cellar.jpg"}, {"at", {3, 0}}},
       {{"  at = [0, 0]\n",
         "  at = [0, 0]\n\n  [[room.point]]\n  id = \"cellar\"\n  photo = \"photos/cellar.jpg\"\n"
         "  at = [3, 0]\n"}}},
      {{{"op", "remove-point"}, {"room", 0}, {"point", 0}},
       {{"links = [[0, 1]]\n", "links = []\n"},
        {"  [[room.point]]\n  photo = \"photos/foyer-1.jpg\"\n  at = [0.0, 0.0]   # by the "
         "door\n\n",
         ""}}},
      {{{"op", "add-room"}, {"name", "Attic"}},
       {{"  at = [0, 0]\n", "  at = [0, 0]\n\n[[room]]\nname = \"Attic\"\n"}}},
      {{{"op", "rename-room"}, {"room", 1}, {"name", "Vault"}}, {{"\"Cellar\"", "\"Vault\""}}},
      {{{"op", "remove-room"}, {"room", 1}},
       {{"\n[[room]]\nname = \"Cellar\"\n\n  [[room.point]]\n  photo = \"photos/cellar.jpg\"\n"
         "  at = [0, 0]\n",
         ""}}},
      {{{"op", "move-room"}, {"room", 1}, {"to", 0}}, {}},  // checked below by reading back
  };
  // The file is reset for each row, so every row starts from kLibrary. The server sees that as
  // another writer, and patch reads the current version before sending.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edit.dump());
    writeFile(work.description, kLibrary);
    const auto [status, reply] = patch(json::array({row.edit}));
    const std::string text = readFile(work.description);
    // A link in room 1 from point 0 to itself must be refused with 400 and leave the bytes alone.
    if (row.edit["op"] == "link") {
      EXPECT_EQ(status, 400);
      EXPECT_EQ(text, kLibrary);
    } else if (row.edit["op"] == "move-room") {
      EXPECT_EQ(status, 200);
      EXPECT_EQ(reply["description"]["rooms"][0]["name"], "Cellar");
      EXPECT_EQ(reply["description"]["rooms"][1]["name"], "Foyer");
    } else {
      EXPECT_EQ(status, 200) << reply.dump();
      EXPECT_EQ(text, libraryWith(row.changes));
    }
    // Only an accepted edit has an undo. Sent back as its own edit list against the version now
    // current, it must restore kLibrary byte for byte, comments included.
    if (status == 200) {
      // The reply's version must be the one the server now gives for the file it wrote.
      EXPECT_EQ(reply["version"], get()["version"]);
      // Its undo, sent back as the page sends it, gives the bytes back.
      const auto [undone, back] = patch(reply["undo"]);
      EXPECT_EQ(undone, 200) << back.dump();
      EXPECT_EQ(readFile(work.description), kLibrary);
    }
  }
}

TEST_F(EditServer, GivesTheDescriptionWithBuildsFindings) {
  // foyer-2.jpg is made unreadable so that check has at least one finding to report.
  writeFile(work.folder + "/photos/foyer-2.jpg", "not a picture");
  const json state = get();
  const json& foyer = state["description"]["rooms"][0];
  EXPECT_EQ(state["description"]["title"], "Larkspur Library");
  // Numbers come back as JSON numbers: [4, -1.5] in the file is compared with [4.0, -1.5].
  EXPECT_EQ(foyer["links"], json::parse("[[0, 1]]"));
  EXPECT_EQ(foyer["points"][1]["at"], json::parse("[4.0, -1.5]"));
  EXPECT_EQ(foyer["points"][1]["heading"], 90.0);
  // headingGiven tells a heading written in the file from one the server supplies. Only the second
  // foyer point has one written.
  EXPECT_TRUE(foyer["points"][1]["headingGiven"]);
  EXPECT_FALSE(foyer["points"][0]["headingGiven"]);
  EXPECT_EQ(state["version"].get<std::string>().size(), 64u);  // SHA-256 in hex

  // The server's findings must equal what running check gives once shownFindings turns them, and
  // no path may carry the absolute folder.
  const ToolResult check = runTourTool({"check", work.description, "--format", "json"});
  // check's findings, their paths as the description names them.
  EXPECT_EQ(state["findings"], tourkit::shownFindings(check.out, work.description));
  for (const json& f : state["findings"])
    EXPECT_EQ(f["path"].get<std::string>().find(work.folder), std::string::npos) << f;
  EXPECT_FALSE(state["findings"].empty());
}

// Every row sends a valid move first and a bad edit second. The whole PATCH must be refused with
// 400 and the file left as it was, so the valid move is never written. The error names the bad
// edit by its place counted from 0, hence "edit 1".
TEST_F(EditServer, AppliesAPatchWholeOrNotAtAll) {
  const json good = {{"op", "move"}, {"room", 0}, {"point", 0}, {"at", {1, 1}}};
  const struct {
    json bad;
    const char* named;
  } rows[] = {
      {{{"op", "link"}, {"room", 0}, {"a", 0}, {"b", 9}}, "edit 1 (link)"},
      {{{"op", "heading"}, {"room", 0}, {"point", 0}}, "edit 1 (heading): 'heading' is missing"},
      {{{"op", "heading"}, {"room", 0}, {"point", 0}, {"heading", "east"}},
       "edit 1 (heading): 'heading' must be a number"},
      {{{"op", "move"}, {"room", 0}, {"point", 0}, {"at", {1, 1}}, {"value", 3}},
       "edit 1 (move): 'value' is not a field"},
      {{{"op", "paint"}}, "edit 1 (paint): no such op"},
      // 2^64 - 1 must not wrap to -1, which would name the description's own north
      {{{"op", "north"}, {"room", 18446744073709551615ull}, {"north", 1}},
       "edit 1 (north): 'room' must be an integer"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bad.dump());
    const auto [status, reply] = patch(json::array({good, row.bad}));
    EXPECT_EQ(status, 400);
    // The error is matched as a substring, so it may carry more detail around the named part.
    EXPECT_NE(reply["error"].get<std::string>().find(row.named), std::string::npos) << reply.dump();
    EXPECT_EQ(readFile(work.description), kLibrary);
  }
}

TEST_F(EditServer, RefusesAStaleVersionAndSeesAnotherWriter) {
  const std::string before = get()["version"];
  const std::string edited = libraryWith({{"\"Larkspur Library\"", "\"Larkspur Hall\""}});
  // Writing the file directly stands for another writer. The next GET must already report the new
  // version and title.
  writeFile(work.description, edited);  // another writer: an editor, git checkout
  const json after = get();
  EXPECT_NE(after["version"], before);
  EXPECT_EQ(after["description"]["title"], "Larkspur Hall");

  // A PATCH against the version read before that write is refused with 409. The reply carries the
  // version now current, and the other writer's bytes stay.
  const auto [status, reply] = patch(json::parse(R"([{"op": "title", "title": "X"}])"), before);
  EXPECT_EQ(status, 409);
  EXPECT_EQ(reply["version"], after["version"]);
  EXPECT_EQ(readFile(work.description), edited);
}

TEST_F(EditServer, KeepsTheFilesModeWhenItWrites) {
  // The mode is set to 0640 first; after an accepted edit the file must still have exactly that
  // mode.
  std::filesystem::permissions(work.description, std::filesystem::perms(0640));
  EXPECT_EQ(patch(json::parse(R"([{"op": "title", "title": "X"}])")).first, 200);
  EXPECT_EQ(std::filesystem::status(work.description).permissions(), std::filesystem::perms(0640));
}

TEST_F(EditServer, RefusesWhatItMustRefuse) {
  // The link placed in photos points two levels up, at parent/secret.jpg, outside the folder.
  std::filesystem::create_symlink("../../secret.jpg", work.folder + "/photos/out.jpg");
  const std::string port = std::to_string(server->port), key = server->key;
  // The cookie the address hands out, named for this port. Rows that use it test paths rather than
  // the key.
  const std::string cookie = "ostrivane-edit-" + port + "=" + key;
  // A version of 1 MiB of letters makes a body just over 1 MiB, which must be refused with 413.
  const std::string big = "{\"version\": \"" + std::string(std::size_t{1} << 20, 'a') + "\"}";
  const struct {
    const char* what;
    const char* method;
    std::string path;
    httplib::Headers headers;  // besides Host; no key unless given
    int status;
    // Rows that give neither field get an empty body and the type application/json.
    std::string body = "", type = "application/json";
  } rows[] = {
      {"a photo", "GET", "/photos/photos/cellar.jpg", {{"Cookie", cookie}}, 200},
      {"a foreign Host",
       "GET",
       "/api/description",
       {{"Host", "rebound.example:" + port}, {"Cookie", cookie}},
       403},
      {"localhost as Host",
       "GET",
       "/api/description",
       {{"Host", "localhost:" + port}, {"Cookie", cookie}},
       200},
      {"no key", "GET", "/api/description", {}, 403},
      {"the photos' listing with no key", "GET", "/api/photos", {}, 403},
      {"a thumbnail with no key", "GET", "/photos/photos/cellar.jpg?thumb=1", {}, 403},
      {"a wrong key", "GET", "/api/description", {{"Authorization", "Bearer " + key + "0"}}, 403},
      {"a wrong key in the address", "GET", "/?key=" + key.substr(1) + "0", {}, 403},
      {"a wrong cookie",
       "GET",
       "/api/description",
       {{"Cookie", "ostrivane-edit-" + port + "=" + key.substr(1) + "0"}},
       403},
      {"..", "GET", "/photos/../secret.jpg", {{"Cookie", cookie}}, 404},
      {"%2e%2e", "GET", "/photos/%2e%2e/secret.jpg", {{"Cookie", cookie}}, 404},
      {"%252e%252e", "GET", "/photos/%252e%252e/secret.jpg", {{"Cookie", cookie}}, 404},
      {"..%2f", "GET", "/photos/photos/..%2f..%2fsecret.jpg", {{"Cookie", cookie}}, 404},
      {"backslashes", "GET", "/photos/..\\secret.jpg", {{"Cookie", cookie}}, 404},
      {"%5c", "GET", "/photos/..%5csecret.jpg", {{"Cookie", cookie}}, 404},
      {"an absolute path", "GET", "/photos//etc/passwd", {{"Cookie", cookie}}, 404},
      {"a link out", "GET", "/photos/photos/out.jpg", {{"Cookie", cookie}}, 404},
      {"the parent folder", "GET", "/photos/..", {{"Cookie", cookie}}, 404},
      {"a folder", "GET", "/photos/photos", {{"Cookie", cookie}}, 404},
      {"the description", "GET", "/photos/library.toml", {{"Cookie", cookie}}, 404},
      {"a body over 1 MiB", "PATCH", "/api/description", {{"Cookie", cookie}}, 413, big},
      {"a write not JSON",
       "PATCH",
       "/api/description",
       {{"Cookie", cookie}},
       415,
       "version=1",
       "application/x-www-form-urlencoded"},
      {"another path", "GET", "/api/tour", {{"Cookie", cookie}}, 404},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    httplib::Client c("127.0.0.1", server->port);
    c.set_url_encode(false);
    httplib::Headers headers = row.headers;
    if (!headers.count("Host")) headers.emplace("Host", "127.0.0.1:" + port);
    httplib::Result r = std::string(row.method) == "GET"
                            ? c.Get(row.path, headers)
                            : c.Patch(row.path, headers, row.body, row.type.c_str());
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, row.status) << r->body;
    // No answer, refused or not, may carry a CORS header.
    for (const auto& [name, value] : r->headers)
      EXPECT_EQ(name.rfind("Access-Control-", 0), std::string::npos) << name;
    // The one photo row that succeeds must return the file's bytes unchanged.
    if (row.status == 200 && row.path.rfind("/photos/", 0) == 0) {
      EXPECT_EQ(r->body, readFile(work.folder + "/photos/cellar.jpg"));
    }
  }
  // None of the refused PATCHes, over the limit or not JSON, may have written anything.
  EXPECT_EQ(readFile(work.description), kLibrary);
}

// The body limit holds however a body is sent: counted as it arrives, a chunked body over it is
// refused as one with a length is, 413 with nothing written; one at the limit is taken.
TEST_F(EditServer, HoldsBodiesToTheLimitWithALengthOrInChunks) {
  // Rows probe the limit itself, one byte past it and half again past it, each sent once with a
  // Content-Length and once in chunks.
  const std::size_t limit = tourkit::kMaxRequestBytes;
  const struct {
    const char* what;
    std::size_t size;
    bool chunked;
    int status;
  } rows[] = {
      {"at the limit, with a length", limit, false, 200},
      {"at the limit, in chunks", limit, true, 200},
      {"a byte over, with a length", limit + 1, false, 413},
      {"a byte over, in chunks", limit + 1, true, 413},
      {"1.5 MiB with a length", limit * 3 / 2, false, 413},
      {"1.5 MiB in chunks", limit * 3 / 2, true, 413},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Reset for each row, because every accepted row writes its subtitle.
    writeFile(work.description, kLibrary);
    // A subtitle edit, padded with spaces after the JSON to the size asked for.
    std::string body = json{{"version", get()["version"]},
                            {"edits", {{{"op", "subtitle"}, {"subtitle", "Ground floor"}}}}}
                           .dump();
    // The JSON must be shorter than the size asked for. The spaces added after it keep the body
    // valid JSON.
    ASSERT_LT(body.size(), row.size);
    body.resize(row.size, ' ');
    httplib::Client c = server->client();
    // In chunks, the provider sends at most 64 KiB from offset on each call, with the last piece
    // cut to what remains, and calls done after the last byte. A failed write also ends the body
    // with done.
    httplib::Result r = row.chunked ? c.Patch(
                                          "/api/description", {},
                                          [&body](std::size_t offset, httplib::DataSink& sink) {
                                            const std::size_t n = std::min<std::size_t>(
                                                64 << 10, body.size() - offset);
                                            if (n == 0 || !sink.write(body.data() + offset, n)) {
                                              sink.done();
                                              return true;
                                            }
                                            if (offset + n == body.size()) sink.done();
                                            return true;
                                          },
                                          "application/json")
                                    : c.Patch("/api/description", body, "application/json");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, row.status) << r->body;
    // An accepted body must have written the subtitle; a refused one must leave kLibrary byte for
    // byte.
    if (row.status == 200)
      EXPECT_NE(readFile(work.description).find("Ground floor"), std::string::npos);
    else
      EXPECT_EQ(readFile(work.description), kLibrary);
  }
}

TEST_F(EditServer, TradesTheKeyInTheAddressForACookie) {
  // This client sends no key header, and cpp-httplib does not follow redirects unless asked, so
  // the 303 itself is what is checked.
  httplib::Client c("127.0.0.1", server->port);
  httplib::Result r = c.Get("/?key=" + server->key);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 303);
  EXPECT_EQ(r->get_header_value("Location"), "/");
  // The cookie's name carries the port. The cookie is HttpOnly, SameSite=Strict and scoped to
  // every path.
  EXPECT_EQ(r->get_header_value("Set-Cookie"), "ostrivane-edit-" + std::to_string(server->port) +
                                                   "=" + server->key +
                                                   "; HttpOnly; SameSite=Strict; Path=/");
}

// /events read as a page reads it: each `data:` line's JSON object kept in order, on a thread
// of its own, until stop (the client closes its end) or the server ends the stream.
struct EventStream {
  // A copy of the server's keyed client; calling stop on it is what ends a blocked read.
  httplib::Client client;
  // Guards events, status and ended, which the reader thread writes and await, count and at read.
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<json> events;
  // The HTTP status of /events: 0 until the answer's head arrives or the request ends.
  int status = 0;
  // Set once the GET returns, whether the server ended the stream, refused it, or stop closed it.
  bool ended = false;
  std::thread reader;

  explicit EventStream(const EditProcess& server) : client(server.client()) {
    // The reader keeps a buffer across calls because blocks can arrive split. For example, "data:
    // {...}\n\nda" yields one event and keeps "da" for the next call.
    reader = std::thread([this] {
      std::string buffer;
      httplib::Result r = client.Get(
          "/events",
          [this](const httplib::Response& res) {
            // The response handler runs on the answer's head, so status is known before any event
            // arrives.
            std::lock_guard<std::mutex> hold(lock);
            status = res.status;
            arrived.notify_all();
            return true;
          },
          [this, &buffer](const char* data, std::size_t size) {
            buffer.append(data, size);
            for (std::size_t end; (end = buffer.find("\n\n")) != std::string::npos;) {
              const std::string block = buffer.substr(0, end);
              buffer.erase(0, end + 2);
              if (block.rfind("data: ", 0) != 0) continue;  // a keep-alive comment
              std::lock_guard<std::mutex> hold(lock);
              // The six bytes of "data: " are dropped and the rest is parsed as one JSON object.
              events.push_back(json::parse(block.substr(6)));
              arrived.notify_all();
            }
            return true;
          });
      // If the handler never recorded the head, status takes the result's. ended is set and
      // waiters woken either way, so await stops waiting.
      std::lock_guard<std::mutex> hold(lock);
      if (r && status == 0) status = r->status;
      ended = true;
      arrived.notify_all();
    });
  }
  ~EventStream() { stop(); }
  void stop() {
    // Closing the client's connection makes the blocked GET return, and only then can the thread
    // be joined.
    client.stop();
    if (reader.joinable()) reader.join();
  }

  // The first event after the `from`th with this name whose fields include `with`, waiting
  // at most `seconds`; its index, or -1.
  int await(const std::string& name, const json& with = json::object(), std::size_t from = 0,
            double seconds = 20) {
    // The deadline is set once, so seconds bounds the whole search, not each event. Events are
    // checked from index from on, and each wait ends when event i exists or the stream has ended.
    // -1 comes back on timeout, or on an end with no further events. For example, await("built",
    // {}, told, 60) skips any build finished before the photos event at told.
    std::unique_lock<std::mutex> hold(lock);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    for (std::size_t i = from;; ++i) {
      if (!arrived.wait_until(hold, deadline, [&] { return i < events.size() || ended; }) ||
          i >= events.size())
        return -1;
      bool match = events[i]["event"] == name;
      // Each field of with must equal the event's field of the same name; an empty with matches on
      // the name alone.
      for (const auto& [field, value] : with.items()) match = match && events[i][field] == value;
      if (match) return static_cast<int>(i);
    }
  }
  // Taken before an action, this index lets a later await skip the events already seen.
  std::size_t count() {
    std::lock_guard<std::mutex> hold(lock);
    return events.size();
  }
  // Returns a copy taken under the lock. An index out of range, -1 included, makes events.at
  // throw.
  json at(int i) {
    std::lock_guard<std::mutex> hold(lock);
    return events.at(static_cast<std::size_t>(i));
  }
};

// The tour edit builds beside the description by default.
std::string tourOf(const Workspace& work) { return work.folder + "/library"; }

TEST_F(EditServer, HearsAFileWrittenByAnotherProgramWithinTwoSeconds) {
  EventStream stream(*server);
  // Waiting for the first state event makes sure the stream is open before the write, so the
  // change can only come after it.
  ASSERT_GE(stream.await("state"), 0);
  const std::string edited = libraryWith({{"\"Larkspur Library\"", "\"Larkspur Hall\""}});
  // The version is worked out here from the same text and must match the one the server sends.
  const std::string version = tourkit::descriptionVersion(edited);
  writeFile(work.description, edited);
  // Two seconds bound the wait from the write to a changed event carrying that version.
  EXPECT_GE(stream.await("changed", {{"version", version}}, 0, 2.0), 0);
  EXPECT_EQ(get()["version"], version);
}

// A photo the description names, replaced, and a photo added beside the room's: each is told
// and built, with no change to the description.
TEST_F(EditServer, WatchesThePhotosAndTheirFolders) {
  EventStream stream(*server);
  ASSERT_GE(stream.await("state"), 0);
  // The first build, at the start, over before the photos change.
  for (int i = 0; i < 600 && get()["build"]["state"] != "built"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // After up to 600 checks 100 ms apart, about a minute, the start-up build must be over, so its
  // events do not mix with the photos' ones.
  ASSERT_EQ(get()["build"]["state"], "built");
  // Events before this index belong to the start-up.
  std::size_t from = stream.count();
  // The new photo is written under another name and renamed into place, so the server sees one
  // replacement, not a partial file.
  writeSolidJpeg(work.folder + "/photos/foyer-2.jpg.tmp", 80, 6, {200, 20, 20});
  std::filesystem::rename(work.folder + "/photos/foyer-2.jpg.tmp",
                          work.folder + "/photos/foyer-2.jpg");
  // A photos event must come within 3 seconds, and a built event must follow it within 60.
  int told = stream.await("photos", json::object(), from, 3);
  ASSERT_GE(told, 0);
  EXPECT_GE(stream.await("built", json::object(), static_cast<std::size_t>(told), 60), 0);
  from = stream.count();
  // foyer-3.jpg is named nowhere in the description; adding it beside the others still gives a
  // photos event.
  writeSolidJpeg(work.folder + "/photos/foyer-3.jpg", 80, 6, {20, 200, 20});
  EXPECT_GE(stream.await("photos", json::object(), from, 3), 0);
  // Nothing the photos did may touch the description.
  EXPECT_EQ(readFile(work.description), kLibrary);
}

TEST_F(EditServer, ASavedChangeIsBuiltAndServed) {
  EventStream stream(*server);
  ASSERT_GE(stream.await("state"), 0);
  const auto [status, reply] =
      patch(json::parse(R"([{"op": "move", "room": 0, "point": 1, "at": [2.5, -3]}])"));
  ASSERT_EQ(status, 200);
  const json version = {{"version", reply["version"]}};
  // The server's own save gives a saved event carrying the new version.
  const int saved = stream.await("saved", version);
  ASSERT_GE(saved, 0);
  // This searches from event 0 for half a second: the server must not report its own write as a
  // change from outside.
  EXPECT_EQ(stream.await("changed", version, 0, 0.5), -1) << "its own write is no editor's";
  // Each search starts at the event found before it, so saved, building and built must come in
  // that order.
  const int building = stream.await("building", json::object(), saved);
  ASSERT_GE(building, 0);
  const int built = stream.await("built", version, building, 60);
  ASSERT_GE(built, 0);
  const json event = stream.at(built);
  EXPECT_TRUE(event["findings"].is_array());
  // The summary counts the description's two rooms.
  EXPECT_NE(event["summary"].get<std::string>().find("2 rooms"), std::string::npos) << event;

  // The moved point's 2.5 and -3 each stand on a line of their own in the foyer's info.rm.
  const std::string room = readFile(tourOf(work) + "/data/foyer/info.rm");
  EXPECT_NE(room.find("\n2.5\n-3\n"), std::string::npos) << room;
  // /tour/ serves that same file with the same bytes.
  httplib::Result served = server->client().Get("/tour/data/foyer/info.rm");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(served->body, room);
  // The build state records the version built, which is the saved one, and a time that is not
  // empty.
  const json state = get()["build"];
  EXPECT_EQ(state["state"], "built");
  EXPECT_EQ(state["version"], reply["version"]);
  EXPECT_FALSE(state["time"].get<std::string>().empty());
}

TEST_F(EditServer, TellsOfABuildThatFailsWithItsErrorLine) {
  EventStream stream(*server);
  ASSERT_GE(stream.await("state"), 0);
  // Removing the cellar photo after start-up leaves the description naming a photo that is gone.
  std::filesystem::remove(work.folder + "/photos/cellar.jpg");
  const auto [status, reply] = patch(json::parse(R"([{"op": "title", "title": "Larkspur"}])"));
  ASSERT_EQ(status, 200);
  // Only the failed event for this saved version counts, not one from the start-up build.
  const int failed = stream.await("failed", {{"version", reply["version"]}}, 0, 60);
  ASSERT_GE(failed, 0);
  const std::string lines = stream.at(failed)["lines"].dump();
  EXPECT_NE(lines.find("library.toml:21"), std::string::npos) << lines;
  EXPECT_NE(lines.find("cellar.jpg"), std::string::npos) << lines;
  EXPECT_EQ(get()["build"]["state"], "failed");
}

// The page and the preview's program: each with its type, nosniff and its policy (the page's
// allows no inline script and no framing by another page); nothing else of their folders.
TEST_F(EditServer, ServesThePageWithAStrictPolicy) {
  // Rows with no type are only checked for 404.
  const struct {
    const char* path;
    int status;
    const char* type;
  } rows[] = {
      {"/", 200, "text/html; charset=utf-8"},
      {"/edit.js", 200, "text/javascript; charset=utf-8"},
      {"/plan.js", 200, "text/javascript; charset=utf-8"},
      {"/edit.css", 200, "text/css; charset=utf-8"},
      {"/nothing.js", 404, nullptr},
      {"/index.html", 404, nullptr},  // the page is at / alone
      {"/..%2fedit.cpp", 404, nullptr},
      {"/tour/edit.js", 404, nullptr},
  };
  // For each file served, the type, nosniff and policy are checked. Finding "unsafe" anywhere
  // rules out CSP's unsafe-inline and unsafe-eval keywords.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    httplib::Result r = server->client().Get(row.path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, row.status);
    if (!row.type) continue;
    EXPECT_EQ(r->get_header_value("Content-Type"), row.type);
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
    const std::string policy = r->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("script-src 'self';"), std::string::npos) << policy;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
  }
  // Behind the same gate as the rest.
  httplib::Client bare("127.0.0.1", server->port);
  // A client with no key or cookie is refused, even for the script files.
  httplib::Result r = bare.Get("/edit.js");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  // The preview's program, where this build tree has one: framed by the editor alone.
  r = server->client().Get("/tour/index.html");
  ASSERT_TRUE(r);
  if (r->status == 200) {
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_NE(r->get_header_value("Content-Security-Policy").find("frame-ancestors 'self'"),
              std::string::npos);
  } else {
    EXPECT_EQ(r->status, 404);
  }
}

TEST_F(EditServer, ServesTheTourOnlyFromItsData) {
  EventStream stream(*server);
  // Waiting for a first built event makes sure the tour's data folder exists before the link is
  // put in it.
  ASSERT_GE(stream.await("built", json::object(), 0, 60), 0);
  // From library/data, the link goes up three levels and lands on parent/secret.jpg.
  std::filesystem::create_symlink("../../../secret.jpg", tourOf(work) + "/data/out.jpg");
  const struct {
    std::string path;
    int status;
  } rows[] = {
      {"/tour/data/rooms.inf", 200},
      {"/tour/data/../../library.toml", 404},
      {"/tour/data/%2e%2e/%2e%2e/library.toml", 404},
      {"/tour/data/foyer/..%2f..%2f..%2flibrary.toml", 404},
      {"/tour/data/out.jpg", 404},  // a link out
      {"/tour/data/foyer", 404},    // no listings
      {"/tour/data/", 404},
      {"/tour/library.toml", 404},
  };
  // Every path but rooms.inf must give 404: going up, encoded or not, a link out, folders, and
  // anything outside data.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    httplib::Result r = server->client().Get(row.path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, row.status) << r->body;
  }
}

TEST_F(EditServer, TakesSixteenListenersAndFreesTheSlotsOfThoseGone) {
  std::vector<std::unique_ptr<EventStream>> streams;
  // Sixteen streams are opened, and each must reach its state event before the next one is opened.
  for (std::size_t i = 0; i < 16; ++i) {
    streams.push_back(std::make_unique<EventStream>(*server));
    ASSERT_GE(streams.back()->await("state"), 0) << i;
  }
  // The seventeenth must be answered with 503.
  EventStream refused(*server);
  // Waiting for an event that never comes just holds until the answer ends the stream, at most 5
  // seconds, so its status is set by then.
  refused.await("none", json::object(), 0, 5);  // until the answer ends it
  EXPECT_EQ(refused.status, 503);
  // Destroying the streams closes their ends; the server only finds out when it next writes to
  // them.
  streams.clear();
  // A gone client is found on the next writes to it: a change gives every listener some.
  writeFile(work.description, libraryWith({{"\"Larkspur Library\"", "\"Larkspur\""}}));
  bool admitted = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Each try opens a fresh stream and waits 2 seconds for its state event, for at most 30 seconds
  // in all.
  while (!admitted && std::chrono::steady_clock::now() < deadline) {
    EventStream again(*server);
    admitted = again.await("state", json::object(), 0, 2) >= 0;
  }
  EXPECT_TRUE(admitted);
}

TEST(EditCommand, AMissingDescriptionIsAUsageErrorThatSuggestsInit) {
  const TempDir dir("ostrivane-edit");
  const std::string description = dir + "/house.toml";
  // A description that does not exist ends with status 2, nothing on standard output, and on
  // standard error the init command that would make one at that path.
  const ToolResult r = runTourTool({"edit", description, "--no-browser"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("ostrivane-tour init PHOTOS -o " + description), std::string::npos) << r.err;
}

}  // namespace

namespace {

// A photo of width by height made by libvips, with an EXIF orientation when one is given
// (6: turned a quarter, so it is seen height by width).
void writePhoto(const std::string& path, int width, int height, int orientation = 0) {
  std::string error;
  // ASSERT_TRUE in a void function returns from it, so a failed start writes no photo; the calling
  // test still fails.
  ASSERT_TRUE(tourkit::startPictures("edit_server_tests", error)) << error;
  // The photo's folders are made first, since callers use deep paths such as hall/deep/a/b/c.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // A black three-band image plus one value per band, cast to 8 bits, gives a picture of one
  // colour.
  vips::VImage image = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3));
  image = (image + std::vector<double>{40, 90, 160}).cast(VIPS_FORMAT_UCHAR);
  if (orientation) {
    // The metadata is set on a private copy, as libvips asks of an image that may be shared.
    image = image.copy();
    image.set(VIPS_META_ORIENTATION, orientation);
  }
  image.jpegsave(path.c_str());
}

// The size of a JPEG's pixels as stored (no orientation left to apply in a thumbnail).
std::pair<int, int> jpegSize(const std::string& bytes) {
  // Decoded with no options, so width and height are as stored and no orientation tag is applied.
  vips::VImage image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "");
  return {image.width(), image.height()};
}

json photosListed(const EditProcess& server) {
  httplib::Result r = server.client().Get("/api/photos");
  // The listing must be 200 with exactly application/json as its type; a failed request gives a
  // null json.
  EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
  EXPECT_TRUE(r && r->get_header_value("Content-Type") == "application/json");
  return r ? json::parse(r->body) : json();
}

}  // namespace

TEST_F(EditServer, ListsThePhotosBesideTheDescriptionAsInitFindsThem) {
  namespace fs = std::filesystem;
  writePhoto(work.folder + "/hall/b.jpg", 400, 200);
  writePhoto(work.folder + "/hall/c.jpg", 300, 100, 6);  // seen 100 by 300
  writeFile(work.folder + "/hall/broken.jpg", "not a picture");
  writePhoto(work.folder + "/hall/.hidden.jpg", 40, 20);
  writeFile(work.folder + "/hall/notes.txt", "not a photo");
  // far.jpg lies below the deepest folder the listing reads, so it is left out.
  writePhoto(work.folder + "/hall/deep/a/b/c/far.jpg", 40, 20);  // past the deepest folder
  // same.jpg links to a photo inside the folder and is listed with that photo's 80 by 6. out.jpg
  // points at parent/secret.jpg and linked at the parent folder, and neither is listed.
  fs::create_symlink("../photos/cellar.jpg", work.folder + "/hall/same.jpg");
  fs::create_symlink("../../secret.jpg", work.folder + "/hall/out.jpg");
  fs::create_symlink(work.parent + "", work.folder + "/linked");
  // A tour an earlier build wrote, and a plain folder without photos.
  writePhoto(work.folder + "/old-tour/data/title.jpg", 64, 32);
  // old-tour holds the marker a build leaves, so it is passed over; empty has no photos and is
  // left out too.
  writeFile(work.folder + "/old-tour/data/.ostrivane-tour-build", "ostrivane-tour build 2\n");
  fs::create_directories(work.folder + "/empty");

  // Folders and photos come sorted by name. broken.jpg has no size, and c.jpg, stored 300 by 100
  // with orientation 6, is listed as seen, 100 by 300. .hidden.jpg and notes.txt are absent.
  const json expected = json::parse(R"({"folders": [
    {"folder": "hall", "photos": [
      {"path": "hall/b.jpg", "width": 400, "height": 200},
      {"path": "hall/broken.jpg"},
      {"path": "hall/c.jpg", "width": 100, "height": 300},
      {"path": "hall/same.jpg", "width": 80, "height": 6}]},
    {"folder": "photos", "photos": [
      {"path": "photos/cellar.jpg", "width": 80, "height": 6},
      {"path": "photos/foyer-1.jpg", "width": 80, "height": 6},
      {"path": "photos/foyer-2.jpg", "width": 80, "height": 6}]}],
    "truncated": false, "mostPhotos": 1000})");
  json listed = photosListed(*server);
  // The reason a photo cannot be read is libvips' own; that there is one is what counts.
  ASSERT_TRUE(listed["folders"][0]["photos"][1].contains("error")) << listed.dump(1);
  EXPECT_FALSE(listed["folders"][0]["photos"][1]["error"].get<std::string>().empty());
  listed["folders"][0]["photos"][1].erase("error");
  // The tour the server builds beside the description is passed by as the old one is.
  EXPECT_EQ(listed, expected) << listed.dump(1);
}

TEST_F(EditServer, CutsTheListingAtItsBoundAndSaysSo) {
  // Writing 0000 and then copies numbered 1 to kMostListedPhotos gives one photo more than the
  // bound.
  writePhoto(work.folder + "/many/0000.jpg", 40, 20);
  for (int i = 1; i <= tourkit::kMostListedPhotos; ++i) {
    char name[16];
    // Names are four digits with leading zeros, so sorting by name is sorting by number.
    std::snprintf(name, sizeof name, "%04d.jpg", i);
    std::filesystem::copy_file(work.folder + "/many/0000.jpg", work.folder + "/many/" + name);
  }
  const json listed = photosListed(*server);
  EXPECT_TRUE(listed["truncated"].get<bool>());
  // many sorts before photos, so the bound is reached inside many and the photos folder is left
  // out entirely. With a bound of 1000, the 1001 files are cut to 0000 through 0999.
  ASSERT_EQ(listed["folders"].size(), 1u);
  EXPECT_EQ(listed["folders"][0]["photos"].size(), std::size_t(tourkit::kMostListedPhotos));
  EXPECT_EQ(listed["folders"][0]["photos"].back()["path"], "many/0999.jpg");
}

TEST_F(EditServer, AnswersThumbnailsAtMost320WideAndRefusesWhatPhotosRefuses) {
  writePhoto(work.folder + "/hall/wide.jpg", 1000, 500);
  writePhoto(work.folder + "/hall/turned.jpg", 1000, 500, 6);  // seen 500 by 1000
  writeFile(work.folder + "/hall/broken.jpg", "not a picture");
  writeFile(work.folder + "/hall/notes.txt", "not a photo");
  std::filesystem::create_symlink("../../secret.jpg", work.folder + "/hall/out.jpg");
  // width and height stay 0 for rows that expect no thumbnail. For example, 1000 by 500 scaled to
  // 320 wide is 320 by 160. The turned photo is seen 500 by 1000 and so becomes 320 by 640, stored
  // upright. The 80 by 6 cellar photo stays as it is.
  const struct {
    const char* what;
    std::string path;
    int status;
    int width = 0, height = 0;  // of a thumbnail answered
  } rows[] = {
      {"a wide photo", "/photos/hall/wide.jpg?thumb=1", 200, 320, 160},
      {"a photo turned by its EXIF", "/photos/hall/turned.jpg?thumb=1", 200, 320, 640},
      {"a photo narrower than 320, never enlarged", "/photos/photos/cellar.jpg?thumb=1", 200, 80,
       6},
      {"another parameter beside it", "/photos/hall/wide.jpg?v=7&thumb=1", 200, 320, 160},
      {"thumb=2", "/photos/hall/wide.jpg?thumb=2", 400},
      {"thumb with no value", "/photos/hall/wide.jpg?thumb=", 400},
      {"a photo that does not decode", "/photos/hall/broken.jpg?thumb=1", 422},
      {"no picture type", "/photos/hall/notes.txt?thumb=1", 404},
      {"the description", "/photos/library.toml?thumb=1", 404},
      {"a photo not there", "/photos/hall/none.jpg?thumb=1", 404},
      {"..", "/photos/../secret.jpg?thumb=1", 404},
      {"%2e%2e", "/photos/%2e%2e/secret.jpg?thumb=1", 404},
      {"a link out", "/photos/hall/out.jpg?thumb=1", 404},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    httplib::Result r = server->client().Get(row.path);
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, row.status) << r->body;
    // Only 200 answers are checked for type and stored size, through jpegSize, which applies no
    // orientation.
    if (row.status != 200) continue;
    EXPECT_EQ(r->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(jpegSize(r->body), std::make_pair(row.width, row.height));
  }
  // Parameters other than thumb leave the photo itself as it is.
  httplib::Result r = server->client().Get("/photos/hall/wide.jpg?v=7");
  ASSERT_TRUE(r && r->status == 200);
  EXPECT_EQ(r->body, readFile(work.folder + "/hall/wide.jpg"));
}

TEST_F(EditServer, MakesAThumbnailAgainWhenItsPhotoChanges) {
  const std::string photo = work.folder + "/hall/wide.jpg";
  writePhoto(photo, 1000, 500);
  httplib::Result r = server->client().Get("/photos/hall/wide.jpg?thumb=1");
  ASSERT_TRUE(r && r->status == 200);
  EXPECT_EQ(jpegSize(r->body), std::make_pair(320, 160));
  // The second request must give the same size, whether it comes from a cache or is made again.
  r = server->client().Get("/photos/hall/wide.jpg?thumb=1");  // from the cache, the same
  ASSERT_TRUE(r && r->status == 200);
  EXPECT_EQ(jpegSize(r->body), std::make_pair(320, 160));
  // The new photo, 600 by 600, is renamed over the old one; the next thumbnail must be 320 by 320,
  // not the earlier 320 by 160.
  writePhoto(photo + ".new", 600, 600);
  std::filesystem::rename(photo + ".new", photo);
  r = server->client().Get("/photos/hall/wide.jpg?thumb=1");
  ASSERT_TRUE(r && r->status == 200);
  EXPECT_EQ(jpegSize(r->body), std::make_pair(320, 320));
}

// What edit says when it is given no description: a missing path, a folder of photos, a folder
// holding a description, a built tour; and a broken description's errors on standard error,
// with file, line and column, as check gives them.
TEST(EditCommand, SaysWhatItTakesInsteadOfWhatItWasGiven) {
  Workspace work;
  // A built tour is made in built, for the row that gives edit a built tour.
  ASSERT_EQ(runTourTool({"build", work.description, "-o", work.folder + "/built"}).status, 0);
  const struct {
    std::string given, says;
  } rows[] = {
      {work.folder + "/nothing.toml", "no such file; edit takes a description (.toml)"},
      {work.folder + "/photos",
       "is a folder, not a description (.toml); make one from its "
       "photos with ostrivane-tour init " +
           work.folder + "/photos -o " + work.folder + "/photos/tour.toml"},
      {work.folder, "is a folder; edit takes a description (.toml), such as ostrivane-tour edit " +
                        work.description},
      {work.folder + "/built",
       "is a built tour; edit takes the description (.toml) it was built from"},
  };
  // Every row must end with status 2, nothing on standard output, and its message on standard
  // error.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.given);
    const ToolResult r = runTourTool({"edit", row.given, "--no-browser"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
  }
  writeFile(work.description, "title = \"T\"\n[[room]]\nname = 3\n");
  // On a port already taken edit cannot listen: it says the description's errors first, then
  // stops.
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const ToolResult broken = runTourTool({"edit", work.description, "--no-browser", "--port",
                                         std::to_string(ntohs(address.sin_port))});
  close(taken);
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find(work.description + ":3:8: error: "), std::string::npos) << broken.err;
}
