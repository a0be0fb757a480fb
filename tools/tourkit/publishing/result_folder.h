// How ostrivane-tour's writing commands (build, plan, web) put their result in place, so that
// nothing of the author's is ever lost:
//  - the result is made in a new folder beside its target (a staging folder), filled, and then
//    exchanged with the target in one rename; any failure or interrupt removes the staging
//    folder, and a killed run's staging folder is removed by a later run once its process is
//    gone;
//  - a run takes an advisory lock on the folder that holds the target, so a second run into
//    the same place waits for the first instead of spoiling its work;
//  - the target's marker file lists every file the command wrote with a digest of its content:
//    a file in the target that the marker does not list is the author's and is carried over
//    into the new folder (named once on standard error); a listed file whose content no
//    longer matches its digest was edited since, and the run stops before writing unless
//    forced; a listed file taken over unchanged is known to be what was written;
//  - every marker a command wrote in an earlier version is still known here, and every
//    refusal to write is made here: a command keeps only its own rule on where its result may
//    go (web: never inside the tour), and says the rest with its ResultMarking.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tourkit/base/folders.h"

namespace tourkit {

// Takes SIGINT, SIGTERM and SIGHUP on a thread of their own, so that an interrupted run
// removes its unfinished folder before it ends (status 128 + the signal). Call before any
// other thread starts (libvips' included): the threads started later inherit the mask.
void catchInterrupts();

// The unfinished folder that an interrupt caught by catchInterrupts removes before the program
// ends; "" for none. ResultFolder sets it for its staging folder.
void setUnfinishedFolder(const std::string& path);

// The hex digest of a file's content; "" when it cannot be read. Markers hold SHA-256; build's
// picture keys, which earlier tours already hold, MD5.
enum class DigestKind { Sha256, Md5 };
std::string contentDigest(const std::filesystem::path& file, DigestKind kind = DigestKind::Sha256);

// How a command marks what it writes, now and in its earlier versions.
struct ResultMarking {
  std::string command;  // the writer, in messages and in the marker ("ostrivane-tour web")
  std::string marker;   // the marker file's name at the top of the result
  // First lines of markers that earlier versions wrote in the result and that listed no
  // files: such a folder is taken as the command's, and a file at a path the new result writes
  // is replaced, every other file carried over.
  std::vector<std::string> unlistedHeaders = {};
  // The first line of the marker that an earlier version kept beside the result (in the
  // folder that holds it, under the same name), with a line "KEY PATH" for each file it wrote,
  // PATH from that folder: those files are replaced without a digest check and never taken
  // over, and the old marker goes once the new result is in place. "" for none.
  std::string besideHeader = "";
  // The folder that holds the result is the command's too (build's tour folder, which holds
  // data/): it is written in only when it is new, empty or holds this command's result, and
  // when the run made it, a run that does not finish removes it again.
  bool ownsHolder = false;
  // Words added to the refusal of a file of the command's edited since, by its path in the
  // result: how to get what the author wanted without editing it (build's title).
  std::map<std::string, std::string> editedHints = {};
};

class ResultFolder {
 public:
  explicit ResultFolder(ResultMarking marking);
  ~ResultFolder();  // removes the staging folder of a run that did not finish
  ResultFolder(const ResultFolder&) = delete;
  ResultFolder& operator=(const ResultFolder&) = delete;

  // Takes target (absolute and plain) as the place to write: locks the folder that holds it,
  // removes dead runs' staging folders there, reads the target's marker and sorts every file
  // in it, and makes the staging folder (with the umask's mode). Refuses, with the reason and
  // nothing written, a target that is not a folder, a folder that is not empty and holds no
  // marker of this command, and one holding files of this command's edited since (unless
  // force); with ownsHolder, the same for the folder that holds the target. shownPrefix goes
  // before a path inside the target in messages ("data/" for build).
  bool open(const std::filesystem::path& target, const std::string& shownPrefix, bool force,
            std::string& error);

  // With ownsHolder: the holder as the author named it, for messages ("" names it by its
  // plain path). Call before open.
  void nameHolder(const std::string& name) { holderName_ = name; }

  // Where its lines (what it kept, what it refused, a wait for another run) go, each without
  // its line end; by default standard error.
  void sendMessages(std::function<void(const std::string&)> to) { say_ = std::move(to); }

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& staging() const { return staging_; }

  // Puts the previous run's file at rel into the staging folder (a hard link, else a copy)
  // when the marker lists it with this key and its content still matches its digest. False
  // when it has to be made again.
  bool takeOver(const std::string& rel, const std::string& key);

  // Records the key a file written into staging was made from (build's picture keys).
  void setKey(const std::string& rel, const std::string& key) { keys_[rel] = key; }

  // Carries the author's files over into the staging folder, writes the marker listing every
  // other file in it, and exchanges it with the target; the previous folder is then removed.
  // A file of the author's at a path the new result also writes stops it (unless forced).
  bool finish(std::string& error);

  // Removes the staging folder, and the folder that holds the target when this run made it
  // (done by the destructor too when finish did not succeed).
  void abandon();

  int kept() const { return kept_; }

 private:
  struct Listed {
    std::string digest, key;
  };
  enum class Found { Unchanged, Edited, Adopted, Authors };

  bool mayWriteHolder(std::string& error);
  void readBesideMarker();
  bool lock(std::string& error);
  void removeDeadStaging();
  bool readMarker(std::string& error);
  bool sortTarget(bool force, std::string& error);
  bool carryOver(std::string& error);
  bool writeMarker(std::string& error);
  bool swapIntoPlace(std::string& error);
  std::string shown(const std::string& rel) const;
  std::string holderShown() const;
  std::string stagingPrefix() const;
  void say(const std::string& line) const;

  ResultMarking marking_;
  std::string prefix_, holderName_;
  std::filesystem::path target_, staging_;
  bool targetExists_ = false, legacy_ = false, force_ = false;
  bool besideFound_ = false, madeHolder_ = false, finished_ = false;
  int lockFd_ = -1;
  int kept_ = 0;
  std::function<void(const std::string&)> say_;
  std::map<std::string, Listed> listed_;     // the previous marker's files
  std::set<std::string> adopted_;            // the files the marker beside the target lists
  std::map<std::string, Found> found_;       // every entry of the target but the marker
  std::map<std::string, std::string> keys_;  // setKey
  std::set<std::string> carried_;            // the author's files carried over
};

}  // namespace tourkit
