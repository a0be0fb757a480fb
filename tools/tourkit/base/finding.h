// Findings: what the authors' tools have to say about a tour or its description, as values,
// printed in one place, in the form compilers use (path:line:column: severity: message) or as
// one JSON document. Every kind of finding is one row of kFindingKinds: its stable code, its
// severity and what it is about; the tools make findings by kind and read the rest there.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace tourkit {

enum class Severity { Warning, Error };

enum class FindingKind {
  // A tour as the program reads it (check, plan).
  MissingFile,
  BadPicture,
  Undecodable,
  DamagedPicture,
  LargePicture,
  PanoramaShape,
  PictureSize,
  LongLine,
  NoRooms,
  RoomOffMenu,
  MissingRoom,
  NotANumber,
  OddLinkLines,
  SectionNeverEnds,
  EmptyDescription,
  CutShort,
  NoPoints,
  PictureIndex,
  LinkIndex,
  CoveredPoint,
  Unreachable,
  UnusedPicture,
  SamePlace,
  SelfLink,
  RepeatedLink,
  TextAfterEnd,
  OutsideTour,
  ExifOrientation,
  SphereFile,
  // A tour description and its photos (build).
  DescriptionMistake,
  BadPhoto,
  EnlargedPhoto,
  TurnAgainstMetadata,
  TransparentPhoto,
};

struct FindingKindInfo {
  FindingKind kind;
  const char* code;  // a short stable name, as the JSON output gives it
  Severity severity;
  const char* about;  // what a finding of this kind means, for an author, in a sentence
};

// One row per kind, in the order of FindingKind. `ostrivane-tour check --list-findings`
// prints it, and docs/findings.md holds it as a table (a test keeps the two the same).
inline constexpr FindingKindInfo kFindingKinds[] = {
    {FindingKind::MissingFile, "missing-file", Severity::Error,
     "a file the program opens (the room list, a room's info.rm or icon, a picture it names, "
     "the title, the return button) is missing or cannot be read; a name that differs only in "
     "case, blanks, a byte-order mark or a CR, or else one letter off (two in a name over 12 "
     "bytes), is suggested"},
    {FindingKind::BadPicture, "bad-picture", Severity::Error,
     "a picture whose header is neither JPEG's nor PNG's, cannot be read, or claims more pixels "
     "than the program decodes: the program cannot show it"},
    {FindingKind::Undecodable, "undecodable", Severity::Error,
     "a picture whose header reads but whose data does not decode (check --decode finds it): "
     "the program cannot show it"},
    {FindingKind::DamagedPicture, "damaged-picture", Severity::Error,
     "a picture that decodes only with damage, e.g. cut short (check --decode finds it), or a "
     "photo that build cannot decode in full"},
    {FindingKind::LargePicture, "large-picture", Severity::Warning,
     "a picture over 8192 pixels on a side, which many graphics drivers refuse: the program "
     "scales it down at every load"},
    {FindingKind::PanoramaShape, "panorama-shape", Severity::Warning,
     "a panorama more than a tenth off the shape 40:3, so the viewer shows it stretched or "
     "squashed"},
    {FindingKind::PictureSize, "picture-size", Severity::Warning,
     "a title, icon or return button far from the size it is shown at (1024 by 768, 205 by 77, "
     "64 by 64): scaled by more than two either way, or out of shape"},
    {FindingKind::LongLine, "long-line", Severity::Error,
     "a line of the room list or of a room's info.rm longer than 4096 bytes: only its start is "
     "read, and no name or number is that long (is it the right file?)"},
    {FindingKind::NoRooms, "no-rooms", Severity::Error,
     "the room list names no rooms: the menu offers nothing to choose"},
    {FindingKind::RoomOffMenu, "room-off-menu", Severity::Error,
     "rooms listed after the tenth, in one finding with their count: their icons lie below the "
     "window, so they can never be chosen (check and plan read no further)"},
    {FindingKind::MissingRoom, "missing-room", Severity::Error,
     "a room the room list names has no folder in data/"},
    {FindingKind::NotANumber, "not-a-number", Severity::Warning,
     "a line of a point or a link that is not wholly a number: the program reads what it can "
     "of it (2,5 as 2, EOF as index 0)"},
    {FindingKind::OddLinkLines, "odd-link-lines", Severity::Warning,
     "an odd number of link lines: the line after the last one (empty, or the end mark eof) is "
     "read as point 0, and the links go on past it"},
    {FindingKind::SectionNeverEnds, "section-never-ends", Severity::Error,
     "the pictures' section of an info.rm has no line of exactly '-' before the points, so the "
     "points' numbers are read as picture names; only this cause is reported, not what follows"},
    {FindingKind::EmptyDescription, "empty-description", Severity::Error,
     "a room's info.rm is empty: the room has no pictures and no points"},
    {FindingKind::CutShort, "cut-short", Severity::Error,
     "a room's info.rm ends inside a section, a point or a link: what is cut off is dropped"},
    {FindingKind::NoPoints, "no-points", Severity::Error,
     "a room without points: the viewer has nothing to show in it"},
    {FindingKind::PictureIndex, "picture-index", Severity::Error,
     "a point whose picture index names none of the pictures its room lists"},
    {FindingKind::LinkIndex, "link-index", Severity::Error,
     "a link that names a point its room does not have"},
    {FindingKind::CoveredPoint, "covered-point", Severity::Warning,
     "a point whose circle on the mini-map lies mostly under another point's, so that only a "
     "few of its pixels can be pressed"},
    {FindingKind::Unreachable, "unreachable", Severity::Error,
     "a point that no sequence of presses on the mini-map reaches from point 0, being too far "
     "from every point that can be shown or under a point of lower index: it is never shown"},
    {FindingKind::UnusedPicture, "unused-picture", Severity::Warning,
     "a picture the room loads but no point uses: loading it costs time and memory for nothing"},
    {FindingKind::SamePlace, "same-place", Severity::Warning,
     "two points of a room at the same place on the plan"},
    {FindingKind::SelfLink, "self-link", Severity::Warning, "a link from a point to itself"},
    {FindingKind::RepeatedLink, "repeated-link", Severity::Warning,
     "a link between two points given again (in either order)"},
    {FindingKind::TextAfterEnd, "text-after-end", Severity::Warning,
     "text after the end of the links' section, which the program never reads"},
    {FindingKind::OutsideTour, "outside-tour", Severity::Warning,
     "a file read through a symbolic link that leads out of the tour: a site made with web "
     "leaves it out"},
    {FindingKind::ExifOrientation, "exif-orientation", Severity::Warning,
     "a JPEG whose EXIF orientation tag says it is to be shown turned or mirrored: the program "
     "shows its pixels as stored, ignoring the tag (build applies it); the message says what "
     "the tag means and, where it matters, the picture's shape once turned"},
    {FindingKind::SphereFile, "sphere-file", Severity::Error,
     "a sphere room's sphere.rm that cannot be read, has a fault at a line (a number that is "
     "not one or out of range, a sphere not 2:1, a block cut short, a tile name that leaves the "
     "room's folder), gives another count of spheres than info.rm has pictures, or names a tile "
     "of another size than its place: the program shows the room as its band"},
    {FindingKind::DescriptionMistake, "description", Severity::Error,
     "a mistake in a tour description for build (an unknown key, a wrong type, a missing photo, "
     "a point number out of range, two rooms in one folder, ...): nothing is built while one "
     "stands"},
    {FindingKind::BadPhoto, "bad-photo", Severity::Error,
     "a photo build cannot make a picture of: not a picture libvips reads, too large or too "
     "small, or narrower than a full turn without turn = DEGREES on its point"},
    {FindingKind::EnlargedPhoto, "enlarged-photo", Severity::Warning,
     "a photo too narrow for a sharp view: its panorama will be shown enlarged more than twice "
     "(the message says how wide a photo would be sharp)"},
    {FindingKind::TurnAgainstMetadata, "turn-against-metadata", Severity::Warning,
     "a point's 'turn' differs by more than 1 degree from the angle its photo's Photo Sphere "
     "metadata gives; the written angle is used, with the crop kept where the metadata places "
     "it"},
    {FindingKind::TransparentPhoto, "transparent-photo", Severity::Warning,
     "a photo with transparent pixels, which build fills with its room's background colour "
     "(black unless background = \"#RRGGBB\" is given): the message says how much of it"},
};

