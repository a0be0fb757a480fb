// `ostrivane-tour check` on tours made here with one planted fault each, on the sample tour,
// and from the command line (exit status, --werror, --format json).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "jpeg_writer.h"
#include "support/test_support.h"
#include "tool_run.h"
#include "tourkit/base/finding.h"
#include "tourkit/base/suggest.h"
#include "tourkit/checking/checks.h"

namespace fs = std::filesystem;
using namespace tourkit;

namespace {

// One fill colour for every solid picture written here, so the pictures differ only in size, tag
// or bytes.
constexpr Rgb kGrey{128, 128, 128};

// The hall's description in the good tour; line numbers in the cases below count in it.
const char kHallInfo[] =
    "north.jpg\n"    // 1
    "south.jpg\n"    // 2
    "-\n"            // 3
    "0\n0\n0\n"      // 4-6: point 0
    "2.5\n1.5\n1\n"  // 7-9: point 1
    "-\n"            // 10
    "0\n1\n"         // 11-12: link 0
    "eof\n";         // 13
const char kHallHead[] = "north.jpg\nsouth.jpg\n-\n0\n0\n0\n2.5\n1.5\n1\n-\n";

// The icon is written at 205 by 77, the icon size of the good tour. `data` must end in '/',
// because the room name is appended directly.
void writeRoom(const std::string& data, const std::string& name, const std::string& info) {
  writeSolidJpeg(data + name + "/icon.jpg", 205, 77, kGrey);
  writeFile(data + name + "/info.rm", info);
}

// A tour without a single finding: the room list "hall" and "library", a title, a return
// button and icons at the sizes they are shown at, panoramas of the shape 40:3.
void writeGoodTour(const std::string& dir) {
  // The trailing slash is what writeRoom and the later path joins rely on.
  const std::string data = dir + "/data/";
  writeFile(data + "rooms.inf", "hall\nlibrary\n");
  // The title is 1024 by 768 and the return button 64 by 64. The size-warning case moves them to
  // 320 by 240 and 64 by 32.
  writeSolidJpeg(data + "title.jpg", 1024, 768, kGrey);
  writeSolidJpeg(data + "menu.jpg", 64, 64, kGrey);
  writeRoom(data, "hall", kHallInfo);
  // 80 by 6 is 13.33 to 1, which is exactly 40:3, so no panorama-shape warning arises.
  writeSolidJpeg(data + "hall/north.jpg", 80, 6, kGrey);
  writeSolidJpeg(data + "hall/south.jpg", 80, 6, kGrey);
  // One picture, one point at 0,0 using picture 0, and an empty link section. The picture is used
  // and the room has a point, so there is no UnusedPicture or NoPoints finding.
  writeRoom(data, "library", "pano.jpg\n-\n0\n0\n0\n-\neof\n");
  writeSolidJpeg(data + "library/pano.jpg", 80, 6, kGrey);
}

// Where a finding stands ("path:line") and its kind: the part of a finding that the cases
// below fix. Its severity is the kind's, from the table of kinds.
struct Site {
  // Either the bare path, when the finding has no line, or "path:line", as built in site().
  std::string place;
  FindingKind kind;
  // Needed by EXPECT_EQ on vectors of Site.
  bool operator==(const Site& other) const { return place == other.place && kind == other.kind; }
};

// gtest finds this overload by name and uses it to print a Site in failure messages, showing the
// kind's code rather than a bare enum value.
void PrintTo(const Site& s, std::ostream* out) {
  *out << s.place << " " << findingKind(s.kind).code;
}

// Every case checks severity without listing it: each finding's severity must match its kind's
// entry in the table. A line of 0 leaves out the ":line" part, so {"data/title.jpg", 0} gives
// "data/title.jpg" and {"data/hall/info.rm", 2} gives "data/hall/info.rm:2".
Site site(const Finding& f) {
  EXPECT_EQ(f.severity, findingKind(f.kind).severity) << formatFinding(f);
  return {f.path + (f.line ? ":" + std::to_string(f.line) : ""), f.kind};
}

// readTour must succeed even for tours with planted faults, such as a missing room list; the
// faults are expected only as checkTour findings. EXPECT rather than ASSERT lets checkTour still
// run on what was read.
std::vector<Finding> checkDir(const std::string& dir, bool decode = false) {
  ReadOptions options;
  options.decode = decode;
  TourRead tour;
  std::string error;
  EXPECT_TRUE(readTour(dir, options, tour, error)) << error;
  return checkTour(tour);
}

// Used only in failure messages: one line per finding, with its kind's code, so a mismatch shows
// every finding.
std::string describeAll(const std::vector<Finding>& findings) {
  std::string s;
  for (const Finding& f : findings)
    s += "  " + formatFinding(f) + " [" + findingKind(f.kind).code + "]\n";
  return s;
}

// Replaces only the hall's description; its pictures and icon stay as the good tour wrote them.
void hall(const std::string& dir, const std::string& info) {
  writeFile(dir + "/data/hall/info.rm", info);
}

// Builds a JPEG with varied pixels in a temporary folder and returns its bytes. The cut-short case
// keeps only the first half of them.
std::string jpegBytes(int width, int height) {
  const TempDir folder("ostrivane-jpeg");
  const std::string& dir = folder.path();
  // The casts keep only the low 8 bits, e.g. x = 40, y = 3 gives 283, which becomes 27 for the red
  // channel.
  writeJpeg(dir + "/p.jpg", width, height, [](int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(x * y),
               static_cast<std::uint8_t>(y * 13)};
  });
  // The bytes are read while `folder` is still in scope.
  const std::string bytes = readFile(dir + "/p.jpg");
  return bytes;
}

// One planted fault, applied to a freshly written good tour, with the findings it must produce.
struct Case {
  const char* name;
  // Runs after writeGoodTour on the same directory and edits or removes files in it.
  std::function<void(const std::string& dir)> plant;
  std::vector<Site> expected;  // site() of every finding, in order
  // Empty skips the message check. PlantedFaults looks for this text in any finding; the sphere
  // test looks only in the first.
  std::string message = "";    // a text that the first finding's message holds
  // Passed to ReadOptions::decode; only the truncated-JPEG case sets it, because that fault is
  // found by decoding.
  bool decode = false;
};

}  // namespace

// This is the baseline that makes each planted case's expected list exact: whatever findings
// appear there come from the planted fault alone.
TEST(TourCheck, GoodTourHasNoFinding) {
  const TempDir folder("ostrivane-check");
  const std::string& dir = folder.path();
  writeGoodTour(dir);
  // Decoding is on, so even full decoding of the good tour's pictures must find nothing.
  const std::vector<Finding> findings = checkDir(dir, true);
  EXPECT_TRUE(findings.empty()) << describeAll(findings);
}

