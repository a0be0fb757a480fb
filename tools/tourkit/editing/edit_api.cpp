// The JSON API of `ostrivane-tour edit`: the description read with readTourDescription and its
// findings with checkDescription, and edits written with applyEdits, so that the server says
// of a description exactly what build and check say of it.
#include "tourkit/editing/edit_api.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "tourkit/building/photo.h"
#include "tourkit/building/tourbuild.h"
#include "tourkit/description/description.h"

namespace tourkit {

namespace fs = std::filesystem;
using nlohmann::json;

// The version is the SHA-256 of the file's bytes in lowercase hex, so any byte changed, even
// spacing or a line end, gives a new version; a client sends it back with its edits and gets 409
// when it no longer matches.
std::string descriptionVersion(const std::string& bytes) {
  // GLib returns a newly allocated string, copied into out and then released with g_free.
  gchar* hex = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = hex;
  g_free(hex);
  return out;
}

namespace {

// The size comes from the file's metadata and is checked before anything is read, so a file over
// kMaxDescriptionBytes is refused without being loaded; every error starts with the path.
bool readBytes(const std::string& path, std::string& out, std::string& error) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    error = path + ": " + ec.message();
    return false;
  }
  if (size > kMaxDescriptionBytes) {
    error = path + ": larger than a description can be";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Fails only when the stream is in a failed state that reaching end of file does not explain.
  if (!in && !in.eof()) {
    error = path + ": cannot be read";
    return false;
  }
  out = text.str();
  return true;
}

// Values are those build uses, defaults filled in; a "...Given" flag says where the author
// wrote one (a room's north counts as given when the description's own applies to it).
json pointJson(const PointDescription& p) {
  // "at" is the two-element array [x, y]; the "...Given" flags sit beside the values they qualify.
  json point = {{"photo", p.photo},        {"at", {p.x, p.y}},
                {"heading", p.heading},    {"headingGiven", p.headingGiven},
                {"horizon", p.horizon},    {"turn", p.turn},
                {"turnGiven", p.turnGiven}};
  // The key is left out, not set to "", when the point has no id.
  if (!p.id.empty()) point["id"] = p.id;
  // The photo's compass, where its metadata has one: the page sets a room's north from it.
  if (const PhotoSphere sphere = readPhotoSphere(p.photoPath); sphere.headed)
    point["compass"] = sphere.poseHeading;
  return point;
}

// Links become [a, b] pairs, and floorPlan is JSON null for a room without a picture, so each room
// object carries the same keys.
json descriptionJson(const TourDescriptionFile& d) {
  json rooms = json::array();
  for (const RoomDescriptionEntry& r : d.rooms) {
    json links = json::array(), points = json::array();
    for (const auto& [a, b] : r.links) links.push_back({a, b});
    for (const PointDescription& p : r.points) points.push_back(pointJson(p));
    json floorPlan = nullptr;
    if (!r.floorPlan.empty())
      floorPlan = {{"picture", r.floorPlan},
                   {"at", {r.floorPlanX, r.floorPlanY}},
                   {"width", r.floorPlanWidth}};
    rooms.push_back({{"name", r.name},
                     {"folder", r.folder},
                     {"view", viewText(r.view)},
                     {"viewGiven", r.viewGiven},
                     {"north", r.north},
                     {"northGiven", r.northGiven},
                     {"links", links},
                     {"floorPlan", floorPlan},
                     {"points", points}});
  }
  return {{"title", d.title},           {"subtitle", d.subtitle},   {"north", d.north},
          {"northGiven", d.northGiven}, {"view", viewText(d.view)}, {"rooms", rooms}};
}

}  // namespace

