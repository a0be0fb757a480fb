// Writes the tours the browser tests open, and what the tests expect of them, so the web
// edition is held to the same fixtures and numbers as the desktop end-to-end tests:
//   web_test_tours DIR
// writes DIR/shared/data (the end-to-end tests' shared tour), DIR/upright/data (the same
// tour under a title of four coloured quadrants), DIR/missing/data (the shared tour without
// the library's panorama and with the attic's icon cut short), DIR/turned/data (the upright title
// marked as turned by its EXIF orientation) and DIR/expectations.json.
#include <cstdio>
#include <string>

#include "e2e/e2e_fixture.h"
#include "support/test_support.h"

namespace {
// The upright title's quadrants, as seen on screen.
constexpr Rgb kTopLeft{220, 60, 60}, kTopRight{60, 200, 60}, kBottomLeft{60, 80, 220},
    kBottomRight{230, 210, 60};

std::string json(Rgb c) {
  return "[" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + "]";
}
// The JPEG with an EXIF segment holding only an orientation, just after its start marker.
std::string withOrientation(const std::string& jpeg, int orientation) {
  const unsigned char exif[] = {
      0xFF, 0xE1, 0x00, 34, 'E', 'x', 'i', 'f', 0,
      0,                                       // APP1, length, name
      'I',  'I',  0x2A, 0,  8,   0,   0,   0,  // TIFF, first IFD at 8
      1,    0,                                 // one entry
      0x12, 0x01, 3,    0,  1,   0,   0,   0,   static_cast<unsigned char>(orientation),
      0,    0,    0,         // SHORT
      0,    0,    0,    0};  // no next IFD
  return jpeg.substr(0, 2) + std::string(reinterpret_cast<const char*>(exif), sizeof exif) +
         jpeg.substr(2);
}

std::string json(Spot s) { return "[" + std::to_string(s.x) + ", " + std::to_string(s.y) + "]"; }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: web_test_tours DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  writeSharedTour(dir + "/shared");
  writeSharedTour(dir + "/upright");
  // The library's panorama is missing: fetched in vain, reported on the console.
  writeSharedTour(dir + "/missing");
  std::remove((dir + "/missing/data/library/pano.jpg").c_str());
  // The attic's icon is cut short: the browser cannot decode it, the program's decoder shows
  // what there is and says so, as on the desktop.
  const std::string icon = readFile(dir + "/missing/data/attic/icon.jpg");
  writeFile(dir + "/missing/data/attic/icon.jpg", icon.substr(0, icon.size() - 16));
  writeJpeg(dir + "/upright/data/title.jpg", 256, 192, [](int x, int y) {
    return y < 96 ? (x < 128 ? kTopLeft : kTopRight) : (x < 128 ? kBottomLeft : kBottomRight);
  });
  // The same title marked as turned half round (EXIF orientation 3), which browsers apply
  // and the program does not: it must show as the upright one does.
  writeSharedTour(dir + "/turned");
  writeFile(dir + "/turned/data/title.jpg",
            withOrientation(readFile(dir + "/upright/data/title.jpg"), 3));

  std::string out = "{\n";
  out += "  \"title\": " + json(kTitleColour) + ",\n";
  out += "  \"returnButton\": " + json(kReturnColour) + ",\n";
  out += "  \"icons\": [" + json(kIconColours[0]) + ", " + json(kIconColours[1]) + ", " +
         json(kIconColours[2]) + "],\n";
  out += "  \"iconCentres\": [" + json(iconCentre(0)) + ", " + json(iconCentre(1)) + ", " +
         json(iconCentre(2)) + "],\n";
  out += "  \"splitLeft\": " + json(kSplitLeft) + ",\n";
  out += "  \"splitRight\": " + json(kSplitRight) + ",\n";
  out += "  \"hallSecond\": " + json(kHallSecond) + ",\n";
  out += "  \"library\": " + json(kLibraryColour) + ",\n";
  out += "  \"attic\": " + json(kAtticColour) + ",\n";
  out += "  \"openSpot\": " + json(kOpenSpot) + ",\n";
  out += "  \"returnSpot\": " + json(kReturnSpot) + ",\n";
  out += "  \"upright\": {\"topLeft\": " + json(kTopLeft) + ", \"topRight\": " + json(kTopRight) +
         ", \"bottomLeft\": " + json(kBottomLeft) + ", \"bottomRight\": " + json(kBottomRight) +
         "}\n";
  out += "}\n";
  writeFile(dir + "/expectations.json", out);
  return 0;
}