// The expected lists are compared whole and in order, so a case that produces an extra finding
// fails even if the named one is present.
TEST(TourCheck, PlantedFaults) {
  // Prefix for sites in the hall's description, e.g. info + "2" is south.jpg's line.
  const std::string info = "data/hall/info.rm:";
  const Case cases[] = {
      // Files the program opens.
      {"room list missing",
       [](const std::string& d) { fs::remove(d + "/data/rooms.inf"); },
       {{"data/rooms.inf", FindingKind::MissingFile}},
       "the room list cannot be opened"},
      {"room list empty",
       [](const std::string& d) { writeFile(d + "/data/rooms.inf", ""); },
       {{"data/rooms.inf", FindingKind::NoRooms}}},
      {"title missing",
       [](const std::string& d) { fs::remove(d + "/data/title.jpg"); },
       {{"data/title.jpg", FindingKind::MissingFile}}},
      {"return button missing",
       [](const std::string& d) { fs::remove(d + "/data/menu.jpg"); },
       {{"data/menu.jpg", FindingKind::MissingFile}}},
      {"icon missing",
       [](const std::string& d) { fs::remove(d + "/data/library/icon.jpg"); },
       {{"data/rooms.inf:2", FindingKind::MissingFile}},
       "the icon of room 'library'"},
      {"description missing",
       [](const std::string& d) { fs::remove(d + "/data/library/info.rm"); },
       {{"data/library/info.rm", FindingKind::MissingFile}}},
      {"picture missing",
       [](const std::string& d) { fs::remove(d + "/data/hall/south.jpg"); },
       {{info + "2", FindingKind::MissingFile}},
       "picture 'south.jpg' cannot be opened"},
      {"picture is a directory",
       [](const std::string& d) {
         // A directory under the picture's name must be reported as a file that cannot be opened,
         // exactly like a missing picture.
         fs::remove(d + "/data/hall/south.jpg");
         fs::create_directory(d + "/data/hall/south.jpg");
       },
       {{info + "2", FindingKind::MissingFile}}},
      {"picture neither JPEG nor PNG",
       [](const std::string& d) { writeFile(d + "/data/hall/south.jpg", "GIF89a\x01\x00"); },
       {{info + "2", FindingKind::BadPicture}},
       "not a JPEG or PNG"},
      {"picture cut short, found by decoding",
       [](const std::string& d) {
         // 320 by 24 is also 40:3, so the truncation is the only fault; only decoding can see it.
         const std::string bytes = jpegBytes(320, 24);
         writeFile(d + "/data/hall/south.jpg", bytes.substr(0, bytes.size() / 2));
       },
       {{info + "2", FindingKind::DamagedPicture}},
       "cut short",
       true},
      // Names that do not match, and the name that would.
      {"room in another case",
       [](const std::string& d) { writeFile(d + "/data/rooms.inf", "Hall\nlibrary\n"); },
       {{"data/rooms.inf:1", FindingKind::MissingRoom}},
       "did you mean 'hall'? (another case)"},
      {"room with a blank at the end",
       [](const std::string& d) { writeFile(d + "/data/rooms.inf", "hall \nlibrary\n"); },
       {{"data/rooms.inf:1", FindingKind::MissingRoom}},
       "did you mean 'hall'? (a blank at the end)"},
      {"room list with a byte-order mark",
       [](const std::string& d) {
         writeFile(d + "/data/rooms.inf", "\xEF\xBB\xBFhall\nlibrary\n");
       },
       {{"data/rooms.inf:1", FindingKind::MissingRoom}},
       "did you mean 'hall'? (a byte-order mark"},
      {"CR left in the last line",
       [](const std::string& d) { writeFile(d + "/data/rooms.inf", "library\nhall\r"); },
       {{"data/rooms.inf:2", FindingKind::MissingRoom}},
       "did you mean 'hall'? (a CR left"},
      {"picture in another case",
       [](const std::string& d) {
         hall(d, "North.jpg\nsouth.jpg\n-\n0\n0\n0\n2.5\n1.5\n1\n-\n0\n1\neof\n");
       },
       {{info + "1", FindingKind::MissingFile}},
       "did you mean 'north.jpg'? (another case)"},
      {"picture one letter off: two letters swapped",
       [](const std::string& d) {
         hall(d, "nroth.jpg\nsouth.jpg\n-\n0\n0\n0\n2.5\n1.5\n1\n-\n0\n1\neof\n");
       },
       {{info + "1", FindingKind::MissingFile}},
       "did you mean 'north.jpg'? (one letter off)"},
      {"picture one letter off and in another case",
       [](const std::string& d) {
         hall(d, "north.jpg\nSouh.jpg\n-\n0\n0\n0\n2.5\n1.5\n1\n-\n0\n1\neof\n");
       },
       {{info + "2", FindingKind::MissingFile}},
       "did you mean 'south.jpg'? (one letter off and another case)"},
      // The description's structure.
      {"section 1 never ends",
       [](const std::string& d) {
         hall(d, "north.jpg\nsouth.jpg\n0\n0\n0\n2.5\n1.5\n1\n-\n0\n1\neof\n");
       },
       {{info + "3", FindingKind::SectionNeverEnds}},
       "its line '-' is missing before this line"},
      {"end of section 1 with a blank after it",
       [](const std::string& d) {
         hall(d, "north.jpg\nsouth.jpg\n- \n0\n0\n0\n2.5\n1.5\n1\n-\n0\n1\neof\n");
       },
       {{info + "3", FindingKind::SectionNeverEnds}},
       "this line, '- ', is not exactly '-'"},
      {"more rooms than the menu shows",
       [](const std::string& d) {
         std::string names = "hall\nlibrary\n";
         for (int i = 2; i < 11; ++i) {
           const std::string name = "room" + std::to_string(i);
           names += name + "\n";
           // Each added room gets an icon, a description and a 40:3 panorama, so being off the
           // menu is the only fault.
           writeRoom(d + "/data/", name, "pano.jpg\n-\n0\n0\n0\n-\neof\n");
           writeSolidJpeg(d + "/data/" + name + "/pano.jpg", 80, 6, kGrey);
         }
         writeFile(d + "/data/rooms.inf", names);
       },
       {{"data/rooms.inf:11", FindingKind::RoomOffMenu}},
       "1 room is listed after the 10 the menu shows, 'room10': its icon lies below"},
      {"many rooms past the menu, one finding with their count",
       [](const std::string& d) {
         std::string names = "hall\nlibrary\n";
         for (int i = 2; i < 10; ++i) {
           const std::string name = "room" + std::to_string(i);
           names += name + "\n";
           writeRoom(d + "/data/", name, "pano.jpg\n-\n0\n0\n0\n-\neof\n");
           writeSolidJpeg(d + "/data/" + name + "/pano.jpg", 80, 6, kGrey);
         }
         // Folders that are not there, an empty line and a last line without LF: counted,
         // never looked for.
         writeFile(d + "/data/rooms.inf", names + "gone\n\nlost\r\nlast");
       },
       {{"data/rooms.inf:11", FindingKind::RoomOffMenu}},
       "4 rooms are listed after the 10 the menu shows, from 'gone' on: their icons"},
      {"file ends in section 2",
       [](const std::string& d) { hall(d, "north.jpg\nsouth.jpg\n-\n0\n0\n0\n2.5\n1.5\n1\n"); },
       {{info + "9", FindingKind::CutShort}},
       "the file ends in section 2"},
      {"file ends inside a point",
       [](const std::string& d) { hall(d, "north.jpg\nsouth.jpg\n-\n0\n0\n0\n2.5\n1.5\n"); },
       {{info + "2", FindingKind::UnusedPicture}, {info + "8", FindingKind::CutShort}}},
      {"file ends inside a link",
       [](const std::string& d) { hall(d, std::string(kHallHead) + "0\n1\n1\n"); },
       {{info + "13", FindingKind::CutShort}},
       "first line of link 1"},
      {"description is a directory",
       [](const std::string& d) {
         // As with a picture, a directory in the description's place counts as a description that
         // cannot be opened.
         fs::remove(d + "/data/library/info.rm");
         fs::create_directory(d + "/data/library/info.rm");
       },
       {{"data/library/info.rm", FindingKind::MissingFile}}},
      {"description empty",
       [](const std::string& d) { writeFile(d + "/data/library/info.rm", ""); },
       {{"data/library/info.rm", FindingKind::EmptyDescription}}},
      {"file ends in section 1",
       [](const std::string& d) { writeFile(d + "/data/library/info.rm", "pano.jpg\n"); },
       {{"data/library/info.rm:1", FindingKind::CutShort}},
       "the file ends in section 1"},
      {"room without points",
       [](const std::string& d) {
         writeFile(d + "/data/library/info.rm", "pano.jpg\n-\n-\neof\n");
       },
       {{"data/library/info.rm:3", FindingKind::NoPoints}}},
      // Indices.
      {"picture index out of range",
       [](const std::string& d) {
         hall(d, "north.jpg\nsouth.jpg\n-\n0\n0\n0\n2.5\n1.5\n5\n-\n0\n1\neof\n");
       },
       {{info + "2", FindingKind::UnusedPicture}, {info + "9", FindingKind::PictureIndex}},
       "picture 'south.jpg' is loaded but no point uses it"},
      {"link index out of range",
       [](const std::string& d) { hall(d, std::string(kHallHead) + "0\n7\neof\n"); },
       {{info + "12", FindingKind::LinkIndex}},
       "link 0 names point 7, but the room has 2 points (0 to 1)"},
      // Points no press reaches.
      {"point too far from the others",
       [](const std::string& d) {
         hall(d, "north.jpg\nsouth.jpg\n-\n0\n0\n0\n2.5\n1.5\n1\n20\n0\n1\n-\n0\n1\neof\n");
       },
       {{info + "10", FindingKind::Unreachable}},
       "point 2 can never be shown: it is too far from every point that can be shown to appear on "
       "its mini-map: 17.6 units from point 1; the mini-map shows 6.7 units to either side and "
       "5.0 above and below the current point"},
      {"point whose circle is mostly under another's",
       [](const std::string& d) {
         // Point 2 sits 0.05 units above point 1: close enough to be mostly covered, but not the
         // same place.
         hall(d, "north.jpg\nsouth.jpg\n-\n0\n0\n0\n2.5\n1.5\n1\n2.5\n1.55\n0\n-\n0\n1\neof\n");
       },
       {{info + "10", FindingKind::CoveredPoint}},
       "point 2 lies under point 1's circle: "},
      {"point hidden under another",
       [](const std::string& d) {
         hall(d, "north.jpg\nsouth.jpg\n-\n0\n0\n0\n2.5\n1.5\n1\n2.5\n1.5\n0\n-\n0\n1\neof\n");
       },
       {{info + "10", FindingKind::Unreachable}, {info + "10", FindingKind::SamePlace}},
       "point 2 can never be shown: it is hidden under point 1, which has a lower index"},
      // Pictures that work but look or cost worse.
      {"panorama far from 40:3",
       [](const std::string& d) { writeSolidJpeg(d + "/data/hall/south.jpg", 80, 30, kGrey); },
       {{info + "2", FindingKind::PanoramaShape}},
       "stretched 5 times across"},
      {"panorama wider than drivers take",
       [](const std::string& d) { writeSolidJpeg(d + "/data/hall/south.jpg", 8400, 630, kGrey); },
       {{info + "2", FindingKind::LargePicture}},
       "8400 by 630 pixels, larger than 8192"},
      {"icon, title and button far from their shown sizes",
       [](const std::string& d) {
         // The icon (400 by 400 against 205 by 77), the title (320 by 240 against 1024 by 768) and
         // the button (64 by 32 against 64 by 64) each give a PictureSize warning. The icon's
         // stands at library's line in the room list.
         writeSolidJpeg(d + "/data/library/icon.jpg", 400, 400, kGrey);
         writeSolidJpeg(d + "/data/title.jpg", 320, 240, kGrey);
         writeSolidJpeg(d + "/data/menu.jpg", 64, 32, kGrey);
       },
       {{"data/rooms.inf:2", FindingKind::PictureSize},
        {"data/title.jpg", FindingKind::PictureSize},
        {"data/menu.jpg", FindingKind::PictureSize}}},
      // The description's entries.
      {"picture no point uses",
       [](const std::string& d) {
         writeFile(d + "/data/library/info.rm", "pano.jpg\npano.jpg\n-\n0\n0\n0\n-\neof\n");
       },
       {{"data/library/info.rm:2", FindingKind::UnusedPicture}}},
      {"link from a point to itself",
       [](const std::string& d) { hall(d, std::string(kHallHead) + "0\n1\n1\n1\neof\n"); },
       {{info + "13", FindingKind::SelfLink}}},
      {"link repeated the other way round",
       [](const std::string& d) { hall(d, std::string(kHallHead) + "0\n1\n1\n0\neof\n"); },
       {{info + "13", FindingKind::RepeatedLink}},
       "link 1 (points 1 and 0) repeats link 0"},
      {"odd number of link lines",
       [](const std::string& d) { hall(d, std::string(kHallHead) + "1\neof\n"); },
       {{info + "12", FindingKind::OddLinkLines}},
       "the end mark 'eof' here is read as point 0"},
      {"text after the end mark",
       [](const std::string& d) { hall(d, std::string(kHallInfo) + "0\n1\n"); },
       {{info + "14", FindingKind::TextAfterEnd}},
       "(line 13 ends it)"},
      {"picture name as a picture index",
       [](const std::string& d) {
         hall(d, "north.jpg\nsouth.jpg\n-\n0\n0\n0\n2.5\n1.5\nlounge_b.jpg\n-\n0\n1\neof\n");
       },
       {{info + "2", FindingKind::UnusedPicture}, {info + "9", FindingKind::NotANumber}}},
      {"decimal comma",
       [](const std::string& d) {
         // A comma instead of a point: the number is still read, as 2, but a finding names the
         // line.
         hall(d, "north.jpg\nsouth.jpg\n-\n0\n0\n0\n2,5\n1.5\n1\n-\n0\n1\neof\n");
       },
       {{info + "7", FindingKind::NotANumber}},
       "the x of point 1: '2,5' is not wholly a number: it is read as 2"},
      {"EOF in capitals",
       [](const std::string& d) { hall(d, std::string(kHallHead) + "EOF\n1\neof\n"); },
       {{info + "11", FindingKind::NotANumber}},
       "'EOF' in capitals is read as index 0"},
  };
  // Each case gets its own temporary tour, so no planted fault leaks into the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir folder("ostrivane-check");
    const std::string& dir = folder.path();
    writeGoodTour(dir);
    c.plant(dir);
    const std::vector<Finding> findings = checkDir(dir, c.decode);
    std::vector<Site> got;
    for (const Finding& f : findings) got.push_back(site(f));
    EXPECT_EQ(got, c.expected) << describeAll(findings);
    // Skipped when there are no findings, because EXPECT_EQ above has already failed in that case.
    if (!c.message.empty() && !findings.empty()) {
      bool found = false;
      // The text may appear in any of the findings, not only the first.
      for (const Finding& f : findings) found |= f.message.find(c.message) != std::string::npos;
      EXPECT_TRUE(found) << "no message holds \"" << c.message << "\":\n" << describeAll(findings);
    }
  }
}