// A finding without a string path is left as it is: it gets no "about" and its path is not
// touched.
json shownFindings(const std::string& findingsText, const std::string& description) {
  json findings = json::parse(findingsText)["findings"];
  std::error_code ec;
  // The folder is the description's own, made absolute and normalised so that lexically_relative
  // compares like with like.
  const fs::path folder = fs::absolute(description, ec).parent_path().lexically_normal();
  for (json& f : findings) {
    if (!f.contains("path") || !f["path"].is_string()) continue;
    for (const FindingKindInfo& kind : kFindingKinds)
      if (f.value("code", "") == kind.code) f["about"] = kind.about;
    const fs::path file = fs::absolute(f["path"].get<std::string>(), ec).lexically_normal();
    const fs::path inside = file.lexically_relative(folder);
    if (!ec && !inside.empty() && *inside.begin() != "..") f["path"] = inside.string();
  }
  return findings;
}

bool readDescriptionBytes(const std::string& path, std::string& out, std::string& error) {
  return readBytes(path, out, error);
}

// The file is read once before parsing and once after; the version, description and findings all
// belong to the same bytes unless they differed on every try.
bool descriptionState(const std::string& path, json& out, std::string& error) {
  // Read again when another writer changed the file meanwhile, so that the version names the
  // bytes the description and findings were read from.
  constexpr int kTries = 3;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    std::string before, after;
    if (!readBytes(path, before, error)) return false;
    TourDescriptionFile description;
    std::vector<Finding> mistakes;
    readTourDescription(path, description, mistakes);
    const std::vector<Finding> findings = checkDescription(path);
    if (!readBytes(path, after, error)) return false;
    // On the third try the state is returned even when the bytes differed, with the version of the
    // later read.
    if (before != after && attempt + 1 < kTries) continue;
    out = {{"version", descriptionVersion(after)},
           {"description", descriptionJson(description)},
           {"findings", shownFindings(findingsJson(findings), path)}};
    return true;
  }
  return false;
}

