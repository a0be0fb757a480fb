// The local server of `ostrivane-tour edit` (cpp-httplib): on 127.0.0.1 alone, behind a random
// key, serving the editor's page, the description's JSON API, the photos beside it and the
// built tour with the web edition for its preview, and nothing else.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace tourkit {

// The largest request body taken (a PATCH's edits); a larger one is answered 413.
inline constexpr std::size_t kMaxRequestBytes = std::size_t{1} << 20;

// A new key: 256 random bits from the system, in hex; "" when the system gives none.
std::string newServerKey();

// Whether a request's Host header names this server itself (127.0.0.1:PORT or
// localhost:PORT): a page on another name that resolves here (DNS rebinding) is refused.
bool hostIsOurs(const std::string& host, int port);

// Whether given equals key, taking as long whatever given holds, so that timing tells nothing
// of how much of it was right.
bool keyMatches(const std::string& given, const std::string& key);

// The file a request for /photos/PATH may read, PATH decoded (as the server hands it on): a
// picture inside folder (a canonical path) after every link is followed. Empty when PATH
// holds a ".." part, a backslash, a NUL or an encoded '.', '/' or '\' left after decoding,
// leads out of folder, or names no picture file (a folder, a missing file, any other kind).
std::filesystem::path photoFile(const std::filesystem::path& folder, const std::string& path);

// The media type of a photo the server serves, by its name's extension (.jpg, .jpeg, .png,
// .webp, .tif, .tiff, in any case); nullptr for any other file.
const char* pictureMediaType(const std::filesystem::path& file);

// The same rules for any regular file inside folder (the built tour's data/ at /tour/data/).
std::filesystem::path containedFile(const std::filesystem::path& folder, const std::string& path);

struct EditServerSettings {
  std::string description;  // the description's path
  std::string tour;         // the folder the tour is built into and served from at /tour/
  int port = 0;             // 0: any free port
  std::string key;
  std::string page;        // the editor's page (index.html, edit.js, ...); "" for none
  std::string webProgram;  // the web edition (index.html, ostrivane.js, ostrivane.wasm) served
                           // at /tour/ for the preview; "" for none
};

// The media type the editor serves a file of its page or the web edition as, by its name;
// nullptr for any other kind of file, which is not served.
const char* pageMediaType(const std::filesystem::path& file);

// Listens on 127.0.0.1 and serves until waitForStop, run on a thread of its own, returns;
// meanwhile the description is watched and the tour rebuilt after each change (edit_live.h).
// Once listening, calls listening with the port it took. Returns after the requests under way
// are answered and a build under way has ended; false with error when it cannot listen.
bool runEditServer(const EditServerSettings& settings,
                   const std::function<void(int port)>& listening,
                   const std::function<void()>& waitForStop, std::string& error);

}  // namespace tourkit