TEST(TourCheck, ASphereRoomsTileFileAndTilesAreCheckedWithTheirLines) {
  // The hall's two pictures as spheres of 64 by 32 in tiles of 32: lines 4-5 and 10-11.
  const std::string good = "64\n32\n32\nn0.jpg\nn1.jpg\n-\n64\n32\n32\ns0.jpg\ns1.jpg\n-\neof\n";
  // Writes all four tiles at 32 by 32 before the sphere file, so a case differs only in the text
  // or in the files it changes afterwards.
  const auto spheres = [](const std::string& dir, const std::string& text) {
    for (const char* t : {"n0.jpg", "n1.jpg", "s0.jpg", "s1.jpg"})
      writeSolidJpeg(dir + "/data/hall/" + t, 32, 32, kGrey);
    writeFile(dir + "/data/hall/sphere.rm", text);
  };
  // Findings about spheres stand in sphere.rm by its lines, not in info.rm.
  const std::string at = "data/hall/sphere.rm:";
  const Case cases[] = {
      {"a good sphere room", [&](const std::string& d) { spheres(d, good); }, {}},
      {"a fault at its line",
       [&](const std::string& d) { spheres(d, "64\n32\n32\nn0.jpg\n-\n"); },
       {{at + "5", FindingKind::SphereFile}},
       "the sphere's block ends after 1 of its 2 tiles; the program shows the room as its band"},
      {"another count of spheres than pictures",
       [&](const std::string& d) { spheres(d, "64\n32\n32\nn0.jpg\nn1.jpg\n-\neof\n"); },
       {{at + "7", FindingKind::SphereFile}},
       "it gives 1 spheres for the 2 pictures of its info.rm"},
      {"a missing tile, a tile of another size",
       [&](const std::string& d) {
         spheres(d, good);
         std::filesystem::remove(d + "/data/hall/n1.jpg");
         writeSolidJpeg(d + "/data/hall/s0.jpg", 16, 32, kGrey);
       },
       {{at + "5", FindingKind::MissingFile}, {at + "10", FindingKind::SphereFile}},
       "tile 'n1.jpg' cannot be opened"},
      {"a tile that is no picture",
       [&](const std::string& d) {
         spheres(d, good);
         writeFile(d + "/data/hall/s1.jpg", "text");
       },
       {{at + "11", FindingKind::BadPicture}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir folder("ostrivane-check");
    const std::string& dir = folder.path();
    writeGoodTour(dir);
    c.plant(dir);
    // Decoding is always on here, so tiles are checked as deeply as the reader goes.
    const std::vector<Finding> findings = checkDir(dir, true);
    std::vector<Site> sites;
    for (const Finding& f : findings) sites.push_back(site(f));
    EXPECT_EQ(sites, c.expected) << describeAll(findings);
    if (!c.message.empty() && !findings.empty()) {
      // Only the first finding's message is checked in this test.
      EXPECT_NE(findings[0].message.find(c.message), std::string::npos) << findings[0].message;
    }
  }
}

TEST(TourCheck, PictureIndexOutOfRangeNamesTheListedPicturesRange) {
  const TempDir folder("ostrivane-check");
  const std::string& dir = folder.path();
  writeGoodTour(dir);
  hall(dir, "north.jpg\nsouth.jpg\nwest.jpg\n-\n0\n0\n0\n1\n1\n1\n2\n2\n5\n-\n0\n1\neof\n");
  // west.jpg exists at 40:3, so the remaining findings concern indices. Picture 2 is unused, which
  // is why the output is searched rather than compared whole.
  writeSolidJpeg(dir + "/data/hall/west.jpg", 80, 6, kGrey);
  std::string all;
  // formatFinding gives "path:line: severity: message", which is the form the search below
  // expects.
  for (const Finding& f : checkDir(dir)) all += formatFinding(f) + "\n";
  EXPECT_NE(all.find("data/hall/info.rm:13: error: point 2 uses picture 5, but the room lists 3 "
                     "pictures (0 to 2)\n"),
            std::string::npos)
      << all;
}

TEST(TourCheck, SampleTourHasNoFinding) {
  // The sample tour's folder comes from a build-time macro and is checked with decoding on.
  const std::vector<Finding> findings = checkDir(OSTRIVANE_SAMPLE_TOUR_DIR, true);
  EXPECT_TRUE(findings.empty()) << describeAll(findings);
}

namespace {

// Tags the JPEG at path with an EXIF orientation, as a phone tags a photo taken upright.
void tagOrientation(const std::string& path, int orientation) {
  // -n sets the tag as its number, and -overwrite_original leaves no backup copy beside the
  // picture. The path is single-quoted for the shell.
  const std::string command =
      "exiftool -q -n -overwrite_original -Orientation=" + std::to_string(orientation) + " '" +
      path + "'";
  // In a void helper, ASSERT returns only from this function; the calling test goes on.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Keeps the findings of one kind, in their original order.
std::vector<Finding> ofKind(const std::vector<Finding>& findings, FindingKind kind) {
  std::vector<Finding> out;
  for (const Finding& f : findings)
    if (f.kind == kind) out.push_back(f);
  return out;
}

}  // namespace

TEST(TourCheck, ExifOrientationOfEveryPictureShownIsNamedWithWhatItMeans) {
  struct Picture {
    const char* path;   // under the tour
    const char* place;  // where its findings stand
    std::vector<int> orientations;
  };
  // Each picture role is tested: the hall's first panorama (reported at its info.rm line), the
  // hall's icon (at its room-list line), the title and the button (by path). An orientation of 0
  // means the picture is left untagged.
  const Picture pictures[] = {{"data/hall/north.jpg", "data/hall/info.rm:1", {0, 1, 3, 6, 8}},
                              {"data/hall/icon.jpg", "data/rooms.inf:1", {0, 1, 3, 6, 8}},
                              {"data/title.jpg", "data/title.jpg", {6}},
                              {"data/menu.jpg", "data/menu.jpg", {2}}};
  // Only the tags above 1 used in `pictures` need a meaning; at() would throw for any other.
  const std::map<int, const char*> meaning = {{2, "(mirrored left to right)"},
                                              {3, "(rotated 180°)"},
                                              {6, "(rotated 90° clockwise)"},
                                              {8, "(rotated 90° anticlockwise)"}};
  for (const Picture& picture : pictures)
    for (const int orientation : picture.orientations) {
      SCOPED_TRACE(std::string(picture.path) + " orientation " + std::to_string(orientation));
      const TempDir folder("ostrivane-check-exif");
      const std::string& dir = folder.path();
      writeGoodTour(dir);
      // With 0, nothing is tagged, so the good tour stays untouched.
      if (orientation) tagOrientation(dir + "/" + picture.path, orientation);
      // Decoding must neither add nor hide the orientation finding.
      for (const bool decode : {false, true}) {
        const std::vector<Finding> findings = checkDir(dir, decode);
        // Untagged (0) and tagged upright (1) must both give no finding.
        if (orientation <= 1) {
          EXPECT_TRUE(findings.empty()) << describeAll(findings);
          continue;
        }
        // Exactly one finding: the tag alone, with no shape or size warning, because a solid
        // picture keeps its size under these tags.
        ASSERT_EQ(findings.size(), 1u) << describeAll(findings);
        EXPECT_EQ(site(findings[0]), (Site{picture.place, FindingKind::ExifOrientation}));
        const std::string& m = findings[0].message;
        // e.g. orientation 6 must read "EXIF orientation 6 (rotated 90° clockwise)".
        EXPECT_NE(m.find("EXIF orientation " + std::to_string(orientation) + " " +
                         meaning.at(orientation)),
                  std::string::npos)
            << m;
        EXPECT_NE(m.find("shows the pixels as stored"), std::string::npos) << m;
        EXPECT_NE(m.find("ostrivane-tour build"), std::string::npos) << m;
      }
    }
}

TEST(TourCheck, AQuarterTurnTagIsNamedAsTheCauseOfAShapeOrSizeWarning) {
  // A portrait-tagged 300 by 4000 panorama is 4000 by 300 once turned, 40:3; the title tagged
  // so at 768 by 1024 is shown at its size once turned. Tagged 3 (upside down), the same
  // panorama stays out of shape, and the finding says nothing of its shape.
  struct Case {
    const char* path;
    int width, height, orientation;
    Site site;
    FindingKind warning;
    std::string says, saysNot;
  };
  // For north.jpg, 300 by 4000 tagged 6 becomes 4000 by 300 once turned, which is 13.33 to 1, or
  // 40:3. For the title, 768 by 1024 tagged 8 becomes 1024 by 768.
  const Case cases[] = {
      {"data/hall/north.jpg",
       300,
       4000,
       6,
       {"data/hall/info.rm:1", FindingKind::ExifOrientation},
       FindingKind::PanoramaShape,
       "300 by 4000 pixels, where the photo is meant to be 4000 by 300, the panorama shape 40:3: "
       "the tag, not the photo, is why it is shown out of shape",
       ""},
      {"data/title.jpg",
       768,
       1024,
       8,
       {"data/title.jpg", FindingKind::ExifOrientation},
       FindingKind::PictureSize,
       "near the size it is shown at: the tag, not the picture",
       ""},
      {"data/hall/north.jpg",
       300,
       4000,
       3,
       {"data/hall/info.rm:1", FindingKind::ExifOrientation},
       FindingKind::PanoramaShape,
       "(rotated 180°)",
       "meant to be"},
  };
  // Each case rewrites one picture at its own size and then tags it. The orientation finding must
  // come first and the shape or size warning second.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " orientation " + std::to_string(c.orientation));
    const TempDir folder("ostrivane-check-exif");
    const std::string& dir = folder.path();
    writeGoodTour(dir);
    writeSolidJpeg(dir + "/" + c.path, c.width, c.height, kGrey);
    tagOrientation(dir + "/" + c.path, c.orientation);
    const std::vector<Finding> findings = checkDir(dir);
    ASSERT_EQ(findings.size(), 2u) << describeAll(findings);
    EXPECT_EQ(site(findings[0]), c.site);
    EXPECT_EQ(findings[1].kind, c.warning) << describeAll(findings);
    EXPECT_NE(findings[0].message.find(c.says), std::string::npos) << findings[0].message;
    // Checked only when set, because find("") always succeeds at 0.
    if (!c.saysNot.empty()) {
      EXPECT_EQ(findings[0].message.find(c.saysNot), std::string::npos) << findings[0].message;
    }
  }
}

TEST(TourCheck, APngOrADamagedExifBlockHasNoOrientation) {
  const TempDir folder("ostrivane-check-exif");
  const std::string& dir = folder.path();
  writeGoodTour(dir);
  std::string info = kHallInfo;
  // "north.jpg" is 9 characters, the same length as "north.png", so the rest of kHallInfo keeps
  // its lines.
  info.replace(0, 9, "north.png");
  hall(dir, info);
  writePng(dir + "/data/hall/north.png", 80, 6, [](int, int) { return kGrey; });
  // A PNG carries no EXIF orientation here, so the tour must stay free of findings.
  EXPECT_TRUE(checkDir(dir).empty()) << describeAll(checkDir(dir));

  // The tagged icon's EXIF block, damaged where exiv2 has to trust it: its byte order, the
  // place of its first directory, that directory's count of entries, the orientation's count.
  const std::string icon = dir + "/data/hall/icon.jpg";
  // Baseline: the tag given to the undamaged icon yields exactly one orientation finding.
  tagOrientation(icon, 6);
  ASSERT_EQ(ofKind(checkDir(dir), FindingKind::ExifOrientation).size(), 1u);
  const std::string tagged = readFile(icon);
  // The pattern is built with an explicit length of 6, because a plain literal would stop at its
  // first NUL byte. The TIFF header starts right after the pattern.
  const std::size_t tiff = tagged.find(std::string("Exif\0\0", 6)) + 6;
  ASSERT_LT(tiff, tagged.size());
  // In TIFF, "MM" means big-endian numbers; anything else is read as little-endian here.
  const bool big = tagged.compare(tiff, 2, "MM") == 0;
  // Reads a 2- or 4-byte number in the file's byte order. Little-endian bytes 08 00 00 00 give 8;
  // the same bytes big-endian give 134217728.
  auto number = [&](std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(tagged[at + i]))
           << 8 * (big ? bytes - 1 - i : i);
    return v;
  };
  // The 4 bytes at TIFF offset 4 give the first directory's offset, counted from the start of the
  // TIFF header.
  const std::size_t ifd = tiff + number(tiff + 4, 4);
  std::size_t orientationEntry = 0;
  // A directory is a 2-byte entry count followed by 12-byte entries, each starting with its 2-byte
  // tag; 0x0112 is the TIFF orientation tag.
  for (std::uint32_t i = 0; i < number(ifd, 2); ++i)
    if (number(ifd + 2 + 12 * i, 2) == 0x0112) orientationEntry = ifd + 2 + 12 * i;
  // 0 means the orientation entry was not found. A real entry lies past the TIFF start, so it can
  // never be at offset 0.
  ASSERT_NE(orientationEntry, 0u);
  // Each damage overwrites bytes at one offset: the byte-order mark, the first-directory offset,
  // the entry count, and the count field that follows an entry's 2-byte tag and 2-byte type.
  const std::pair<const char*, std::pair<std::size_t, std::string>> damages[] = {
      {"byte order", {tiff, "XY"}},
      {"first directory", {tiff + 4, "\x7f\xff\xff\xf0"}},
      {"entries", {ifd, "\xff\xff"}},
      {"orientation's count", {orientationEntry + 4, "\x7f\xff\xff\xff"}}};
  // Each damage is applied alone to a fresh copy of the tagged bytes, then written over the icon.
  for (const auto& [what, damage] : damages) {
    SCOPED_TRACE(what);
    std::string bytes = tagged;
    bytes.replace(damage.first, damage.second.size(), damage.second);
    writeFile(icon, bytes);
    for (const bool decode : {false, true}) {
      const std::vector<Finding> findings = checkDir(dir, decode);
      EXPECT_TRUE(ofKind(findings, FindingKind::ExifOrientation).empty()) << describeAll(findings);
    }
    // Nor does exiv2 speak on the command line: check's output is its findings alone.
    const ToolResult r = runTourTool({"check", dir});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0) << r.out;
  }
}