namespace {

// How an edit's field fills a DescriptionEdit; false when the value is of the wrong kind.
bool integerField(const json& v, int& to) {
  // A JSON float such as 2.0 counts as a float here and is refused; only integer literals pass.
  if (!v.is_number_integer()) return false;
  // A number past long long's range arrives unsigned, and would wrap to a negative one.
  if (v.is_number_unsigned() && v.get<unsigned long long>() > std::numeric_limits<int>::max())
    return false;
  // Below int's range (e.g. -3000000000) is refused too, so the cast that follows never narrows.
  const auto n = v.get<long long>();
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
  to = static_cast<int>(n);
  return true;
}
// Integers are accepted and read as doubles; to is written even when a non-finite value makes the
// result false.
bool numberField(const json& v, double& to) {
  if (!v.is_number()) return false;
  to = v.get<double>();
  return std::isfinite(to);
}
bool textField(const json& v, std::string& to) {
  if (!v.is_string()) return false;
  to = v.get<std::string>();
  return true;
}
// Exactly two finite numbers; [1] or [1, 2, 3] are refused.
bool pairField(const json& v, double& x, double& y) {
  return v.is_array() && v.size() == 2 && numberField(v[0], x) && numberField(v[1], y);
}

// Every field an edit may carry: what it must hold, and where it goes.
struct FieldRow {
  const char* name;
  const char* kind;  // for the message when it holds something else
  // Fills the member of DescriptionEdit that this field maps to, and says whether the value was of
  // the right kind.
  bool (*fill)(const json& v, DescriptionEdit& e);
};
// Several fields share a member (heading, horizon, turn, north and width all fill value; title,
// subtitle, name, view and text fill text); no op in kOps lists two fields that fill the same
// member, so none overwrites another.
const FieldRow kFields[] = {
    {"room", "an integer",
     [](const json& v, DescriptionEdit& e) { return integerField(v, e.room); }},
    {"point", "an integer",
     [](const json& v, DescriptionEdit& e) { return integerField(v, e.point); }},
    {"a", "an integer", [](const json& v, DescriptionEdit& e) { return integerField(v, e.a); }},
    {"b", "an integer", [](const json& v, DescriptionEdit& e) { return integerField(v, e.b); }},
    {"to", "an integer", [](const json& v, DescriptionEdit& e) { return integerField(v, e.to); }},
    {"at", "a pair of numbers [x, y]",
     [](const json& v, DescriptionEdit& e) { return pairField(v, e.x, e.y); }},
    {"heading", "a number",
     [](const json& v, DescriptionEdit& e) { return numberField(v, e.value); }},
    {"horizon", "a number",
     [](const json& v, DescriptionEdit& e) { return numberField(v, e.value); }},
    {"turn", "a number", [](const json& v, DescriptionEdit& e) { return numberField(v, e.value); }},
    {"north", "a number",
     [](const json& v, DescriptionEdit& e) { return numberField(v, e.value); }},
    {"title", "a string", [](const json& v, DescriptionEdit& e) { return textField(v, e.text); }},
    {"subtitle", "a string",
     [](const json& v, DescriptionEdit& e) { return textField(v, e.text); }},
    {"name", "a string", [](const json& v, DescriptionEdit& e) { return textField(v, e.text); }},
    {"photo", "a string", [](const json& v, DescriptionEdit& e) { return textField(v, e.photo); }},
    {"id", "a string", [](const json& v, DescriptionEdit& e) { return textField(v, e.id); }},
    {"view", "a string", [](const json& v, DescriptionEdit& e) { return textField(v, e.text); }},
    {"width", "a number",
     [](const json& v, DescriptionEdit& e) { return numberField(v, e.value); }},
    {"picture", "a string",
     [](const json& v, DescriptionEdit& e) { return textField(v, e.photo); }},
    {"offset", "a byte offset, an integer from 0",
     [](const json& v, DescriptionEdit& e) {
       // Goes through integerField, so an offset is at most int's maximum and never negative.
       int at = -1;
       if (!integerField(v, at) || at < 0) return false;
       e.offset = static_cast<std::size_t>(at);
       return true;
     }},
    {"was", "a string", [](const json& v, DescriptionEdit& e) { return textField(v, e.was); }},
    {"text", "a string", [](const json& v, DescriptionEdit& e) { return textField(v, e.text); }},
};

// Every op: the fields it needs, and those it may have besides.
struct OpRow {
  const char* op;
  std::vector<std::string> needed, optional;
};
// Every name in needed and optional has a row in kFields.
const OpRow kOps[] = {
    {"move", {"room", "point", "at"}, {}},
    {"heading", {"room", "point", "heading"}, {}},
    {"horizon", {"room", "point", "horizon"}, {}},
    {"turn", {"room", "point", "turn"}, {}},
    {"north", {"north"}, {"room"}},
    {"view", {"view"}, {"room"}},
    {"floor-plan", {"room", "at", "width"}, {"picture"}},
    {"title", {"title"}, {}},
    {"subtitle", {"subtitle"}, {}},
    {"link", {"room", "a", "b"}, {}},
    {"unlink", {"room", "a", "b"}, {}},
    {"add-point", {"room", "photo", "at"}, {"id", "turn"}},
    {"remove-point", {"room", "point"}, {}},
    {"add-room", {"name"}, {"photo", "at", "id"}},
    {"remove-room", {"room"}, {}},
    {"rename-room", {"room", "name"}, {}},
    {"move-room", {"room", "to"}, {}},
    {"restore", {"offset", "was", "text"}, {}},
};

// A linear search of kFields; null for a name with no row.
const FieldRow* fieldRow(const std::string& name) {
  for (const FieldRow& row : kFields)
    if (name == row.name) return &row;
  return nullptr;
}

// One edit; false with why (without the "edit N" that the caller adds).
bool editFromJson(const json& j, DescriptionEdit& e, std::string& why) {
  if (!j.is_object() || !j.contains("op") || !j["op"].is_string()) {
    why = "an edit is an object with a string 'op'";
    return false;
  }
  e.op = j["op"].get<std::string>();
  const OpRow* op = nullptr;
  // The loop keeps the last match, which is the only one because op names do not repeat.
  for (const OpRow& row : kOps)
    if (e.op == row.op) op = &row;
  if (!op) {
    why = "no such op";
    return false;
  }
  for (const std::string& name : op->needed)
    if (!j.contains(name)) {
      why = "'" + name + "' is missing";
      return false;
    }
  // Every key besides "op" must be listed for this op, so a stray field such as "point" on "title"
  // is an error, not ignored.
  for (const auto& [name, value] : j.items()) {
    if (name == "op") continue;
    // The two counts are summed only to test whether the name is listed at all.
    const bool known = std::count(op->needed.begin(), op->needed.end(), name) +
                       std::count(op->optional.begin(), op->optional.end(), name);
    const FieldRow* field = known ? fieldRow(name) : nullptr;
    if (!field) {
      why = "'" + name + "' is not a field of this op";
      return false;
    }
    if (!field->fill(value, e)) {
      why = "'" + name + "' must be " + field->kind;
      return false;
    }
  }
  // For add-point, value can only come from "turn"; 0 is refused and 360 accepted, and fillTurns
  // later reads a value above 0 as a turn already given.
  if (e.op == "add-point" && j.contains("turn") && !(e.value > 0 && e.value <= 360)) {
    why = "'turn' is the photo's angle across, more than 0 and at most 360 degrees";
    return false;
  }
  // photo and at come together or not at all: {"photo": "a.jpg"} without at fails, as does at with
  // an empty photo.
  if (e.op == "add-room" && !e.photo.empty() != j.contains("at")) {
    why = "a first point needs both 'photo' and 'at'";
    return false;
  }
  return true;
}

}  // namespace

