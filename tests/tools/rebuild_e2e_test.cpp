// A tour rebuilt while the program shows it: the program keeps its folder, and the next room
// it opens is the rebuilt one, with nothing said on standard error; and a tour that init
// described and build made opens in it.
#include <filesystem>

#include "e2e/e2e_fixture.h"
#include "support/test_support.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

constexpr Rgb kHall{200, 60, 60};
constexpr Rgb kLibraryBefore{60, 200, 60};
constexpr Rgb kLibraryAfter{60, 60, 220};

class RebuildE2e : public E2eTest {
 protected:
  // Builds the tour from a description of two rooms, each a solid photo.
  void buildTour(Rgb library) {
    writeSolidJpeg(photos + "/hall.jpg", 1024, 512, kHall);
    writeSolidJpeg(photos + "/library.jpg", 1024, 512, library);
    writeFile(photos + "/tour.toml",
              "title = \"Rebuilt\"\n"
              "[[room]]\nname = \"Hall\"\n  [[room.point]]\n  photo = \"hall.jpg\"\n  at = [0, 0]\n"
              "[[room]]\nname = \"Library\"\n  [[room.point]]\n  photo = \"library.jpg\"\n"
              "  at = [0, 0]\n");
    const ToolResult r = runTourTool({"build", "tour.toml", "-o", tour}, photos);
    ASSERT_EQ(r.status, 0) << r.err;
  }

  bool choose(int room) {
    const Spot icon = iconCentre(room);
    movePointer(session, icon.x, icon.y);
    pressButton(session, 1);
    const bool chosen = waitForStdout(session, "Button " + std::to_string(room) + " pressed!\n");
    releaseButton(session, 1);
    if (!chosen) ADD_FAILURE() << "room " << room << " was not chosen";
    return chosen;
  }

  const TempDir photosFolder{"ostrivane-rebuild-photos"};
  const std::string photos = photosFolder.path();
};

}  // namespace

TEST_F(RebuildE2e, ARoomChosenAfterARebuildShowsTheNewPanorama) {
  buildTour(kLibraryBefore);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(start());
  // The hall is opened before the rebuild and the menu is back when it happens.
  ASSERT_TRUE(choose(0));
  ASSERT_TRUE(waitForPixel(kOpenSpot.x, kOpenSpot.y, kHall, "the hall's panorama"));
  movePointer(session, kReturnSpot.x, kReturnSpot.y);
  pressButton(session, 1);
  const bool back = waitForScreen("the menu again", [&](std::string& seen) {
    const Rgb c = pixel(kOpenSpot.x, kOpenSpot.y);
    seen = describe(c);
    return !near(c, kHall);
  });
  releaseButton(session, 1);
  ASSERT_TRUE(back);

  buildTour(kLibraryAfter);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(choose(1));
  ASSERT_TRUE(waitForPixel(kOpenSpot.x, kOpenSpot.y, kLibraryAfter, "the rebuilt library"));
  pumpOutput(session);
  EXPECT_EQ(session.program.err, "");
}

TEST_F(RebuildE2e, ATourDescribedByInitAndBuiltOpensInTheProgram) {
  fs::create_directories(photos + "/photos/Hall");
  fs::create_directories(photos + "/photos/Library");
  writeSolidJpeg(photos + "/photos/Hall/hall.jpg", 1024, 512, kHall);
  writeSolidJpeg(photos + "/photos/Library/library.jpg", 1024, 512, kLibraryAfter);
  ToolResult r = runTourTool({"init", "photos", "-o", "house.toml"}, photos);
  ASSERT_EQ(r.status, 0) << r.err;
  r = runTourTool({"build", "house.toml", "-o", tour}, photos);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(start());
  ASSERT_TRUE(choose(1));
  ASSERT_TRUE(waitForPixel(kOpenSpot.x, kOpenSpot.y, kLibraryAfter, "the library's panorama"));
  pumpOutput(session);
  EXPECT_EQ(session.program.err, "");
}