namespace {
// status stays -1 when the shell did not exit normally, e.g. when it was killed by a signal.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs ostrivane-tour with arguments (already shell-quoted where needed).
ToolRun runTool(const std::string& args) {
  const TempDir folder("ostrivane-run");
  const std::string& dir = folder.path();
  // The parentheses run the arguments in a subshell, so the redirections capture every command of
  // a compound line such as "a && cd d && b".
  const std::string command =
      std::string("(") + OSTRIVANE_TOUR + " " + args + ") >" + dir + "/out 2>" + dir + "/err";
  // system returns a wait status; WIFEXITED and WEXITSTATUS extract the exit code from it.
  const int raw = std::system(command.c_str());
  ToolRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Both files are read before `folder` leaves scope.
  r.out = readFile(dir + "/out");
  r.err = readFile(dir + "/err");
  return r;
}
}  // namespace

TEST(TourCheckCommand, PicturesThatLieAboutTheirSizeAreErrorsFromTheirHeadersAlone) {
  // The picture fuzzer's 145 bytes claiming 65280 by 65023 pixels, and their kin, as the title,
  // an icon and panoramas: with --decode or without, each is one error naming it, and the
  // checker never holds more than a small picture's worth of memory.
  const TempDir folder("ostrivane-check-lies");
  const std::string& dir = folder.path();
  writeGoodTour(dir);
  // One size-lying JPEG for each role the checker reads: the title, an icon, both hall panoramas
  // and the library's panorama.
  const std::vector<std::pair<std::string, SizeLie>> lies = {
      {"data/title.jpg", SizeLie::AfterLargeComment},
      {"data/hall/icon.jpg", SizeLie::Restart},
      {"data/hall/north.jpg", SizeLie::Tem},
      {"data/hall/south.jpg", SizeLie::FillBytes},
      {"data/library/pano.jpg", SizeLie::Baseline}};
  for (const auto& [path, lie] : lies) writeFile(dir + "/" + path, sizeLieJpeg(lie));
  for (const bool decode : {false, true}) {
    std::vector<std::string> args = {"check", dir};
    // "--decode" goes between "check" and the tour directory.
    if (decode) args.insert(args.begin() + 1, "--decode");
    const ToolResult r = runTourTool(args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    // One error line each, naming the picture (the title by its path, the others by the name
    // their room gives them), and nothing else.
    std::size_t errors = 0, refusals = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      // Each comparison adds 1 when true and 0 when false.
      errors += line.find(": error: ") != std::string::npos;
      refusals += line.find("picture too large: its header claims 65280 by 65023 pixels") !=
                  std::string::npos;
    }
    EXPECT_EQ(errors, lies.size()) << r.out;
    EXPECT_EQ(refusals, lies.size()) << r.out;
    // The title is named by its path; the icon by its path in quotes; the panoramas by the names
    // their rooms list.
    for (const char* name : {"data/title.jpg: error", "'data/hall/icon.jpg'", "'north.jpg'",
                             "'south.jpg'", "'pano.jpg'"})
      EXPECT_NE(r.out.find(name), std::string::npos) << name << " in\n" << r.out;
    // 100 × 1024 KiB is 100 MiB of peak resident memory, far below what pictures of the claimed
    // size would take.
    EXPECT_LT(r.peakKiB, 100 * 1024)
        << "peak resident memory of check" << (decode ? " --decode" : "");
  }
}

