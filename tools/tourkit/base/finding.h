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
  // A tour description and its photos (build).
  DescriptionMistake,
  BadPhoto,
  EnlargedPhoto,
};

struct FindingKindInfo {
  FindingKind kind;
  const char* code;  // a short stable name, as the JSON output gives it
  Severity severity;
  const char* about;  // what a finding of this kind says, in a few words
};

// One row per kind, in the order of FindingKind.
inline constexpr FindingKindInfo kFindingKinds[] = {
    {FindingKind::MissingFile, "missing-file", Severity::Error,
     "a file the program opens cannot be opened"},
    {FindingKind::BadPicture, "bad-picture", Severity::Error, "a picture's header cannot be shown"},
    {FindingKind::Undecodable, "undecodable", Severity::Error, "a picture does not decode"},
    {FindingKind::DamagedPicture, "damaged-picture", Severity::Error,
     "a picture or photo decodes with damage"},
    {FindingKind::LargePicture, "large-picture", Severity::Warning,
     "a picture larger than many graphics drivers take"},
    {FindingKind::PanoramaShape, "panorama-shape", Severity::Warning,
     "a panorama far from the shape 40:3"},
    {FindingKind::PictureSize, "picture-size", Severity::Warning,
     "a picture far from the size it is shown at"},
    {FindingKind::LongLine, "long-line", Severity::Error, "a line longer than the tools read"},
    {FindingKind::NoRooms, "no-rooms", Severity::Error, "the room list names no rooms"},
    {FindingKind::RoomOffMenu, "room-off-menu", Severity::Error,
     "a room whose icon lies below the window"},
    {FindingKind::MissingRoom, "missing-room", Severity::Error,
     "a listed room without its directory"},
    {FindingKind::NotANumber, "not-a-number", Severity::Warning,
     "a number line that is not wholly a number"},
    {FindingKind::OddLinkLines, "odd-link-lines", Severity::Warning, "an odd number of link lines"},
    {FindingKind::SectionNeverEnds, "section-never-ends", Severity::Error,
     "the pictures' section goes on past its '-'"},
    {FindingKind::EmptyDescription, "empty-description", Severity::Error,
     "an empty room description"},
    {FindingKind::CutShort, "cut-short", Severity::Error,
     "a room description that ends inside a section"},
    {FindingKind::NoPoints, "no-points", Severity::Error, "a room without points"},
    {FindingKind::PictureIndex, "picture-index", Severity::Error,
     "a point that uses no listed picture"},
    {FindingKind::LinkIndex, "link-index", Severity::Error, "a link to no point of the room"},
    {FindingKind::CoveredPoint, "covered-point", Severity::Warning,
     "a point whose circle is mostly under another's"},
    {FindingKind::Unreachable, "unreachable", Severity::Error, "a point that is never shown"},
    {FindingKind::UnusedPicture, "unused-picture", Severity::Warning,
     "a picture loaded but used by no point"},
    {FindingKind::SamePlace, "same-place", Severity::Warning, "two points at the same place"},
    {FindingKind::SelfLink, "self-link", Severity::Warning, "a link of a point to itself"},
    {FindingKind::RepeatedLink, "repeated-link", Severity::Warning, "a link given twice"},
    {FindingKind::TextAfterEnd, "text-after-end", Severity::Warning,
     "text after the links' end, never read"},
    {FindingKind::OutsideTour, "outside-tour", Severity::Warning,
     "a file read through a link out of the tour"},
    {FindingKind::DescriptionMistake, "description", Severity::Error,
     "a mistake in the tour description"},
    {FindingKind::BadPhoto, "bad-photo", Severity::Error, "a photo build cannot make a picture of"},
    {FindingKind::EnlargedPhoto, "enlarged-photo", Severity::Warning,
     "a photo that will be shown enlarged"},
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
