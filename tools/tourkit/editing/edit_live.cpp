// Edit's live side: an inotify watch on the description's folder (editors replace a file by
// renaming another onto it, so the folder is watched for the file's name), one build worker
// that runs build's own code, and the listeners' queues that /events drains.
#include "tourkit/editing/edit_live.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include "tourkit/building/tourbuild.h"
#include "tourkit/checking/checks.h"
#include "tourkit/checking/tour_reader.h"
#include "tourkit/description/description.h"
#include "tourkit/editing/edit_api.h"

namespace tourkit {

namespace fs = std::filesystem;
using nlohmann::json;

std::string defaultTourFolder(const std::string& description) {
  const fs::path path(description);
  return (path.parent_path() / path.stem()).string();
}

void publishEvent(EventHub& hub, const std::string& name, json data) {
  if (!data.is_object()) data = json::object();
  data["event"] = name;
  const std::string text = data.dump(-1, ' ', false, json::error_handler_t::replace);
  std::lock_guard<std::mutex> hold(hub.lock);
  for (const auto& listener : hub.listeners) listener->pending.push_back(text);
  hub.wake.notify_all();
}

json buildState(LiveEditing& live) {
  std::lock_guard<std::mutex> hold(live.buildLock);
  return live.build;
}

std::shared_ptr<Listener> joinListeners(LiveEditing& live) {
  json state = {{"event", "state"}, {"build", buildState(live)}};
  {
    std::lock_guard<std::mutex> hold(live.file);
    state["version"] = live.known;
  }
  std::lock_guard<std::mutex> hold(live.hub.lock);
  if (live.hub.listeners.size() >= kMostListeners || live.hub.stopping) return nullptr;
  auto listener = std::make_shared<Listener>();
  listener->pending.push_back(state.dump(-1, ' ', false, json::error_handler_t::replace));
  live.hub.listeners.push_back(listener);
  return listener;
}

void leaveListeners(EventHub& hub, const std::shared_ptr<Listener>& listener) {
  std::lock_guard<std::mutex> hold(hub.lock);
  hub.listeners.erase(std::remove(hub.listeners.begin(), hub.listeners.end(), listener),
                      hub.listeners.end());
}

bool nextEvent(EventHub& hub, Listener& listener, std::string& event,
               std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> hold(hub.lock);
  hub.wake.wait_for(hold, wait, [&] { return hub.stopping || !listener.pending.empty(); });
  if (hub.stopping) return false;
  event.clear();
  if (!listener.pending.empty()) {
    event = std::move(listener.pending.front());
    listener.pending.pop_front();
  }
  return true;
}

namespace {

void wantBuild(LiveEditing& live) {
  std::lock_guard<std::mutex> hold(live.buildLock);
  live.buildWanted = true;
  live.buildWake.notify_all();
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// check's findings on the tour just built, as `check --format json` gives them.
json builtFindings(const std::string& tour, const std::string& description) {
  TourRead read;
  std::string error;
  if (!readTour(tour, ReadOptions{}, read, error)) return json::array();
  return shownFindings(findingsJson(checkTour(read)), description);
}

// One build of the description as it is now, with its lines kept: the state it ends in.
json buildOnce(LiveEditing& live) {
  std::vector<std::string> lines;
  std::string summary, bytes, error;
  std::mutex linesLock;  // the build's workers may say something at once
  BuildSettings settings;
  settings.description = live.description;
  settings.tour = live.tour;
  settings.message = [&](const std::string& line) {
    std::lock_guard<std::mutex> hold(linesLock);
    lines.push_back(line);
  };
  settings.summary = [&](const std::string& line) { summary = line; };
  const std::string version =
      readDescriptionBytes(live.description, bytes, error) ? descriptionVersion(bytes) : "";
  const auto start = std::chrono::steady_clock::now();
  const bool ok = runBuild(settings) == 0;
  // How long the build took, in milliseconds: the page shows it beside "Built".
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
  if (!ok) return {{"state", "failed"}, {"version", version}, {"lines", lines}, {"ms", ms}};
  return {{"state", "built"},
          {"version", version},
          {"time", utcNow()},
          {"summary", summary},
          {"lines", lines},
          {"ms", ms},
          {"findings", builtFindings(live.tour, live.description)}};
}

// The worker: a change during a build asks for one more, however many changes come.
void buildLoop(LiveEditing& live) {
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(live.buildLock);
      live.buildWake.wait(hold, [&] { return live.buildWanted || live.buildStopping; });
      if (live.buildStopping) return;
      live.buildWanted = false;
      live.build = {{"state", "building"}};
    }
    publishEvent(live.hub, "building");
    json state = buildOnce(live);
    {
      std::lock_guard<std::mutex> hold(live.buildLock);
      live.build = state;
    }
    const std::string name = state["state"];
    state.erase("state");
    publishEvent(live.hub, name, state);
  }
}

// Reads the description again after the watch saw its name change: a version that the server
// did not write itself is an editor's (or git's), told as "changed" and built.
void descriptionTouched(LiveEditing& live) {
  std::string bytes, error;
  std::string version;
  {
    std::lock_guard<std::mutex> hold(live.file);
    if (!readDescriptionBytes(live.description, bytes, error)) return;  // between writes
    version = descriptionVersion(bytes);
    if (version == live.known) return;
    live.known = version;
  }
  publishEvent(live.hub, "changed", {{"version", version}});
  wantBuild(live);
}

bool pictureName(const std::string& name) {
  std::string extension = fs::path(name).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* known : {".jpg", ".jpeg", ".png", ".webp", ".tif", ".tiff"})
    if (extension == known) return true;
  return false;
}

