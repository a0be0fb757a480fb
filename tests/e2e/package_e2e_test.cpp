// The unpacked Debian package started as its desktop entry says: the entry's Exec program,
// run in the entry's Path (both moved under the folder the package was unpacked into), shows
// the installed sample tour's menu, whose title is recognised on screen from its own JPEG;
// and a window close ends it with status 0, through the launcher. tests/package/
// package_test.sh runs this with OSTRIVANE_E2E_BINARY naming the Exec program and
// OSTRIVANE_PACKAGE_PATH the working directory.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/e2e_fixture.h"
#include "tour/picture.h"

namespace {

constexpr int kWindowWidth = 1024, kWindowHeight = 768;  // pixels
// The title fills the window pixel for pixel; the samples lie clear of the room icons.
constexpr int kAreaLeft = 320, kAreaTop = 280, kAreaRight = 704, kAreaBottom = 488;
constexpr int kAreaStep = 16;
// Mean over the samples of the largest channel difference: the GL's rounding only.
constexpr double kTitleTolerance = 3;

struct Sample {
  int x = 0, y = 0;
  Rgb colour;
};

TEST_F(E2eTest, DesktopEntryOpensTheInstalledSampleTour) {
  const char* path = std::getenv("OSTRIVANE_PACKAGE_PATH");
  const char* exec = std::getenv("OSTRIVANE_E2E_BINARY");
  ASSERT_TRUE(path && *path && exec && *exec)
      << "OSTRIVANE_PACKAGE_PATH and OSTRIVANE_E2E_BINARY must name the unpacked entry's Path "
         "and Exec program";

  const std::string titlePath = std::string(path) + "/data/title.jpg";
  RgbPicture title;
  std::string error, warning;
  ASSERT_TRUE(
      decodePicture(SDL_RWFromFile(titlePath.c_str(), "rb"), 1 << 16, title, error, warning))
      << titlePath << ": " << error;
  ASSERT_EQ(title.width, kWindowWidth);
  ASSERT_EQ(title.height, kWindowHeight);
  std::vector<Sample> samples;
  for (int y = kAreaTop; y <= kAreaBottom; y += kAreaStep)
    for (int x = kAreaLeft; x <= kAreaRight; x += kAreaStep) {
      const std::uint8_t* p = title.pixels + rgbRowStride(title.width) * y + x * 3;
      samples.push_back({x, y, Rgb{p[0], p[1], p[2]}});
    }
  releasePicture(title);

  ASSERT_TRUE(startSession(session, path, {}, error)) << "cannot start " << exec << ": " << error;
  EXPECT_EQ(windowTitle(session), "Ostrivane");
  waitForScreen("the sample tour's title", [&](std::string& seen) {
    Screenshot shot;
    if (!takeScreenshot(session, shot, kAreaLeft, kAreaTop, kAreaRight - kAreaLeft + 1,
                        kAreaBottom - kAreaTop + 1)) {
      seen = "the window cannot be read";
      return false;
    }
    double sum = 0;
    for (const Sample& s : samples) {
      const Rgb got = pixelAt(shot, s.x - kAreaLeft, s.y - kAreaTop);
      sum += std::max({std::abs(got.r - s.colour.r), std::abs(got.g - s.colour.g),
                       std::abs(got.b - s.colour.b)});
    }
    const double mean = sum / samples.size();
    seen = "mean difference " + std::to_string(mean);
    return mean <= kTitleTolerance;
  });
  requestClose(session);
  expectCleanExit();
}

}  // namespace