TEST(TourCheckCommand, ExitStatusSummaryWerrorAndJson) {
  const TempDir folder("ostrivane-check");
  const std::string& dir = folder.path();
  writeGoodTour(dir);
  ToolRun r = runTool("check " + dir);
  EXPECT_EQ(r.status, 0);
  // With no finding, the output is exactly the summary line.
  EXPECT_EQ(r.out, "0 errors, 0 warnings\n");

  // One warning: passes, unless warnings count as errors.
  writeSolidJpeg(dir + "/data/hall/south.jpg", 80, 30, kGrey);
  r = runTool("check " + dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("data/hall/info.rm:2: warning: picture 'south.jpg' is 80 by 30 pixels"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n0 errors, 1 warning\n"), std::string::npos) << r.out;
  // --werror turns the warning into an error, so the exit status becomes 1 and the line says
  // "error".
  r = runTool("check --werror " + dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("data/hall/info.rm:2: error: "), std::string::npos) << r.out;

  // The working directory is the default tour.
  r = runTool("check --format json " + dir);
  EXPECT_EQ(r.status, 0);
  // The JSON output must carry the same site and severity as the text output.
  EXPECT_NE(r.out.find("{\"path\": \"data/hall/info.rm\", \"line\": 2, \"severity\": \"warning\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find(std::string("\"code\": \"") + findingKind(FindingKind::PanoramaShape).code + "\""),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"errors\": 0, \"warnings\": 1}"), std::string::npos) << r.out;

  // Removing the title adds an error, while the shape warning remains: "1 error, 1 warning", with
  // status 1.
  fs::remove(dir + "/data/title.jpg");
  r = runTool("check " + dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("data/title.jpg: error: the title picture cannot be opened"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n1 error, 1 warning\n"), std::string::npos) << r.out;

  // A tour directory that does not exist gives status 2, nothing on standard output, and an error
  // message naming the path.
  r = runTool("check " + dir + "/nowhere");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("nowhere"), std::string::npos) << r.err;
}

TEST(TourCheckCommand, DefaultTourIsTheWorkingDirectory) {
  const TempDir folder("ostrivane-check");
  const std::string& dir = folder.path();
  writeGoodTour(dir);
  // The second check runs only if the first exits 0. It runs with no directory argument from
  // inside the tour, so each run adds one summary line.
  const ToolRun r =
      runTool("check --decode " + dir + " && cd " + dir + " && " OSTRIVANE_TOUR " check");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "0 errors, 0 warnings\n0 errors, 0 warnings\n");
}