constexpr bool kindsInOrder() {
  for (std::size_t i = 0; i < std::size(kFindingKinds); ++i)
    if (static_cast<std::size_t>(kFindingKinds[i].kind) != i) return false;
  return true;
}
static_assert(kindsInOrder(), "kFindingKinds holds one row per FindingKind, in its order");

constexpr const FindingKindInfo& findingKind(FindingKind kind) {
  return kFindingKinds[static_cast<std::size_t>(kind)];
}

struct Finding {
  std::string path;  // as the program opens it, relative to the tour's directory, or the
                     // description's path as given
  int line = 0;      // from 1; 0 when the finding is about the file as a whole
  int column = 0;    // from 1; 0 when it is about the whole line
  FindingKind kind = FindingKind::MissingFile;
  Severity severity = Severity::Error;  // the kind's, unless --werror made it an error
  std::string message;                  // one line
};

// "error" or "warning", as findings are printed.
const char* severityName(Severity severity);

// Every kind, a line each: its code, severity and what it means, separated by tabs.
std::string findingKindsList();

// A finding of this kind, with the kind's severity.
Finding makeFinding(FindingKind kind, std::string path, int line, std::string message,
                    int column = 0);

// "data/hall/info.rm:7: error: message" (no ":7" when the line is 0; ":7:3" with a column).
// Control bytes and bytes that are not UTF-8 in the path are shown escaped.
std::string formatFinding(const Finding& finding);

// "N errors, M warnings", with singulars where they fit.
std::string findingSummary(const std::vector<Finding>& findings);

// One JSON document: {"findings": [{"path", "line", "severity", "message", "code"}...],
// "errors": N, "warnings": M}. Strings are escaped so any byte of a name survives.
std::string findingsJson(const std::vector<Finding>& findings);

}  // namespace tourkit