// Writes the four fields that the restore op needs and accepts, so the edit can be sent back
// as-is.
json editJson(const DescriptionEdit& e) {
  return {{"op", e.op}, {"offset", e.offset}, {"was", e.was}, {"text", e.text}};
}

// All or nothing: out is replaced only when every edit reads, and the error names the first
// failure, e.g. "edit 2 (move): 'at' is missing".
bool editsFromJson(const json& edits, std::vector<DescriptionEdit>& out, std::string& error) {
  if (!edits.is_array()) {
    error = "'edits' must be an array";
    return false;
  }
  std::vector<DescriptionEdit> result;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    DescriptionEdit e;
    std::string why;
    if (!editFromJson(edits[i], e, why)) {
      // The op is named in the message only when it was a string.
      const bool named =
          edits[i].is_object() && edits[i].contains("op") && edits[i]["op"].is_string();
      error = "edit " + std::to_string(i) +
              (named ? " (" + edits[i]["op"].get<std::string>() + ")" : "") + ": " + why;
      return false;
    }
    result.push_back(std::move(e));
  }
  out = std::move(result);
  return true;
}

namespace {

// Writes text over path as one step: a temporary file beside it with path's mode, synced,
// renamed over it, and the folder synced so that the rename itself survives a crash. Just
// before the rename the file is read again: when it no longer holds `was` (another program
// wrote it meanwhile), nothing is written and changed is set.
bool replaceFile(const std::string& path, const std::string& was, const std::string& text,
                 bool& changed, std::string& error) {
  changed = false;
  std::error_code ec;
  // canonical follows symbolic links, so the file they lead to is replaced and the link itself
  // stays.
  const fs::path target = fs::canonical(path, ec);
  struct stat st {};
  if (ec || ::stat(target.c_str(), &st) != 0) {
    error = path + ": cannot be found to replace";
    return false;
  }
  // The temporary file is hidden and in the same folder, so the rename stays within one
  // filesystem; mkstemp fills in the XXXXXX.
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = path + ": cannot make a temporary file beside it: " + std::strerror(errno);
    return false;
  }
  // The permission bits, setuid, setgid and sticky included, are copied from the file being
  // replaced.
  bool ok = ::fchmod(fd, st.st_mode & 07777) == 0;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A write interrupted by a signal is tried again; a write of zero bytes ends the loop with ok
    // false.
    ok = n > 0 || (n < 0 && errno == EINTR);
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  // The file is closed even when the sync failed, and a failed close fails the replacement too.
  ok = (::close(fd) == 0) && ok;
  std::string now;
  // A file that cannot be read again counts as changed as well, with error set by readBytes; the
  // temporary file is removed in both cases.
  if (ok && (!readBytes(path, now, error) || now != was)) {
    changed = true;
    ::unlink(temp.c_str());
    return false;
  }
  // The rename replaces the target in one step, so readers see either the old bytes or the new.
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    error = path + ": cannot be replaced: " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  // Syncing the folder is best effort: a failure to open or sync it does not fail a replacement
  // that has already happened.
  const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// Every error reply is a JSON object holding just "error".
ApiReply errorReply(int status, const std::string& message) {
  return {status, json{{"error", message}}};
}

}  // namespace

