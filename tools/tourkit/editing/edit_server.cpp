// The local server of `ostrivane-tour edit`: every request passes the same gate (its Host, its
// key, the kind of body it writes) before a handler sees it, and a photo or a page's file is
// served only once its path, links followed, is known to lie inside its folder.
#include "tourkit/editing/edit_server.h"

#include <httplib.h>
#include <sys/random.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "tour/data_layout.h"
#include "tourkit/base/folders.h"
#include "tourkit/editing/edit_api.h"
#include "tourkit/editing/edit_live.h"
#include "tourkit/editing/edit_photos.h"
#include "tourkit/publishing/site.h"
#include "tourkit/publishing/web_app.h"

namespace tourkit {

namespace fs = std::filesystem;

std::string newServerKey() {
  unsigned char bytes[32];
  for (std::size_t got = 0; got < sizeof bytes;) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno != EINTR) return "";
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) key += {kHex[b >> 4], kHex[b & 15]};
  return key;
}

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The photo types a page shows, with their media types; no other file is served, so that
// nothing the folder holds (a page, a script) can run as this server's own.
struct PictureType {
  const char* extension;
  const char* mediaType;
};
const PictureType kPictureTypes[] = {
    {".jpg", "image/jpeg"},  {".jpeg", "image/jpeg"}, {".png", "image/png"},
    {".webp", "image/webp"}, {".tif", "image/tiff"},  {".tiff", "image/tiff"},
};

}  // namespace

const char* pictureMediaType(const fs::path& file) {
  const std::string extension = lower(file.extension().string());
  for (const PictureType& type : kPictureTypes)
    if (extension == type.extension) return type.mediaType;
  return nullptr;
}

namespace {
// The files of the editor's page and of the web edition, by their extension.
const PictureType kPageTypes[] = {
    {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},   {".svg", "image/svg+xml"},
    {".wasm", "application/wasm"},
};
}  // namespace

const char* pageMediaType(const fs::path& file) {
  const std::string extension = lower(file.extension().string());
  for (const PictureType& type : kPageTypes)
    if (extension == type.extension) return type.mediaType;
  return nullptr;
}

bool hostIsOurs(const std::string& host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || lower(host) == "localhost" + suffix;
}

bool keyMatches(const std::string& given, const std::string& key) {
  if (key.empty()) return false;
  unsigned char differ = given.size() != key.size();
  for (std::size_t i = 0; i < given.size(); ++i)
    differ |= static_cast<unsigned char>(given[i] ^ key[i % key.size()]);
  return differ == 0;
}

fs::path containedFile(const fs::path& folder, const std::string& path) {
  const std::string plain = lower(path);
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
      path.find('\0') != std::string::npos || plain.find("%2e") != std::string::npos ||
      plain.find("%2f") != std::string::npos || plain.find("%5c") != std::string::npos)
    return {};
  std::istringstream parts(path);
  for (std::string part; std::getline(parts, part, '/');)
    if (part == "..") return {};
  std::error_code ec;
  const fs::path file = fs::canonical(folder / path, ec);
  if (ec || !liesInside(file, folder) || !fs::is_regular_file(file, ec)) return {};
  return file;
}

fs::path photoFile(const fs::path& folder, const std::string& path) {
  fs::path file = containedFile(folder, path);
  return pictureMediaType(file) ? file : fs::path();
}