TEST(TourCheckCommand, HelpVersionAndBadCommandLines) {
  struct C {
    const char* args;
    int status;
    const char* out;  // text standard output holds
    const char* err;  // and standard error
  } cases[] = {
      {"--help", 0, "check", ""},
      {"check --help", 0, "--werror", ""},
      {"plan --help", 0, "--output", ""},
      {"--version", 0, "ostrivane-tour ", ""},
      {"check --bogus", 2, "", ""},
      {"check --format xml .", 2, "", ""},
      {"", 2, "", "a command is required: init, check, plan, build, web or edit"},
      {"plan .", 2, "", ""},
      {"frobnicate", 2, "",
       "'frobnicate' is not a command; the commands are init, check, plan, build"},
      {"build d.toml -o ''", 2, "", "an empty name is no folder to write in"},
      {"web . -o ''", 2, "", "an empty name is no folder to write in"},
      {"build d.toml -o out -j abc", 2, "", "a whole number from 1 to 256, not abc"},
      {"build d.toml -o out -j 100000", 2, "", "a whole number from 1 to 256, not 100000"},
      {"build d.toml -o out -j 0", 2, "", "a whole number from 1 to 256, not 0"},
  };
  for (const C& c : cases) {
    const ToolRun r = runTool(c.args);
    // 0 for help and version, 2 for every malformed command line.
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args << ": " << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
  }
}