// A point added from a photo gets the turn init would write for it: none for a photo placed by
// its metadata or a full turn, else the angle its EXIF focal length gives, to a tenth.
void fillTurns(const std::string& path, std::vector<DescriptionEdit>& edits) {
  // Photo names in edits are relative to the description's folder.
  const fs::path folder = fs::absolute(path).parent_path();
  for (DescriptionEdit& e : edits) {
    // Only add-point edits with a photo and no turn given are filled.
    if (e.op != "add-point" || e.value > 0 || e.photo.empty()) continue;
    const std::string photo = (folder / e.photo).string();
    PhotoShape shape;
    std::string error;
    // A turn is worked out only for a photo too narrow to be a full sphere and not placed by its
    // metadata; any other photo, or one that cannot be probed, keeps no turn.
    if (!probePhoto(photo, shape, error) || photoKind(shape) != PhotoKind::TooNarrow ||
        readPhotoSphere(photo).placed)
      continue;
    // Rounded to a tenth of a degree: a turn of 63.47 is written as 63.5.
    if (const PhotoLens lens = readPhotoLens(photo); lens.known)
      e.value = std::round(lens.turn * 10) / 10;
  }
}

ApiReply patchDescription(const std::string& path, const std::string& body) {
  // Parsing without exceptions: a body that is not JSON comes back discarded and gets a 400.
  const json request = json::parse(body, nullptr, false);
  if (request.is_discarded() || !request.is_object())
    return errorReply(400, "the body is not a JSON object");
  if (!request.contains("version") || !request["version"].is_string())
    return errorReply(400, "'version' (a string) is missing");
  if (!request.contains("edits")) return errorReply(400, "'edits' is missing");
  std::vector<DescriptionEdit> edits;
  std::string error, text, edited;
  if (!editsFromJson(request["edits"], edits, error)) return errorReply(400, error);
  // Turns are filled in before the version is checked, so they rely only on the photos, not on the
  // text.
  fillTurns(path, edits);
  if (!readBytes(path, text, error)) return errorReply(500, error);
  const std::string current = descriptionVersion(text);
  // A stale version gets 409 with the current one, from which the client can reload.
  if (request["version"].get<std::string>() != current) {
    ApiReply stale = errorReply(409, "the description has changed since that version");
    stale.body["version"] = current;
    return stale;
  }
  // Edits apply to the whole text together; any one that cannot apply refuses them all, with
  // nothing written.
  if (!applyEdits(text, edits, edited, error)) return errorReply(400, error);
  bool changed = false;
  // When the edits leave the text byte for byte the same, the file is not written.
  if (edited != text && !replaceFile(path, text, edited, changed, error)) {
    if (!changed) return errorReply(500, error);
    // Another writer got in between the read and the rename, so nothing was written; the reply
    // carries the version now on disk when it can be read.
    ApiReply stale = errorReply(409, "the description changed on disk while the edit was made");
    std::string now;
    if (readBytes(path, now, error)) stale.body["version"] = descriptionVersion(now);
    return stale;
  }
  ApiReply reply;
  // The state is read anew from disk after the write, so the reply's version is that of the bytes
  // written.
  if (!descriptionState(path, reply.body, error)) return errorReply(500, error);
  reply.body["undo"] = json::array();
  // One edit that undoes the whole change, worked out from the text before and after; the list
  // stays empty when nothing changed.
  if (edited != text) reply.body["undo"].push_back(editJson(undoOf(text, edited)));
  return reply;
}

}  // namespace tourkit