namespace {

using httplib::Request;
using httplib::Response;
using Verdict = httplib::Server::HandlerResponse;

std::string cookieName(int port) { return "ostrivane-edit-" + std::to_string(port); }

// The key a request carries: its bearer header, else its cookie; "" for none.
std::string requestKey(const Request& req, int port) {
  const std::string authorization = req.get_header_value("Authorization");
  const std::string bearer = "Bearer ";
  if (authorization.compare(0, bearer.size(), bearer) == 0)
    return authorization.substr(bearer.size());
  const std::string name = cookieName(port) + "=";
  std::istringstream cookies(req.get_header_value("Cookie"));
  for (std::string cookie; std::getline(cookies, cookie, ';');) {
    const std::size_t start = cookie.find_first_not_of(' ');
    if (start != std::string::npos && cookie.compare(start, name.size(), name) == 0)
      return cookie.substr(start + name.size());
  }
  return "";
}

Verdict refuse(Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content("ostrivane-tour edit: " + why + "\n", "text/plain; charset=utf-8");
  return Verdict::Handled;
}

// The gate every request passes first. A first visit to /?key=KEY trades the key for a cookie
// and sends the browser on to /, so that the key leaves the address bar and its history.
Verdict admit(const Request& req, Response& res, const std::string& key, int port) {
  if (!hostIsOurs(req.get_header_value("Host"), port))
    return refuse(res, 403, "this server answers only to 127.0.0.1 and localhost");
  if (req.path == "/" && req.has_param("key")) {
    if (!keyMatches(req.get_param_value("key"), key)) return refuse(res, 403, "wrong key");
    res.set_header("Set-Cookie",
                   cookieName(port) + "=" + key + "; HttpOnly; SameSite=Strict; Path=/");
    res.set_redirect("/", 303);
    return Verdict::Handled;
  }
  if (!keyMatches(requestKey(req, port), key))
    return refuse(res, 403, "the key is missing or wrong: open the address edit printed");
  if (req.method != "GET" && req.method != "HEAD") {
    const std::string type = req.get_header_value("Content-Type");
    if (lower(type.substr(0, type.find(';'))) != "application/json")
      return refuse(res, 415, "changes are taken as application/json only");
  }
  return Verdict::Unhandled;
}

void sendJson(Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                  "application/json");
}

// A photo's thumbnail (?thumb=1): a JPEG at most kThumbnailWidth wide; a photo that does not
// decode is answered 422 with libvips' reason.
void serveThumbnail(ThumbnailCache& thumbnails, const fs::path& file, Response& res) {
  std::string jpeg, error;
  if (!thumbnailOf(thumbnails, file, jpeg, error)) {
    refuse(res, 422, "cannot read this photo: " + error);
    return;
  }
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(jpeg, "image/jpeg");
}

