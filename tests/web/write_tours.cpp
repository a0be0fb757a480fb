// Writes the tours the browser tests open, and what the tests expect of them, so the web
// edition is held to the same fixtures and numbers as the desktop end-to-end tests:
//   web_test_tours DIR
// writes DIR/shared/data (the end-to-end tests' shared tour), DIR/upright/data (the same
// tour under a title of four coloured quadrants), DIR/missing/data (the shared tour without
// the library's panorama) and DIR/expectations.json.
#include <cstdio>
#include <string>

#include "e2e/e2e_fixture.h"
#include "support/test_support.h"

namespace {
// The upright title's quadrants, as seen on screen.
constexpr Rgb kTopLeft{220, 60, 60}, kTopRight{60, 200, 60}, kBottomLeft{60, 80, 220},
    kBottomRight{230, 210, 60};

std::string json(Rgb c) {
  return "[" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
         "]";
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
  writeJpeg(dir + "/upright/data/title.jpg", 256, 192, [](int x, int y) {
    return y < 96 ? (x < 128 ? kTopLeft : kTopRight) : (x < 128 ? kBottomLeft : kBottomRight);
  });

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