namespace {
// The rows of a Markdown table (after its heading row and its rule), cell by cell.
std::vector<std::vector<std::string>> tableRows(const std::string& markdown) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(markdown);
  int seen = 0;
  for (std::string line; std::getline(lines, line);) {
    // Only lines that start with "| " and end with " |" count as table rows; other lines of the
    // document are skipped.
    if (line.rfind("| ", 0) != 0 || line.size() < 4 || line.compare(line.size() - 2, 2, " |") != 0)
      continue;
    // The first two such lines are the heading and the rule below it.
    if (++seen <= 2) continue;
    std::vector<std::string>& row = rows.emplace_back();
    // Strips the leading "| " and the trailing " |", so "| a | b |" leaves "a | b".
    const std::string inner = line.substr(2, line.size() - 4);
    for (std::size_t start = 0;;) {
      const std::size_t bar = inner.find(" | ", start);
      // When bar is npos, substr takes the rest of the line; "a | b" gives "a" and then "b".
      row.push_back(inner.substr(start, bar - start));
      if (bar == std::string::npos) break;
      start = bar + 3;
    }
  }
  return rows;
}
}  // namespace

// What authors read of the kinds of finding, docs/findings.md, is what the tool lists: the
// same rows in the same order, so that neither drifts from the other. The list needs no tour.
TEST(FindingKinds, CheckListsThemAsTheDocumentTablesThem) {
  // An empty directory as the working directory shows the list is produced without any tour
  // present.
  const TempDir empty("ostrivane-kinds");
  const ToolResult listed = runTourTool({"check", "--list-findings"}, empty.path());
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.err, "");
  std::vector<std::vector<std::string>> fromTool;
  std::istringstream lines(listed.out);
  // The tool prints one line per kind, with three tab-separated cells, compared row by row with
  // the document's table.
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string>& row = fromTool.emplace_back();
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) row.push_back(cell);
    EXPECT_EQ(row.size(), 3u) << line;
  }
  // One listed line for each entry of kFindingKinds.
  EXPECT_EQ(fromTool.size(), std::size(kFindingKinds));
  EXPECT_EQ(tableRows(readFile(OSTRIVANE_FINDINGS_DOC)), fromTool)
      << "docs/findings.md differs from ostrivane-tour check --list-findings";
}

TEST(SampleTourCommand, HelpAndVersionWriteNothing) {
  const TempDir folder("ostrivane-gen");
  const std::string& dir = folder.path();
  struct C {
    const char* args;
    int status;
  } cases[] = {{"--help", 0}, {"--version", 0}, {"--bogus", 2}, {"", 2}, {"a b", 2}};
  for (const C& c : cases) {
    // Each run starts in the empty folder with its output discarded; only the exit status is
    // checked.
    const std::string command =
        "cd " + dir + " && " OSTRIVANE_SAMPLE_TOUR " " + c.args + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << c.args;
  }
  // Covers every case above, the failing ones included: none may create a file.
  EXPECT_TRUE(fs::is_empty(dir)) << "the generator wrote into " << dir;
}

TEST(FindingsJson, EveryByteOfANameBecomesValidJsonText) {
  // A room list can name a folder in any bytes; JSON holds only UTF-8 text.
  const Finding f =
      makeFinding(FindingKind::MissingFile, "data/caf\xc3\xa9\xff\"\n/info.rm", 3, "x");
  const std::string json = findingsJson({f});
  EXPECT_NE(json.find("\"path\": \"data/caf\xc3\xa9\\\\xff\\\"\\u000a/info.rm\""),
            std::string::npos)
      << json;
  // The text form writes the stray byte and the newline as \xNN escapes but leaves the quote as it
  // is.
  EXPECT_EQ(formatFinding(f), "data/caf\xc3\xa9\\xff\"\\x0a/info.rm:3: error: x");
}

TEST(FindingKinds, EachKindHasItsOwnCodeAndTheSeverityItIsMadeWith) {
  // A code that is already in the set makes insert report false, which flags two kinds sharing one
  // code.
  std::set<std::string> codes;
  for (const FindingKindInfo& k : kFindingKinds) {
    EXPECT_TRUE(codes.insert(k.code).second) << k.code << " names two kinds";
    // makeFinding must give a finding the severity listed for its kind.
    const Finding f = makeFinding(k.kind, "data/rooms.inf", 1, "x");
    EXPECT_EQ(f.severity, k.severity) << k.code;
  }
}