// /photos/PATH, or its thumbnail with thumb=1; any other query parameter is passed by.
void servePhoto(const fs::path& folder, ThumbnailCache& thumbnails, const Request& req,
                Response& res) {
  const bool thumb = req.has_param("thumb");
  if (thumb && req.get_param_value("thumb") != "1") {
    refuse(res, 400, "thumb takes 1 alone");
    return;
  }
  const fs::path file = photoFile(folder, req.matches[1].str());
  if (thumb && !file.empty()) {
    serveThumbnail(thumbnails, file, res);
    return;
  }
  std::ifstream in(file, std::ios::binary);
  if (file.empty() || !in) {
    refuse(res, 404, "no such photo");
    return;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(bytes.str(), pictureMediaType(file));
}

// A built tour's file at /tour/data/PATH, under the photos' rules inside the tour's data/, as
// plain text unless a picture, so that nothing in it runs as this server's page.
void serveTourFile(const std::string& tour, const std::string& path, Response& res) {
  const std::string data = std::string(kDataFolder) + "/";
  std::error_code ec;
  const fs::path folder = fs::canonical(fs::path(tour) / kDataFolder, ec);
  const fs::path file = ec || path.compare(0, data.size(), data) != 0
                            ? fs::path()
                            : containedFile(folder, path.substr(data.size()));
  std::ifstream in(file, std::ios::binary);
  if (file.empty() || !in) {
    refuse(res, 404, "no such file in the tour");
    return;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const char* picture = pictureMediaType(file);
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cache-Control", "no-store");
  res.set_content(bytes.str(), picture ? picture : "text/plain; charset=utf-8");
}

// The editor's page runs nothing but its own files: no inline script or style, nothing from
// elsewhere, and no page may frame it. The preview's frame is this server's /tour/.
const char kEditorPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob: data:; "
    "connect-src 'self'; frame-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";
// The web edition's page starts its program from an inline script and styles itself inline,
// as every published site does; it too reaches nothing but this server, and only the editor
// may frame it.
const char kPreviewPolicy[] =
    "default-src 'none'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' blob: data:; connect-src 'self' data:; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'self'";

// A file of the editor's page or of the web edition, by name inside folder, under the photos'
// rules; 404 when there is no such folder or file, or it is of a kind a page is not made of.
// edit, if given, makes the file's text what is sent.
void servePageFile(const std::string& folder, const std::string& name, const char* policy,
                   Response& res, const char* caching = "no-store",
                   const std::function<std::string(const std::string&)>& edit = nullptr) {
  std::error_code ec;
  const fs::path root = folder.empty() ? fs::path() : fs::canonical(folder, ec);
  const fs::path file = root.empty() || ec ? fs::path() : containedFile(root, name);
  const char* type = file.empty() ? nullptr : pageMediaType(file);
  std::ifstream in(file, std::ios::binary);
  if (!type || !in) {
    refuse(res, 404, folder.empty() ? "this editor was started without that page" : "no such file");
    return;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Content-Security-Policy", policy);
  res.set_header("Cache-Control", caching);
  res.set_content(edit ? edit(bytes.str()) : bytes.str(), type);
}

// /events: Server-Sent Events, each a JSON object in its data line, until the client goes
// (found on the next write, an event or a keep-alive) or the server stops.
void serveEvents(LiveEditing& live, Response& res) {
  std::shared_ptr<Listener> listener = joinListeners(live);
  if (!listener) {
    refuse(res, 503, "too many listeners; close another page of this editor");
    return;
  }
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream",
      [&live, listener](std::size_t, httplib::DataSink& sink) {
        std::string event;
        if (!nextEvent(live.hub, *listener, event, kKeepAlive)) {
          sink.done();
          return true;
        }
        const std::string text = event.empty() ? ": keep-alive\n\n" : "data: " + event + "\n\n";
        return sink.write(text.data(), text.size());
      },
      [&live, listener](bool) { leaveListeners(live.hub, listener); });
}

// The page and the preview's program: the routes before the API's and the tour's data. The
// preview's page names the built tour's sphere rooms, as a published site's does.
void addPageRoutes(httplib::Server& server, const EditServerSettings& settings, LiveEditing& live) {
  const auto withSpheres = [&live](const std::string& page) {
    return withSphereRooms(page, sphereRooms(live.tour));
  };
  server.Get("/", [&settings](const Request&, Response& res) {
    servePageFile(settings.page, "index.html", kEditorPolicy, res);
  });
  server.Get(R"(/([a-z0-9-]+\.(?:js|css|svg)))", [&settings](const Request& req, Response& res) {
    servePageFile(settings.page, req.matches[1].str(), kEditorPolicy, res);
  });
  server.Get("/tour/", [&settings, withSpheres](const Request&, Response& res) {
    servePageFile(settings.webProgram, "index.html", kPreviewPolicy, res, "no-store", withSpheres);
  });
  server.Get(
      R"(/tour/(index\.html|ostrivane\.js|ostrivane\.wasm))",
      [&settings, withSpheres](const Request& req, Response& res) {
        // The program stays as it is while edit runs: kept, the browser starts the
        // preview after each build without fetching and compiling it again.
        const std::string name = req.matches[1].str();
        if (name == "index.html")
          servePageFile(settings.webProgram, name, kPreviewPolicy, res, "no-store", withSpheres);
        else
          servePageFile(settings.webProgram, name, kPreviewPolicy, res, "private, max-age=3600");
      });
}

void addRoutes(httplib::Server& server, LiveEditing& live, const fs::path& folder,
               ThumbnailCache& thumbnails) {
  server.Get("/api/description", [&live](const Request&, Response& res) {
    nlohmann::json state;
    std::string error;
    bool read = false;
    {
      std::lock_guard<std::mutex> lock(live.file);
      read = descriptionState(live.description, state, error);
    }
    state["build"] = buildState(live);
    if (read)
      sendJson(res, 200, state);
    else
      sendJson(res, 500, {{"error", error}});
  });
  // The body is read here, counted as it arrives, so that one sent in chunks is held to the
  // limit as one with a length is: reading stops at the first byte past it.
  server.Patch("/api/description", [&live](const Request&, Response& res,
                                           const httplib::ContentReader& read) {
    std::string body;
    bool tooLarge = false;
    const bool whole = read([&](const char* data, std::size_t size) {
      if (size > kMaxRequestBytes - body.size()) {
        tooLarge = true;
        return false;
      }
      body.append(data, size);
      return true;
    });
    if (!whole) {
      res.set_header("Connection", "close");
      refuse(res, tooLarge || res.status == 413 ? 413 : 400,
             tooLarge || res.status == 413
                 ? "the body is larger than " + std::to_string(kMaxRequestBytes >> 20) + " MiB"
                 : "the body could not be read");
      return;
    }
    std::lock_guard<std::mutex> lock(live.file);
    const ApiReply reply = patchDescription(live.description, body);
    if (reply.status == 200) descriptionSaved(live, reply.body["version"]);
    sendJson(res, reply.status, reply.body);
  });
  server.Get("/api/photos",
             [&folder](const Request&, Response& res) { sendJson(res, 200, listPhotos(folder)); });
  server.Get(R"(/photos/(.+))", [&folder, &thumbnails](const Request& req, Response& res) {
    servePhoto(folder, thumbnails, req, res);
  });
  server.Get(R"(/tour/(.+))", [&live](const Request& req, Response& res) {
    serveTourFile(live.tour, req.matches[1].str(), res);
  });
  server.Get("/events", [&live](const Request&, Response& res) { serveEvents(live, res); });
}

// Binds to 127.0.0.1 at port (0: a free one); the port taken, or -1.
int bindLoopback(httplib::Server& server, int port) {
  if (port == 0) return server.bind_to_any_port("127.0.0.1");
  return server.bind_to_port("127.0.0.1", port) ? port : -1;
}

}  // namespace

bool runEditServer(const EditServerSettings& settings,
                   const std::function<void(int port)>& listening,
                   const std::function<void()>& waitForStop, std::string& error) {
  std::error_code ec;
  const fs::path folder = fs::canonical(fs::absolute(settings.description).parent_path(), ec);
  if (ec || settings.key.empty()) {
    error = ec ? settings.description + ": " + ec.message() : "no key to serve with";
    return false;
  }
  // Shared with the thread that stops it, which may outlive this call when listening fails.
  auto server = std::make_shared<httplib::Server>();
  auto live = std::make_shared<LiveEditing>();
  live->description = settings.description;
  live->tour = settings.tour.empty() ? defaultTourFolder(settings.description) : settings.tour;
  server->set_payload_max_length(kMaxRequestBytes);
  // Each listener holds a thread for as long as it listens; the rest answer requests.
  server->new_task_queue = [] { return new httplib::ThreadPool(kMostListeners + 8); };
  int port = settings.port;
  server->set_pre_routing_handler([&settings, &port](const Request& req, Response& res) {
    return admit(req, res, settings.key, port);
  });
  ThumbnailCache thumbnails;
  addPageRoutes(*server, settings, *live);
  addRoutes(*server, *live, folder, thumbnails);
  port = bindLoopback(*server, port);
  if (port <= 0) {
    error = "cannot listen on 127.0.0.1" +
            (settings.port ? ":" + std::to_string(settings.port) : std::string());
    return false;
  }
  if (!startLive(*live, error)) return false;
  listening(port);
  // stop() does nothing before the server runs, so it is asked again until listening ends.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread stopper([server, live, ended, waitForStop] {
    waitForStop();
    stopListeners(*live);
    while (!*ended) {
      server->stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const bool served = server->listen_after_bind();
  *ended = true;
  stopLive(*live);
  if (served) {
    stopper.join();
  } else {
    stopper.detach();  // still waiting for a stop that no longer matters
    error = "the server stopped on its own";
  }
  return served;
}

}  // namespace tourkit
