// The result folder: lock, sort what is there, stage, carry over, mark, exchange.
#include "tourkit/publishing/result_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "tour/text.h"

namespace fs = std::filesystem;

namespace tourkit {

namespace {

// In a staging folder until it is complete: a later run knows a dead run's folder by it.
const char kStagingMark[] = ".ostrivane-staging";
// The marker's first line is the command and this version; its other lines are
// "DIGEST KEY PATH", KEY "-" when the file has none, PATH escaped (\\ and \n).
const char kMarkerVersion[] = "2";
// A marker larger than this is not one a command wrote.
constexpr std::uintmax_t kMostMarkerBytes = 64u << 20;

// The unfinished folder an interrupt is to remove; empty when there is none. Held while a
// result is swapped into place, so that an interrupt never lands between two renames.
std::mutex gUnfinishedLock;
std::string gUnfinished;

std::string escapePath(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string unescapePath(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out += text[i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

// The process's umask, read without changing it (other threads may be making files).
mode_t currentMask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

// Puts a copy of the file at from at to: a hard link where the file system allows one, else
// a copy of its content and mode.
bool linkOrCopy(const fs::path& from, const fs::path& to, std::error_code& ec) {
  fs::create_hard_link(from, to, ec);
  if (!ec) return true;
  ec.clear();
  fs::copy_file(from, to, ec);
  return !ec;
}

bool processGone(const std::string& pidText) {
  if (pidText.empty() || pidText.size() > 9 ||
      pidText.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long pid = std::strtol(pidText.c_str(), nullptr, 10);
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string contentDigest(const fs::path& file, DigestKind kind) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "";
  GChecksum* sum = g_checksum_new(kind == DigestKind::Md5 ? G_CHECKSUM_MD5 : G_CHECKSUM_SHA256);
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.gcount() > 0)
      g_checksum_update(sum, reinterpret_cast<const guchar*>(buffer.data()),
                        static_cast<gssize>(in.gcount()));
  }
  const bool ok = in.eof() && !in.bad();
  std::string out = ok ? g_checksum_get_string(sum) : "";
  g_checksum_free(sum);
  return out;
}

void setUnfinishedFolder(const std::string& path) {
  std::lock_guard<std::mutex> hold(gUnfinishedLock);
  gUnfinished = path;
}

void catchInterrupts() {
  static bool caught = false;
  if (caught) return;
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  caught = true;
  std::thread([set] {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) return;
    std::lock_guard<std::mutex> hold(gUnfinishedLock);  // held to the end: no new staging
    if (!gUnfinished.empty()) {
      std::error_code ec;
      fs::remove_all(gUnfinished, ec);
    }
    std::fprintf(stderr,
                 "\nostrivane-tour: interrupted; what was there before is left as it was\n");
    std::_Exit(128 + sig);
  }).detach();
}

ResultFolder::ResultFolder(ResultMarking marking) : marking_(std::move(marking)) {}

void ResultFolder::say(const std::string& line) const {
  if (say_)
    say_(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

ResultFolder::~ResultFolder() {
  if (!finished_) abandon();
  if (lockFd_ >= 0) ::close(lockFd_);
}

void ResultFolder::abandon() {
  std::error_code ec;
  if (!staging_.empty()) {
    setUnfinishedFolder("");
    fs::remove_all(staging_, ec);
    staging_.clear();
  }
  if (madeHolder_) fs::remove(target_.parent_path(), ec);  // only while it is empty
  madeHolder_ = false;
}

std::string ResultFolder::shown(const std::string& rel) const { return ::quoted(prefix_ + rel); }

// ".NAME.COMMAND-" beside the target, NAME cut so that the whole stays a name a file system
// takes (the pid and six random letters follow).
std::string ResultFolder::stagingPrefix() const {
  constexpr std::size_t kMostNameBytes = 200;
  const std::string word = marking_.command.substr(marking_.command.rfind(' ') + 1);
  return "." + target_.filename().string().substr(0, kMostNameBytes) + "." + word + "-";
}

bool ResultFolder::open(const fs::path& target, const std::string& shownPrefix, bool force,
                        std::string& error) {
  target_ = target;
  prefix_ = shownPrefix;
  force_ = force;
  std::error_code ec;
  readBesideMarker();
  if (marking_.ownsHolder && !mayWriteHolder(error)) return false;
  fs::create_directories(target_.parent_path(), ec);
  if (ec) {
    error = ::quoted(target_.parent_path().string()) + ": cannot make the folder: " + ec.message();
    return false;
  }
  if (!lock(error)) return false;
  const fs::file_status status = fs::symlink_status(target_, ec);
  targetExists_ = fs::exists(status);
  if (targetExists_ && !fs::is_directory(status)) {
    error = ::quoted(target_.string()) + ": is not a folder; refusing to replace it";
    return false;
  }
  removeDeadStaging();
  if (targetExists_ && !readMarker(error)) return false;
  if (targetExists_ && !sortTarget(force, error)) return false;

  std::string pattern =
      (target_.parent_path() / (stagingPrefix() + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) {
    error = ::quoted(target_.parent_path().string()) +
            ": cannot make a folder in it: " + std::strerror(errno);
    return false;
  }
  staging_ = pattern;
  setUnfinishedFolder(staging_.string());
  // mkdtemp makes it private; the result is for whoever may read the folder it lands in (a
  // web server's, say), as mkdir would make it.
  ::chmod(staging_.c_str(), 0777 & ~currentMask());
  std::ofstream mark(staging_ / kStagingMark);
  if (!mark) {
    error = ::quoted(staging_.string()) + ": cannot write in it";
    abandon();
    return false;
  }
  return true;
}

// The marker an earlier version kept beside the target, and the files it lists in the target.
void ResultFolder::readBesideMarker() {
  if (marking_.besideHeader.empty()) return;
  std::ifstream in(target_.parent_path() / marking_.marker, std::ios::binary);
  std::string line;
  besideFound_ = in && std::getline(in, line) && line == marking_.besideHeader;
  const std::string inTarget = target_.filename().string() + "/";
  while (besideFound_ && std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    if (space != std::string::npos && line.compare(space + 1, inTarget.size(), inTarget) == 0)
      adopted_.insert(line.substr(space + 1 + inTarget.size()));
  }
}

std::string ResultFolder::holderShown() const {
  return holderName_.empty() ? target_.parent_path().string() : holderName_;
}

// The folder that holds the target, when it is the command's too: new, empty, or holding the
// command's result (its marker in the target, or the earlier one beside it).
bool ResultFolder::mayWriteHolder(std::string& error) {
  const fs::path holder = target_.parent_path();
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(holder, ec);
  madeHolder_ = !fs::exists(status);
  if (madeHolder_) return true;
  if (!fs::is_directory(status)) {
    error = ::quoted(holderShown()) + ": is not a folder; refusing to replace it";
    return false;
  }
  if (fs::is_empty(holder, ec) || besideFound_ ||
      fs::exists(fs::symlink_status(target_ / marking_.marker, ec)))
    return true;
  error = ::quoted(holderShown()) + ": not empty and not made by " + marking_.command +
          " (it has no " + (target_.filename() / marking_.marker).string() +
          "); refusing to replace it. Write into a new or empty folder.";
  return false;
}

bool ResultFolder::lock(std::string& error) {
  const fs::path parent = target_.parent_path();
  lockFd_ = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lockFd_ < 0) {
    error = ::quoted(parent.string()) + ": cannot open the folder: " + std::strerror(errno);
    return false;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) return true;  // a file system without locks: go on unlocked
  say(marking_.command + ": another run is writing in " + ::quoted(parent.string()) +
      "; waiting for it to end");
  while (::flock(lockFd_, LOCK_EX) != 0)
    if (errno != EINTR) return true;
  return true;
}

// A staging folder of this command for this target whose process is gone: it holds the
// staging mark, or (when the run died between the exchange and the removal) the marker.
void ResultFolder::removeDeadStaging() {
  const std::string prefix = stagingPrefix();
  std::error_code ec;
  for (fs::directory_iterator it(target_.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos || !processGone(rest.substr(0, dash))) continue;
    std::error_code e;
    if (!fs::is_directory(fs::symlink_status(it->path(), e))) continue;
    if (fs::is_regular_file(fs::symlink_status(it->path() / kStagingMark, e)) ||
        fs::is_regular_file(fs::symlink_status(it->path() / marking_.marker, e)))
      fs::remove_all(it->path(), e);
  }
}

bool ResultFolder::readMarker(std::string& error) {
  std::error_code ec;
  const fs::path path = target_ / marking_.marker;
  const fs::file_status status = fs::symlink_status(path, ec);
  std::string first;
  std::ifstream in;
  if (fs::is_regular_file(status) && fs::file_size(path, ec) <= kMostMarkerBytes) {
    in.open(path, std::ios::binary);
    std::getline(in, first);
  }
  if (first == marking_.command + " " + kMarkerVersion) {
    for (std::string line; std::getline(in, line);) {
      const std::size_t a = line.find(' ');
      const std::size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
      if (b == std::string::npos) continue;
      const std::string key = line.substr(a + 1, b - a - 1);
      listed_[unescapePath(line.substr(b + 1))] = {line.substr(0, a), key == "-" ? "" : key};
    }
    return true;
  }
  for (const std::string& header : marking_.unlistedHeaders)
    if (!first.empty() && first == header) return legacy_ = true;
  if (besideFound_) return true;
  if (fs::is_empty(target_, ec) && !ec) return true;
  error = ::quoted(target_.string()) + ": not empty and not made by " + marking_.command +
          " (it has no " + marking_.marker +
          "); refusing to replace it. Write into a new or empty folder.";
  return false;
}

bool ResultFolder::sortTarget(bool force, std::string& error) {
  std::error_code ec;
  std::vector<std::string> edited;
  for (auto it = fs::recursive_directory_iterator(target_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(target_).generic_string();
    if (rel == marking_.marker) continue;
    std::error_code e;
    const fs::file_status s = it->symlink_status(e);
    if (fs::is_directory(s)) {
      if (fs::is_empty(it->path(), e)) found_[rel] = Found::Authors;
      continue;
    }
    const auto listed = listed_.find(rel);
    if (listed != listed_.end()) {
      const bool same =
          fs::is_regular_file(s) && contentDigest(it->path()) == listed->second.digest;
      found_[rel] = same ? Found::Unchanged : Found::Edited;
      if (!same) edited.push_back(rel);
    } else if (adopted_.count(rel)) {
      found_[rel] = Found::Adopted;
    } else if (fs::is_regular_file(s) || fs::is_symlink(s)) {
      found_[rel] = Found::Authors;
    } else {
      error = shown(rel) + ": is not a file, a folder or a link, and was not made by " +
              marking_.command + "; move it out first";
      return false;
    }
  }
  if (ec) {
    error = ::quoted(target_.string()) + ": cannot read the folder: " + ec.message();
    return false;
  }
  if (edited.empty() || force) return true;
  for (const std::string& rel : edited) {
    const auto hint = marking_.editedHints.find(rel);
    say(marking_.command + ": " + shown(rel) + ": edited since it was made; --force replaces it" +
        (hint == marking_.editedHints.end() ? std::string() : hint->second));
  }
  error = std::to_string(edited.size()) + (edited.size() == 1 ? " file" : " files") +
          " edited since " + marking_.command + " made " + (edited.size() == 1 ? "it" : "them") +
          "; nothing written";
  return false;
}

bool ResultFolder::takeOver(const std::string& rel, const std::string& key) {
  const auto found = found_.find(rel);
  const auto listed = listed_.find(rel);
  if (found == found_.end() || found->second != Found::Unchanged || listed == listed_.end() ||
      listed->second.key != key || key.empty())
    return false;
  std::error_code ec;
  const fs::path to = staging_ / rel;
  fs::create_directories(to.parent_path(), ec);
  if (!linkOrCopy(target_ / rel, to, ec)) return false;
  keys_[rel] = key;
  return true;
}

bool ResultFolder::carryOver(std::string& error) {
  std::error_code ec;
  std::vector<std::string> inTheWay;
  for (const auto& [rel, found] : found_) {
    if (found != Found::Authors) continue;
    const fs::path from = target_ / rel, to = staging_ / rel;
    // In the way: the new result has an entry at rel, or a file where rel has a folder.
    bool blocked =
        fs::exists(fs::symlink_status(to, ec)) && !fs::is_directory(fs::symlink_status(from, ec));
    for (fs::path p = to.parent_path(); !blocked && p != staging_ && liesInside(p, staging_);
         p = p.parent_path()) {
      const fs::file_status s = fs::symlink_status(p, ec);
      blocked = fs::exists(s) && !fs::is_directory(s);
    }
    if (blocked) {
      if (legacy_) continue;  // an earlier marker listed nothing: the new file is its successor
      if (force_) {
        say(marking_.command + ": replaced " + shown(rel) + ", which it did not make (--force)");
        continue;
      }
      inTheWay.push_back(rel);
      continue;
    }
    ec.clear();
    const fs::file_status s = fs::symlink_status(from, ec);
    fs::create_directories(to.parent_path(), ec);
    if (!ec) {
      if (fs::is_directory(s))
        fs::create_directories(to, ec);
      else if (fs::is_symlink(s))
        fs::copy_symlink(from, to, ec);
      else
        linkOrCopy(from, to, ec);
    }
    if (ec) {
      error = shown(rel) + ": cannot carry it over into the new folder: " + ec.message();
      return false;
    }
    carried_.insert(rel);
    if (!fs::is_directory(s)) {
      say(marking_.command + ": kept " + shown(rel) + ": not made by " + marking_.command);
      ++kept_;
    }
  }
  if (inTheWay.empty()) return true;
  for (const std::string& rel : inTheWay)
    say(marking_.command + ": " + shown(rel) + ": not made by " + marking_.command +
        ", and the new result has a file there; move it out, or --force replaces it");
  error = std::to_string(inTheWay.size()) + (inTheWay.size() == 1 ? " file" : " files") +
          " of the author's in the way; nothing written";
  return false;
}

bool ResultFolder::writeMarker(std::string& error) {
  std::string text = marking_.command + " " + kMarkerVersion + "\n";
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(staging_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const std::string rel = it->path().lexically_relative(staging_).generic_string();
    if (rel == marking_.marker || rel == kStagingMark || carried_.count(rel)) continue;
    const std::string digest = contentDigest(it->path());
    if (digest.empty()) {
      error = ::quoted(it->path().string()) + ": cannot read it back";
      return false;
    }
    const auto key = keys_.find(rel);
    text += digest + " " + (key == keys_.end() || key->second.empty() ? "-" : key->second) + " " +
            escapePath(rel) + "\n";
  }
  if (ec) {
    error = ::quoted(staging_.string()) + ": cannot read the folder: " + ec.message();
    return false;
  }
  std::ofstream out(staging_ / marking_.marker, std::ios::binary);
  out << text;
  out.close();
  if (!out) error = ::quoted((staging_ / marking_.marker).string()) + ": cannot write";
  return static_cast<bool>(out);
}

bool ResultFolder::swapIntoPlace(std::string& error) {
  std::lock_guard<std::mutex> hold(gUnfinishedLock);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(target_, ec))) {
    if (::rename(staging_.c_str(), target_.c_str()) != 0) {
      error = ::quoted(target_.string()) +
              ": cannot put the new folder in place: " + std::strerror(errno);
      return false;
    }
    gUnfinished.clear();
    staging_.clear();
    return true;
  }
  if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
    // Without the exchange, the previous folder steps aside first; a crash between the two
    // renames leaves it whole under the staging folder's name.
    const fs::path aside = staging_.string() + ".previous";
    if (::rename(target_.c_str(), aside.c_str()) != 0) {
      error = ::quoted(target_.string()) +
              ": cannot move the previous folder aside: " + std::strerror(errno);
      return false;
    }
    if (::rename(staging_.c_str(), target_.c_str()) != 0) {
      error = ::quoted(target_.string()) +
              ": cannot put the new folder in place: " + std::strerror(errno);
      ::rename(aside.c_str(), target_.c_str());
      return false;
    }
    ::rename(aside.c_str(), staging_.c_str());
  }
  // The staging folder's name now holds the previous folder, which goes.
  fs::remove_all(staging_, ec);
  gUnfinished.clear();
  staging_.clear();
  return true;
}

bool ResultFolder::finish(std::string& error) {
  std::error_code ec;
  // The marker goes in before the staging mark goes out: a run killed in between leaves a
  // folder that a later run still knows for its own.
  const bool ok = carryOver(error) && writeMarker(error);
  if (ok) fs::remove(staging_ / kStagingMark, ec);
  if (!ok || !swapIntoPlace(error)) {
    abandon();
    return false;
  }
  if (besideFound_) fs::remove(target_.parent_path() / marking_.marker, ec);
  finished_ = true;
  madeHolder_ = false;
  return true;
}

}  // namespace tourkit