TEST(FindingsText, PlaceAsFarAsItIsKnown) {
  const struct {
    int line, column;
    FindingKind kind;
    const char* text;
  } cases[] = {
      {0, 0, FindingKind::DescriptionMistake, "tour.toml: error: m"},
      {0, 4, FindingKind::DescriptionMistake, "tour.toml: error: m"},
      {3, 0, FindingKind::CoveredPoint, "tour.toml:3: warning: m"},
      {3, 7, FindingKind::CoveredPoint, "tour.toml:3:7: warning: m"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatFinding(makeFinding(c.kind, "tour.toml", c.line, "m", c.column)), c.text);
}

TEST(TourCheck, AnEndlessLineIsReportedOnceAndCostsNeitherMemoryNorPagesOfOutput) {
  // 64 MB of one line, as a sparse file: the room list, then a room's description.
  const TempDir folder("ostrivane-check-endless");
  const std::string& dir = folder.path();
  writeGoodTour(dir);
  // plan also needs an output folder, given with -o inside the tour's temporary directory.
  auto argsOf = [&](const std::string& command) {
    std::vector<std::string> args = {command, dir};
    if (command == "plan") args.insert(args.end(), {"-o", dir + "/plans"});
    return args;
  };
  // Each command's peak memory on the good tour: an endless line may add a few pages, never
  // the file's 64 MB. (Against the same run rather than a fixed size: the sanitizer build's
  // allocator holds far more of its own.)
  std::map<std::string, long> good;
  // Baseline peaks on the good tour, measured per command.
  for (const char* command : {"check", "plan"})
    good[command] = runTourTool(argsOf(command)).peakKiB;
  for (const char* path : {"data/rooms.inf", "data/hall/info.rm"}) {
    SCOPED_TRACE(path);
    const std::string file = dir + "/" + path;
    // The original contents are kept so they can be restored after the check.
    const std::string kept = readFile(file);
    writeFile(file, "x");
    ASSERT_EQ(truncate(file.c_str(), 64 << 20), 0);
    for (const char* command : {"check", "plan"}) {
      const ToolResult r = runTourTool(argsOf(command));
      // At most 16 MiB above the command's baseline peak.
      EXPECT_LT(r.peakKiB, good[command] + 16 * 1024) << command;
      // Together, standard output and standard error stay under 64 KiB.
      EXPECT_LT(r.out.size() + r.err.size(), 64u << 10) << command;
      if (std::string(command) == "check") {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(std::string(path) + ":1: error: line 1 is longer than 4096 bytes"),
                  std::string::npos)
            << r.out.substr(0, 2000);
      }
    }
    // Restored so that the next path's run finds only its own file broken.
    writeFile(file, kept);
  }
}

TEST(TourCheck, AFileReadThroughALinkOutOfTheTourIsNamedWithWhereItLeads) {
  const TempDir folder("ostrivane-check-outside");
  const std::string& dir = folder.path();
  // The tour sits in a subfolder so that a file can lie outside it but still inside the temporary
  // folder.
  writeGoodTour(dir + "/tour");
  // One panorama kept outside the tour, one linked to another inside it.
  fs::rename(dir + "/tour/data/hall/south.jpg", dir + "/south.jpg");
  // The link is resolved from data/hall: three levels up reaches the temporary folder, where
  // south.jpg now lies.
  fs::create_symlink("../../../south.jpg", dir + "/tour/data/hall/south.jpg");
  // A link that stays inside the tour; no finding may mention north.
  fs::create_symlink("north.jpg", dir + "/tour/data/hall/north-link.jpg");
  const ToolResult check = runTourTool({"check", dir + "/tour"});
  // Reading through an outside link is only a warning, so the exit status stays 0.
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  const std::string said =
      "data/hall/south.jpg: warning: read through a link that leads out of "
      "the tour, to '" +
      fs::canonical(dir + "/south.jpg").string() + "'";
  EXPECT_NE(check.out.find(said), std::string::npos) << check.out;
  EXPECT_EQ(check.out.find("north"), std::string::npos) << check.out;
  const ToolResult plan = runTourTool({"plan", dir + "/tour", "-o", dir + "/plans"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  // plan reports the same fact on standard error.
  EXPECT_NE(plan.err.find("'data/hall/south.jpg': read through a link that leads out of the tour"),
            std::string::npos)
      << plan.err;
}

// Which entry a name that is not there may have meant: the invisible and case differences
// first, then the nearest by edits, the first in order among equals; never the name itself,
// never further than the limit, never for names of one or two bytes.
TEST(Suggest, NearMissNames) {
  // view1.jpg and view2.jpg are equally near "view3.jpg", and "ab" and "hall" sit at the short
  // end; these test the tie order and the length limits.
  const std::vector<std::string> entries = {
      "a.jpg",     "ab",        "b.jpg",    "corridor-east-wide.jpg", "hall", "north.jpg",
      "south.jpg", "view1.jpg", "view2.jpg"};
  struct Case {
    const char* name;
    const char* meant;  // "" for none
    const char* why;
  } cases[] = {
      {"nroth.jpg", "north.jpg", "one letter off"},   // two neighbours swapped
      {"nort.jpg", "north.jpg", "one letter off"},    // a letter missing
      {"northh.jpg", "north.jpg", "one letter off"},  // a letter too many
      {"narth.jpg", "north.jpg", "one letter off"},   // a letter changed
      {"NORTH.JPG", "north.jpg", "another case"},     // the older rules come first
      {"Nroth.jpg", "north.jpg", "one letter off and another case"},
      {"hal\r", "hall",
       "one letter off and a CR left at the end of the line (the file mixes line "
       "ends)"},
      {"view3.jpg", "view1.jpg", "one letter off"},  // equally near: the first in order
      {"c.jpg", "a.jpg", "one letter off"},
      {"corridor-eats-wdie.jpg", "corridor-east-wide.jpg", "two letters off"},
      {"Coridor-east-wde.jpg", "corridor-east-wide.jpg", "two letters off and another case"},
      {"nrth.jpeg", "", ""},          // two edits on a short name: too far
      {"corridor-wide.jpg", "", ""},  // five letters missing
      {"ac", "", ""},                 // one edit from 'ab', but two bytes is another word
      {"x", "", ""},
      {"hall", "", ""},  // there already: never itself
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    // why is checked only when a name is suggested; `meant` is "" for none.
    EXPECT_EQ(suggestName(entries, c.name, why), c.meant);
    if (*c.meant) {
      EXPECT_EQ(why, c.why);
    }
  }
}

// A folder of thousands of entries: the walk skips those whose length is too far off, and the
// rest cost a band of the table, not all of it.
TEST(Suggest, ThousandsOfEntriesStayQuick) {
  std::vector<std::string> entries;
  // 20000 names of one length, from panorama-100000.jpg to panorama-119999.jpg.
  for (int i = 0; i < 20000; ++i)
    entries.push_back("panorama-" + std::to_string(100000 + i) + ".jpg");
  std::string why;
  // e.g. "panorama-110000jpg" lacks only the dot, so the suggestion is "panorama-110000.jpg".
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(suggestName(entries, "panorama-1" + std::to_string(10000 + i) + "jpg", why),
              "panorama-1" + std::to_string(10000 + i) + ".jpg");
}