// The folders that hold the photos the description names (each room's folders among them),
// for the version of it last read: a photo replaced or added there rebuilds the tour.
std::set<std::string> photoFolders(const std::string& description) {
  TourDescriptionFile read;
  std::vector<Finding> errors;
  readTourDescription(description, read, errors);
  std::set<std::string> folders;
  std::error_code ec;
  for (const RoomDescriptionEntry& room : read.rooms)
    for (const PointDescription& point : room.points) {
      const fs::path folder = fs::absolute(point.photoPath, ec).parent_path().lexically_normal();
      if (!ec && fs::is_directory(folder, ec)) folders.insert(folder.string());
    }
  return folders;
}

// Waits for inotify's events on the description's folder and its photos' folders; an event
// for the description's name, or for a picture, is acted on once the folders have been quiet
// for a moment, as an editor's save is a few steps.
void watchLoop(LiveEditing& live, int watch, int top, const std::string& name) {
  constexpr int kQuietMs = 100, kLookMs = 500;
  alignas(inotify_event) char buffer[4096];
  bool touched = false, photos = false;
  std::string watchedFor;  // the version whose photos' folders are watched
  const uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;
  for (;;) {
    std::string known;
    {
      std::lock_guard<std::mutex> hold(live.file);
      known = live.known;
    }
    if (known != watchedFor) {
      watchedFor = known;
      for (const std::string& folder : photoFolders(live.description))
        ::inotify_add_watch(watch, folder.c_str(), mask);  // once each: the same watch again
    }
    pollfd fds[2] = {{watch, POLLIN, 0}, {live.stopFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, touched || photos ? kQuietMs : kLookMs);
    if (ready < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    if (ready == 0) {
      if (touched) descriptionTouched(live);
      if (photos) {
        publishEvent(live.hub, "photos");
        wantBuild(live);
      }
      touched = photos = false;
      continue;
    }
    if (!(fds[0].revents & POLLIN)) continue;
    const ssize_t got = ::read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len && event->wd == top && name == event->name)
        touched = true;
      else if (event->len && pictureName(event->name))
        photos = true;
      if (event->mask & IN_Q_OVERFLOW) touched = photos = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

}  // namespace

bool startLive(LiveEditing& live, std::string& error) {
  const fs::path path = fs::absolute(live.description);
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  live.stopFd = ::eventfd(0, EFD_CLOEXEC);
  const uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;
  const int top = watch < 0 ? -1 : ::inotify_add_watch(watch, path.parent_path().c_str(), mask);
  if (watch < 0 || live.stopFd < 0 || top < 0) {
    error = path.parent_path().string() + ": cannot watch the folder: " + std::strerror(errno);
    if (watch >= 0) ::close(watch);
    return false;
  }
  std::string bytes;
  if (readDescriptionBytes(live.description, bytes, error)) live.known = descriptionVersion(bytes);
  live.watcher = std::thread([&live, watch, top, name = path.filename().string()] {
    watchLoop(live, watch, top, name);
    ::close(watch);
  });
  live.builder = std::thread([&live] { buildLoop(live); });
  wantBuild(live);
  return true;
}

void stopListeners(LiveEditing& live) {
  std::lock_guard<std::mutex> hold(live.hub.lock);
  live.hub.stopping = true;
  live.hub.wake.notify_all();
}

void stopLive(LiveEditing& live) {
  stopListeners(live);
  if (live.stopFd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t wrote = ::write(live.stopFd, &one, sizeof one);
  }
  {
    std::lock_guard<std::mutex> hold(live.buildLock);
    live.buildStopping = true;
    live.buildWake.notify_all();
  }
  if (live.watcher.joinable()) live.watcher.join();
  if (live.builder.joinable()) live.builder.join();
  if (live.stopFd >= 0) ::close(live.stopFd);
  live.stopFd = -1;
}

void descriptionSaved(LiveEditing& live, const std::string& version) {
  live.known = version;
  publishEvent(live.hub, "saved", {{"version", version}});
  wantBuild(live);
}

}  // namespace tourkit
