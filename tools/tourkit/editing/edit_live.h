// What `ostrivane-tour edit` hears and tells: the description watched on disk (inotify), the
// tour rebuilt on one worker after each change, and the events sent to /events' listeners.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace tourkit {

// Listeners at once on /events; one more is answered 503.
inline constexpr std::size_t kMostListeners = 16;
// How long a listener hears nothing before it is sent a comment, which keeps proxies and
// browsers from taking the connection for dead and shows the server that a client is gone.
inline constexpr std::chrono::seconds kKeepAlive{15};

// One listener's events not yet sent, each a JSON text.
struct Listener {
  std::deque<std::string> pending;
};

struct EventHub {
  std::mutex lock;
  std::condition_variable wake;
  std::vector<std::shared_ptr<Listener>> listeners;
  bool stopping = false;
};

// Everything edit shares between its requests and its two threads. The file mutex keeps one
// reader or writer of the description at a time (requests and the watcher alike); known is
// the version last read or written by the server, so its own writes are not taken for an
// editor's.
struct LiveEditing {
  std::string description;  // the description's path
  std::string tour;         // the folder the tour is built into (it gets data/)
  std::mutex file;
  std::string known;
  EventHub hub;
  // The worker's state, under buildLock: what /api/description reports as "build".
  std::mutex buildLock;
  std::condition_variable buildWake;
  bool buildWanted = false, buildStopping = false;
  nlohmann::json build = {{"state", "idle"}};
  std::thread watcher, builder;
  int stopFd = -1;  // an eventfd that ends the watcher
};

// Where edit builds a description's tour unless told: a folder beside it named after its stem
// (library.toml: library/).
std::string defaultTourFolder(const std::string& description);

// A new listener, which first hears a "state" event (the version and the build's state); null
// when kMostListeners are listening already.
std::shared_ptr<Listener> joinListeners(LiveEditing& live);
void leaveListeners(EventHub& hub, const std::shared_ptr<Listener>& listener);

// Sends {"event": name, ...data} to every listener.
void publishEvent(EventHub& hub, const std::string& name, nlohmann::json data = {});

// The next event for listener, waiting at most wait: true with it, true with "" when none came
// (time for a keep-alive), false once the hub stops.
bool nextEvent(EventHub& hub, Listener& listener, std::string& event,
               std::chrono::milliseconds wait);

// Starts watching the description and the builder, which builds the tour once now. False with
// error when the description's folder cannot be watched.
bool startLive(LiveEditing& live, std::string& error);

// Ends every listener's stream at once; then ends the watcher and the builder, waiting for a
// build under way to finish (so that it leaves no staging folder behind).
void stopListeners(LiveEditing& live);
void stopLive(LiveEditing& live);

// After the server wrote version into the description (the file mutex held): tells listeners
// it was saved and asks for a build.
void descriptionSaved(LiveEditing& live, const std::string& version);

// The build's state as /api/description reports it.
nlohmann::json buildState(LiveEditing& live);

}  // namespace tourkit
