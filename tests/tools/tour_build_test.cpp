// `ostrivane-tour build` driven as an author drives it: photos made here with libvips in the
// shapes cameras write, descriptions written here, the real binary run on them, and what it
// wrote decoded and measured. Needs no display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>
#include <vips/vips8>

#include "build_workspace.h"
#include "jpeg_writer.h"
#include "support/test_support.h"
#include "tour/sphere_file.h"
#include "tourkit/building/photo.h"
#include "tourkit/checking/tour_reader.h"
#include "tourkit/description/description.h"

namespace fs = std::filesystem;
using vips::VImage;

namespace {

// A grey photo with a red column marked at columnAt (a fraction of the width from the left)
// and a green row at horizonAt (a fraction of the height from the top).
VImage markedPhoto(int width, int height, double columnAt, double horizonAt) {
  VImage image = (VImage::black(width, height, VImage::option()->set("bands", 3)) + 70)
                     .cast(VIPS_FORMAT_UCHAR)
                     .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                     .copy_memory();
  const int columnWidth = std::max(3, width / 200), rowHeight = std::max(3, height / 100);
  image.draw_rect({255, 0, 0}, static_cast<int>(columnAt * width) - columnWidth / 2, 0, columnWidth,
                  height, VImage::option()->set("fill", true));
  image.draw_rect({0, 255, 0}, 0, static_cast<int>(horizonAt * height) - rowHeight / 2, width,
                  rowHeight, VImage::option()->set("fill", true));
  return image;
}

// The column where red stands out most, and the row where green does.
int reddestColumn(const Decoded& d) {
  int best = -1;
  double bestScore = -1e9;
  for (int x = 0; x < d.width; ++x) {
    double score = 0;
    for (int y = 0; y < d.height; ++y) score += d.at(x, y)[0] - d.at(x, y)[1];
    if (score > bestScore) bestScore = score, best = x;
  }
  return best;
}
int greenestRow(const Decoded& d) {
  int best = -1;
  double bestScore = -1e9;
  for (int y = 0; y < d.height; ++y) {
    double score = 0;
    for (int x = 0; x < d.width; ++x) score += d.at(x, y)[1] - d.at(x, y)[0];
    if (score > bestScore) bestScore = score, best = y;
  }
  return best;
}

std::string onePointDescription(const std::string& photo, const std::string& extra) {
  return "title = \"Shapes\"\n[[room]]\nname = \"Hall\"\n  [[room.point]]\n  photo = \"" + photo +
         "\"\n  at = [0, 0]\n" + extra;
}

// Columns apart on a ring of width columns.
int ringDistance(int a, int b, int width) {
  const int d = std::abs(a - b) % width;
  return std::min(d, width - d);
}

TEST(TourBuild, PanoramasHaveTheViewersShapeTheHeadingsRollAndTheHorizonOnTheMiddleRow) {
  startVips();
  struct Case {
    const char* name;
    std::function<void(const std::string&)> write;  // writes the photo to the path
    const char* file;
    double heading, horizon;
    int width, height;     // of the panorama
    double photoCentreAt;  // where the photo's centre column is expected, fraction of width
  };
  auto save = [](VImage image, const char* options = "") {
    return [image, options](const std::string& path) {
      image.write_to_file((path + options).c_str());
    };
  };
  const Case cases[] = {
      {"sphere 2:1, heading 90", save(markedPhoto(2000, 1000, 0.5, 0.5)), "eq.jpg", 90, 0.5, 2000,
       150, 0.25},
      {"sphere 2:1, horizon high, heading -90", save(markedPhoto(2000, 1000, 0.5, 0.3)),
       "eq-high.jpg", -90, 0.3, 2000, 150, 0.75},
      {"strip 6:1, heading 0", save(markedPhoto(1200, 200, 0.5, 0.5)), "six.png", 0, 0.5, 1200, 90,
       0.5},
      {"strip 20:1 padded, heading 180", save(markedPhoto(2000, 100, 0.5, 0.5)), "twenty.png", 180,
       0.5, 2000, 150, 0.0},
      {"strip 30000 wide, heading 45", save(markedPhoto(30000, 1000, 0.5, 0.6)), "wide.jpg", 45,
       0.6, 8192, 614, 0.375},
      {"portrait stored, EXIF turns it to 2:1",
       [](const std::string& path) {
         // Stored a quarter turn counterclockwise; orientation 6 asks for a clockwise one.
         VImage stored = markedPhoto(1000, 500, 0.5, 0.5).rot(VIPS_ANGLE_D270).copy();
         stored.set("orientation", 6);
         stored.jpegsave(path.c_str());
       },
       "portrait.jpg", 90, 0.5, 1000, 75, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w;
    c.write(w.path(c.file));
    writeFile(w.path("tour.toml"),
              onePointDescription(c.file, "  heading = " + std::to_string(c.heading) +
                                              "\n  horizon = " + std::to_string(c.horizon) + "\n"));
    const ToolRun run = w.build("tour.toml");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string stem = fs::path(c.file).stem().string();
    const Decoded d = decode(w.path("tour/data/hall/" + stem + ".jpg"));
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    if (d.width != c.width || d.height != c.height) continue;
    const int expected = static_cast<int>(std::lround(c.photoCentreAt * d.width)) % d.width;
    EXPECT_LE(ringDistance(reddestColumn(d), expected, d.width), std::max(3, d.width / 400))
        << "red column at " << reddestColumn(d) << ", expected " << expected;
    EXPECT_NEAR(greenestRow(d), d.height / 2.0, 2.0);
  }
}

TEST(TourBuild, PaddingAboveAndBelowAFlatStripIsBlackAndThePhotoIsNotStretched) {
  startVips();
  Workspace w;
  markedPhoto(2000, 100, 0.5, 0.5).write_to_file(w.path("flat.png").c_str());
  writeFile(w.path("tour.toml"), onePointDescription("flat.png", ""));
  ASSERT_EQ(w.build("tour.toml").status, 0);
  const Decoded d = decode(w.path("tour/data/hall/flat.jpg"));
  ASSERT_EQ(d.height, 150);
  for (int y : {0, 20, 129, 149}) EXPECT_LT(d.at(700, y)[1], 16) << "row " << y;
  for (int y : {30, 60, 119}) EXPECT_NEAR(d.at(700, y)[1], 70, 12) << "row " << y;
}

TEST(TourBuild, APhotoOfLessThanAFullTurnFillsItsPartCentredOnItsHeadingAndTheRestIsBlack) {
  startVips();
  Workspace w;
  // A 4:3 photo of 120 degrees: a third of a turn. Without 'turn' it is refused, saying how.
  markedPhoto(1200, 900, 0.25, 0.5).write_to_file(w.path("four-three.png").c_str());
  writeFile(w.path("tour.toml"), onePointDescription("four-three.png", ""));
  ToolRun run = w.build("tour.toml");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("photo 'four-three.png' is 1200 by 900: a full turn is at least twice as "
                         "wide as high; if it covers less, give its angle, e.g. turn = 120"),
            std::string::npos)
      << run.err;

  struct Case {
    const char* extra;
    int width, height;  // of the panorama
    int photoLeft, photoRight, redColumn;
  };
  // 1200 pixels across 120 degrees: a turn of 3600, the photo in its middle third; its
  // marked column (a quarter across) at 1500, or rolled by a quarter turn for heading 90.
  const Case cases[] = {{"  turn = 120\n", 3600, 270, 1200, 2400, 1500},
                        {"  turn = 120\n  heading = 90\n", 3600, 270, 300, 1500, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    writeFile(w.path("tour.toml"), onePointDescription("four-three.png", c.extra));
    run = w.build("tour.toml");
    ASSERT_EQ(run.status, 0) << run.err;
    const Decoded d = decode(w.path("tour/data/hall/four-three.jpg"));
    ASSERT_EQ(d.width, c.width);
    ASSERT_EQ(d.height, c.height);
    EXPECT_LE(ringDistance(reddestColumn(d), c.redColumn, d.width), 3);
    EXPECT_NEAR(greenestRow(d), d.height / 2, 5);
    // The photo inside its part, black outside it, the seam at its edges.
    for (int x = 0; x < d.width; x += 50) {
      const int inside = ringDistance(x, (c.photoLeft + c.photoRight) / 2, d.width);
      const std::uint8_t* p = d.at(x, 30);
      const int brightest = std::max({p[0], p[1], p[2]});
      if (inside < 590) {
        EXPECT_GT(brightest, 50) << "column " << x;
      } else if (inside > 610) {
        EXPECT_LT(brightest, 16) << "column " << x;
      }
    }
  }

  // A large one: its turn is cut to the widest panorama, the photo scaled with it.
  markedPhoto(4000, 3000, 0.5, 0.5).write_to_file(w.path("four-three.png").c_str());
  writeFile(w.path("tour.toml"), onePointDescription("four-three.png", "  turn = 120\n"));
  run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("enlarged"), std::string::npos) << run.err;  // 1.25 times at most
  const Decoded d = decode(w.path("tour/data/hall/four-three.jpg"));
  EXPECT_EQ(d.width, 8192);
  EXPECT_EQ(d.height, 614);
  EXPECT_LE(ringDistance(reddestColumn(d), 4096, d.width), 6);  // 3:1 red columns
  EXPECT_GT(d.at(4096 - 1300, 30)[2], 50);
  EXPECT_LT(d.at(4096 - 1420, 30)[2], 16);
}

// Photo Sphere metadata as phones and 360° cameras write it, written here by exiftool.
void writePhotoSphere(const std::string& path, const std::string& tags) {
  const std::string command = "exiftool -q -overwrite_original " + tags + " '" + path + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string gpano(const char* projection, int fullWidth, int fullHeight, int left, int top,
                  int width, int height) {
  return std::string("-XMP-GPano:ProjectionType=") + projection +
         " -XMP-GPano:FullPanoWidthPixels=" + std::to_string(fullWidth) +
         " -XMP-GPano:FullPanoHeightPixels=" + std::to_string(fullHeight) +
         " -XMP-GPano:CroppedAreaLeftPixels=" + std::to_string(left) +
         " -XMP-GPano:CroppedAreaTopPixels=" + std::to_string(top) +
         " -XMP-GPano:CroppedAreaImageWidthPixels=" + std::to_string(width) +
         " -XMP-GPano:CroppedAreaImageHeightPixels=" + std::to_string(height);
}

TEST(TourBuild, PhotoSphereMetadataPlacesThePhotoInItsFullPanoramaAndItsCompassGivesTheHeading) {
  startVips();
  struct Case {
    const char* name;
    int width, height;           // the photo
    double columnAt, horizonAt;  // its marks, as fractions of it
    std::string tags;            // exiftool's arguments
    std::string top, point;      // description lines at the top and in the point
    int panoramaWidth, panoramaHeight;
    int coveredLeft, coveredRight;  // the photo's part of the panorama; 0, 0 for all of it
    int redColumn;
    std::string said;  // in build's summary
  };
  const Case cases[] = {
      {"a 200-degree cylindrical strip", 2000, 300, 0.25, 0.5,
       gpano("cylindrical", 3600, 300, 800, 0, 2000, 300), "", "", 3600, 270, 800, 2800, 1300, ""},
      {"a sphere cropped above and below, its horizon the full panorama's middle", 4000, 800, 0.5,
       0.625, gpano("equirectangular", 4000, 2000, 0, 500, 4000, 800), "", "", 4000, 300, 0, 0,
       2000, ""},
      {"its compass and the plan's north give the heading", 2000, 1000, 0.5, 0.5,
       gpano("equirectangular", 2000, 1000, 0, 0, 2000, 1000) + " -XMP-GPano:PoseHeadingDegrees=30",
       "north = 90\n", "", 2000, 150, 0, 0, 667, "1 heading from the photos' compass"},
      {"a heading written wins over the compass", 2000, 1000, 0.5, 0.5,
       gpano("equirectangular", 2000, 1000, 0, 0, 2000, 1000) + " -XMP-GPano:PoseHeadingDegrees=30",
       "north = 90\n", "  heading = 0\n", 2000, 150, 0, 0, 1000, ""},
      {"'turn' written wins over the metadata", 2000, 300, 0.25, 0.5,
       gpano("cylindrical", 3600, 300, 800, 0, 2000, 300), "", "  turn = 100\n", 7200, 540, 2600,
       4600, 3100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w;
    markedPhoto(c.width, c.height, c.columnAt, c.horizonAt).jpegsave(w.path("sphere.jpg").c_str());
    writePhotoSphere(w.path("sphere.jpg"), c.tags);
    writeFile(w.path("tour.toml"), c.top + onePointDescription("sphere.jpg", c.point).substr(0));
    const ToolRun run = w.build("tour.toml");
    ASSERT_EQ(run.status, 0) << run.err;
    if (!c.said.empty()) {
      EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    }
    const Decoded d = decode(w.path("tour/data/hall/sphere.jpg"));
    ASSERT_EQ(d.width, c.panoramaWidth);
    ASSERT_EQ(d.height, c.panoramaHeight);
    // Within the red mark's half width (a 200th of the photo's).
    EXPECT_LE(ringDistance(reddestColumn(d), c.redColumn, d.width), std::max(4, c.width / 400 + 2));
    EXPECT_NEAR(greenestRow(d), d.height / 2, 5);
    if (c.coveredRight == 0) continue;
    const int middle = (c.coveredLeft + c.coveredRight) / 2,
              half = (c.coveredRight - c.coveredLeft) / 2;
    for (int x = 0; x < d.width; x += 50) {
      const std::uint8_t* p = d.at(x, d.height / 2 + 10);  // a strip may be padded above
      const int brightest = std::max({p[0], p[1], p[2]});
      const int from = ringDistance(x, middle, d.width);
      if (from < half - 10) {
        EXPECT_GT(brightest, 50) << "column " << x;
      } else if (from > half + 10) {
        EXPECT_LT(brightest, 16) << "column " << x;
      }
    }
  }
}

TEST(TourBuild, InitDescribesAFolderOfPhotosAsATourThatBuildsAndChecksCleanAndNeverOverwrites) {
  startVips();
  Workspace w;
  // Two rooms: two spheres and a plain 4:3 photo; a phone's 200-degree strip with its compass.
  fs::create_directories(w.path("photos/Hall"));
  fs::create_directories(w.path("photos/Library"));
  markedPhoto(2000, 1000, 0.5, 0.5).jpegsave(w.path("photos/Hall/a.jpg").c_str());
  markedPhoto(2000, 1000, 0.25, 0.5).jpegsave(w.path("photos/Hall/b.jpg").c_str());
  markedPhoto(1200, 900, 0.5, 0.5).jpegsave(w.path("photos/Hall/c.jpg").c_str());
  markedPhoto(2000, 300, 0.5, 0.5).jpegsave(w.path("photos/Library/strip.jpg").c_str());
  writePhotoSphere(
      w.path("photos/Library/strip.jpg"),
      gpano("cylindrical", 3600, 300, 800, 0, 2000, 300) + " -XMP-GPano:PoseHeadingDegrees=45");
  writeFile(w.path("photos/notes.txt"), "not a photo");

  ToolRun run = tool({"init", w.path("photos"), "-o", w.path("house.toml")}, w.dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("2 rooms, 3 points, 1 photo left as comments"), std::string::npos)
      << run.err;
  const std::string description = readFile(w.path("house.toml"));
  for (const char* line :
       {"name = \"Hall\"\nlinks = [[\"a\", \"b\"]]\n", "name = \"Library\"\n", "  at = [2, 0]\n",
        "  # photo = \"photos/Hall/c.jpg\"\n", "give the angle it covers",
        "200° of the turn, placed in its full panorama by the metadata"})
    EXPECT_NE(description.find(line), std::string::npos) << line << " in\n" << description;
  // The metadata places the strip: a 'turn' written would only override it.
  EXPECT_EQ(description.find("turn = 200"), std::string::npos) << description;

  // A folder of nothing build takes writes nothing, and says why for each photo.
  fs::create_directories(w.path("narrow"));
  markedPhoto(1200, 900, 0.5, 0.5).jpegsave(w.path("narrow/c.jpg").c_str());
  run = tool({"init", w.path("narrow"), "-o", w.path("none.toml")}, w.dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("no photo in it that build can take as it is:\n  'narrow/c.jpg': 1200 "
                         "by 900: narrower than 2:1, so not a full turn\n"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(w.path("none.toml")));

  // Never over a file that is there.
  run = tool({"init", w.path("photos"), "-o", w.path("house.toml")}, w.dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("already exists"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(w.path("house.toml")), description);

  run = w.build("house.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("2 rooms, 7 pictures (0 unchanged), 1 heading from the photos' compass"),
            std::string::npos)
      << run.out;
  // A panorama under half the width the window shows sharp is named once, with what would do.
  EXPECT_NE(run.err.find("photo 'photos/Library/strip.jpg' will be shown enlarged 2.8 times: its "
                         "panorama is 3600 pixels around"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("a photo 4551 pixels wide would be as sharp as the viewer shows"),
            std::string::npos)
      << run.err;
  // The strip faced 45 degrees east of north with north up: heading 45, its centre column at
  // three eighths of the width.
  const Decoded strip = decode(w.path("tour/data/library/strip.jpg"));
  EXPECT_LE(ringDistance(reddestColumn(strip), 3600 * 3 / 8, strip.width), 6);
  run = tool({"check", w.path("tour")}, w.dir);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "0 errors, 0 warnings\n");

  // The tools know the rooms by the names build gave them (plan titles its pictures so).
  tourkit::TourRead read;
  std::string error;
  ASSERT_TRUE(tourkit::readTour(w.path("tour"), {}, read, error)) << error;
  EXPECT_EQ(read.builtTitle, "photos");
  ASSERT_EQ(read.rooms.size(), 2u);
  EXPECT_EQ(read.rooms[1].name, "library");
  EXPECT_EQ(read.rooms[1].shownName, "Library");
  // And each point by the heading build turned its panorama to: the strip's from its compass
  // and the description's north, the hall's the default.
  EXPECT_EQ(read.rooms[0].headings, (std::vector<double>{0, 0}));
  EXPECT_EQ(read.rooms[1].headings, (std::vector<double>{45}));
  EXPECT_TRUE(read.rooms[1].northKnown);
  EXPECT_EQ(read.rooms[1].north, 90);
}

// A photo whose every column and row differs: red and green waves along the turn, blue
// growing down the rows, so that two panoramas can be compared column for column.
VImage wavyPhoto(int width, int height) {
  VImage xy = VImage::xyz(width, height);
  VImage x = xy[0], y = xy[1];
  VImage red = (x * (360.0 / 120)).sin() * 100 + 128;  // libvips' sin() takes degrees
  VImage green = (x * (360.0 / 200)).cos() * 100 + 128;
  VImage blue = y * (255.0 / height);
  return red.bandjoin(green)
      .bandjoin(blue)
      .cast(VIPS_FORMAT_UCHAR)
      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// The mean difference between a's columns from..to and b's columns shift further (mod the
// width).
double meanDifference(const Decoded& a, const Decoded& b, int from, int to, int shift = 0) {
  auto wrapped = [&](int c) { return ((c % a.width) + a.width) % a.width; };
  double sum = 0;
  long n = 0;
  for (int c = from; c < to; ++c)
    for (int y = 0; y < a.height; ++y, ++n)
      for (int k = 0; k < 3; ++k)
        sum += std::abs(a.at(wrapped(c), y)[k] - b.at(wrapped(c + shift), y)[k]);
  return n ? sum / (3.0 * n) : 1e9;
}

TEST(TourBuild, APhonesCropOfASphereLinesUpWithTheSphereWithOrWithoutAWrittenTurn) {
  startVips();
  Workspace w;
  // The sphere, and a 200-degree crop of it whose centre lies 43 degrees left of the sphere's
  // centre column, cut from rows 400 to 1200: the horizon (row 900) lies below its middle.
  const VImage sphere = wavyPhoto(3600, 1800).copy_memory();
  sphere.jpegsave(w.path("sphere.jpg").c_str(), VImage::option()->set("Q", 95));
  const int cropLeft = 1800 + 430 - 1000;
  sphere.extract_area(cropLeft, 400, 2000, 800)
      .jpegsave(w.path("crop.jpg").c_str(), VImage::option()->set("Q", 95));
  writePhotoSphere(w.path("crop.jpg"),
                   gpano("equirectangular", 3600, 1800, cropLeft, 400, 2000, 800));
  writeFile(w.path("tour.toml"),
            "title = \"Crop\"\n[[room]]\nname = \"Hall\"\n"
            "  [[room.point]]\n  photo = \"sphere.jpg\"\n  at = [0, 0]\n"
            "  [[room.point]]\n  photo = \"crop.jpg\"\n  at = [2, 0]\n"
            "  [[room.point]]\n  photo = \"crop.jpg\"\n  at = [4, 0]\n  turn = 200\n"
            "  [[room.point]]\n  photo = \"crop.jpg\"\n  at = [6, 0]\n  turn = 150\n"
            "  [[room.point]]\n  photo = \"crop.jpg\"\n  at = [8, 0]\n  turn = 200.9\n");
  const ToolRun run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  // The angle written against the metadata's is said once, at its line; 200.9 is within a
  // degree of the metadata's 200 and is not.
  const std::string warning =
      "tour.toml:17:10: warning: 'turn' is 150 but the Photo Sphere metadata of photo 'crop.jpg' "
      "says it covers 200 degrees;";
  ASSERT_NE(run.err.find(warning), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(warning), run.err.rfind(warning));
  EXPECT_EQ(run.err.find("'turn' is 200"), std::string::npos) << run.err;

  // Both crops' panoramas show the sphere's own columns, 1230 to 3230, where the crop lies in
  // it (compared over their middle 180 degrees), and nothing elsewhere.
  const Decoded full = decode(w.path("tour/data/hall/sphere.jpg"));
  ASSERT_EQ(full.width, 3600);
  const int centre = cropLeft + 1000;
  for (const char* name : {"crop.jpg", "crop-2.jpg"}) {
    SCOPED_TRACE(name);
    const Decoded crop = decode(w.path(std::string("tour/data/hall/") + name));
    ASSERT_EQ(crop.width, full.width);
    ASSERT_EQ(crop.height, full.height);
    EXPECT_LT(meanDifference(full, crop, centre - 900, centre + 900), 5);
    // Off by a degree, the same columns differ plainly: the comparison sees a shift.
    EXPECT_GT(meanDifference(full, crop, centre - 900, centre + 900, 10), 8);
    EXPECT_LT(std::max({crop.at(centre - 1800, crop.height / 2)[0],
                        crop.at(centre - 1800, crop.height / 2)[1]}),
              16);
  }
}

// The links of a built room, each as the names of the two pictures it joins, in order.
std::set<std::pair<std::string, std::string>> linkedPictures(const std::string& tour,
                                                             const std::string& room) {
  tourkit::TourRead read;
  std::string error;
  EXPECT_TRUE(tourkit::readTour(tour, {}, read, error)) << error;
  std::set<std::pair<std::string, std::string>> out;
  for (const tourkit::RoomRead& r : read.rooms) {
    if (r.name != room) continue;
    const RoomDescription& d = r.description;
    auto picture = [&](std::int32_t point) { return d.pictures[d.points[point].textureIndex]; };
    for (std::size_t i = 0; i + 1 < d.links.size(); i += 2)
      out.insert(std::minmax(picture(d.links[i]), picture(d.links[i + 1])));
  }
  return out;
}

// Every point init left as a comment taken in: its table's lines without their '#'.
std::string uncommented(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    for (const char* key : {"[[room.point]]", "id =", "photo =", "at =", "turn ="})
      if (line.rfind(std::string("  # ") + key, 0) == 0) line = "  " + line.substr(4);
    out += line + "\n";
  }
  return out;
}

// The room's point tables in the opposite order (each with the comment that follows it).
std::string pointsReversed(const std::string& text) {
  const std::string table = "  [[room.point]]\n";
  const std::size_t first = text.find(table);
  std::vector<std::string> points;
  for (std::size_t at = first; at != std::string::npos;) {
    const std::size_t next = text.find(table, at + 1);
    points.push_back(text.substr(at, next == std::string::npos ? next : next - at));
    at = next;
  }
  std::string out = text.substr(0, first);
  for (auto it = points.rbegin(); it != points.rend(); ++it)
    out += *it + (it->back() == '\n' ? "" : "\n");
  return out;
}

TEST(TourBuild, InitsPointsLeftAsCommentsTakenInAndReorderedBuildWithEveryLinkAsBefore) {
  startVips();
  Workspace w;
  fs::create_directories(w.path("photos/Hall"));
  // Name order: a plain landscape photo whose EXIF gives a 26 mm (35 mm) lens, a sphere, a
  // plain portrait one with the same lens, one without EXIF, a phone's crop of a sphere,
  // another sphere.
  markedPhoto(1200, 900, 0.5, 0.5).jpegsave(w.path("photos/Hall/a-plain.jpg").c_str());
  writePhotoSphere(w.path("photos/Hall/a-plain.jpg"), "-FocalLengthIn35mmFormat=26");
  markedPhoto(2000, 1000, 0.5, 0.5).jpegsave(w.path("photos/Hall/b-sphere.jpg").c_str());
  markedPhoto(900, 1200, 0.5, 0.5).jpegsave(w.path("photos/Hall/c-portrait.jpg").c_str());
  writePhotoSphere(w.path("photos/Hall/c-portrait.jpg"), "-FocalLengthIn35mmFormat=26");
  markedPhoto(1200, 900, 0.5, 0.5).jpegsave(w.path("photos/Hall/d-plain.jpg").c_str());
  markedPhoto(4000, 800, 0.5, 0.5).jpegsave(w.path("photos/Hall/e-crop.jpg").c_str());
  writePhotoSphere(w.path("photos/Hall/e-crop.jpg"),
                   gpano("equirectangular", 7200, 3600, 100, 1400, 4000, 800));
  markedPhoto(2000, 1000, 0.5, 0.5).jpegsave(w.path("photos/Hall/f-sphere.jpg").c_str());

  ToolRun run = tool({"init", w.path("photos"), "-o", w.path("house.toml")}, w.dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string description = readFile(w.path("house.toml"));
  // 2·atan(18/26) across a landscape photo, 2·atan(12/26) across a portrait one.
  for (const char* line :
       {"links = [[\"b-sphere\", \"e-crop\"], [\"e-crop\", \"f-sphere\"]]\n", "  # turn = 69.4\n",
        "from a 26 mm focal length (35 mm equivalent)", "  # turn = 49.6\n",
        "its EXIF gives no focal length: measure the angle"})
    EXPECT_NE(description.find(line), std::string::npos) << line << " in\n" << description;
  EXPECT_EQ(description.find("  turn ="), std::string::npos) << description;
  run = w.build("house.toml", "as-written");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto links = linkedPictures(w.path("as-written"), "hall");
  ASSERT_EQ(links.size(), 2u);

  // Every point taken in (the one without a lens given its angle), then in reverse order: it
  // builds, and every link joins the same two photos.
  std::string taken = uncommented(description);
  const std::string plainAt = "  photo = \"photos/Hall/d-plain.jpg\"\n";
  const std::size_t plain = taken.find(plainAt);
  ASSERT_NE(plain, std::string::npos) << taken;
  taken.insert(taken.find('\n', plain + plainAt.size()) + 1, "  turn = 60\n");
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "in name order");
    writeFile(w.path("all.toml"), reversed ? pointsReversed(taken) : taken);
    run = w.build("all.toml", reversed ? "reversed" : "all");
    ASSERT_EQ(run.status, 0) << run.err << readFile(w.path("all.toml"));
    EXPECT_EQ(linkedPictures(w.path(reversed ? "reversed" : "all"), "hall"), links);
  }
}

TEST(TourBuild, CheckAndPlanTakeADescriptionAndSayWhatBuildWouldWithNothingWritten) {
  startVips();
  Workspace w;
  markedPhoto(2000, 1000, 0.5, 0.5).jpegsave(w.path("p.jpg").c_str());
  const std::string points =
      "  [[room.point]]\n  photo = \"p.jpg\"\n  at = [0, 0]\n"
      "  [[room.point]]\n  photo = \"p.jpg\"\n  at = [0.3, 0]\n";
  // Warnings only (a photo shown enlarged, a point mostly under another): check says what
  // build says, and plan draws the room.
  writeFile(w.path("warned.toml"), "title = \"T\"\n[[room]]\nname = \"Hall\"\n" + points);
  // An error: a photo a letter off.
  writeFile(w.path("wrong.toml"),
            "title = \"T\"\n[[room]]\nname = \"Hall\"\n  [[room.point]]\n  photo = \"q.jpg\"\n"
            "  at = [0, 0]\n");
  fs::create_directories(w.path("tmp"));
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(w.dir))
      if (entry.path().filename() != "stdout" && entry.path().filename() != "stderr")
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const char* name : {"warned.toml", "wrong.toml"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> before = listing();
    const ToolRun check = tool({"check", w.path(name)}, w.dir);
    EXPECT_EQ(listing(), before);
    const ToolRun build = w.build(name, "built");
    std::string findings;  // build's, from its standard error
    std::istringstream lines(build.err);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(w.path(name), 0) == 0) findings += line + "\n";
    ASSERT_FALSE(findings.empty()) << build.err;
    const bool wrong = std::string(name) == "wrong.toml";
    const auto count = std::count(findings.begin(), findings.end(), '\n');
    EXPECT_EQ(check.out, findings + (wrong ? "1 error, 0 warnings\n"
                                           : "0 errors, " + std::to_string(count) + " warnings\n"));
    EXPECT_EQ(check.status, wrong ? 1 : 0) << check.err;
    EXPECT_EQ(build.status, wrong ? 1 : 0);
    if (wrong) {
      EXPECT_NE(check.out.find("did you mean 'p.jpg'"), std::string::npos);
    }
  }

  // plan builds in a temporary folder it removes, and draws the room.
  ::setenv("TMPDIR", w.path("tmp").c_str(), 1);
  ToolRun plan = tool({"plan", w.path("warned.toml"), "-o", w.path("plans")}, w.dir);
  ::unsetenv("TMPDIR");
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_TRUE(fs::is_regular_file(w.path("plans/hall.png")));
  EXPECT_TRUE(fs::is_empty(w.path("tmp")));
  EXPECT_EQ(plan.out, "");
  plan = tool({"plan", w.path("wrong.toml"), "-o", w.path("plans-2")}, w.dir);
  EXPECT_EQ(plan.status, 2);
  EXPECT_NE(plan.err.find("cannot be built as it is; nothing drawn"), std::string::npos)
      << plan.err;
  EXPECT_FALSE(fs::exists(w.path("plans-2")));

  // A path that is not there is named so, not taken for a folder without data/.
  const ToolRun missing = tool({"check", w.path("gone.toml")}, w.dir);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("gone.toml': no such file or folder; give a tour"), std::string::npos)
      << missing.err;

  // A folder with a description and no data/: what to do with it.
  const ToolRun folder = tool({"check", w.dir}, w.dir);
  EXPECT_EQ(folder.status, 2);
  EXPECT_NE(folder.err.find("is a description: check it with ostrivane-tour check"),
            std::string::npos)
      << folder.err;
}

TEST(TourBuild, CmykAndSixteenBitAlphaPhotosComeOutAsSrgbInTheirColours) {
  startVips();
  Workspace w;
  const VImage red = VImage::black(800, 400, VImage::option()->set("bands", 3))
                         .linear({1, 1, 1}, {200, 30, 30})
                         .cast(VIPS_FORMAT_UCHAR)
                         .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
  // CMYK without a profile of its own: the tool falls back to a standard CMYK one.
  red.icc_export(VImage::option()->set("output_profile", "cmyk"))
      .jpegsave(w.path("cmyk.jpg").c_str(), VImage::option()->set("strip", true));
  ASSERT_EQ(VImage::new_from_file(w.path("cmyk.jpg").c_str()).interpretation(),
            VIPS_INTERPRETATION_CMYK);
  const VImage deep = (red.cast(VIPS_FORMAT_USHORT) * 257)
                          .cast(VIPS_FORMAT_USHORT)
                          .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16))
                          .bandjoin_const({65535});
  deep.pngsave(w.path("deep.png").c_str());
  writeFile(w.path("tour.toml"), onePointDescription("cmyk.jpg", "") +
                                     "  [[room.point]]\n  photo = \"deep.png\"\n  at = [1, 0]\n");
  const ToolRun run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"cmyk.jpg", "deep.jpg"}) {
    SCOPED_TRACE(name);
    const Decoded d = decode(w.path(std::string("tour/data/hall/") + name));
    EXPECT_EQ(d.width, 800);
    EXPECT_EQ(d.height, 60);
    const std::uint8_t* p = d.at(400, 30);
    EXPECT_GT(p[0], 150);
    EXPECT_LT(p[1], 90);
    EXPECT_LT(p[2], 90);
  }
}

TEST(TourBuild, TextFilesListPointsAndLinksInTheDescriptionsOrderWithLfLineEnds) {
  startVips();
  Workspace w;
  markedPhoto(1200, 200, 0.5, 0.5).write_to_file(w.path("a.png").c_str());
  markedPhoto(2000, 1000, 0.5, 0.5).write_to_file(w.path("b.jpg").c_str());
  writeFile(w.path("tour.toml"), R"(title = "Order"
subtitle = "kept"

[[room]]
name = "Reading Room"
links = [[2, 0], [1, 2]]
  [[room.point]]
  photo = "b.jpg"
  at = [0.1, -2.5]
  [[room.point]]
  photo = "a.png"
  at = [4, 0]
  heading = 30
  [[room.point]]
  photo = "b.jpg"
  at = [2, 1.25]

[[room]]
name = "Café"
folder = "cafe_2"
  [[room.point]]
  photo = "a.png"
  at = [0, 0]
)");
  const ToolRun run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(w.path("tour/data/rooms.inf")), "reading-room\ncafe_2\n");
  EXPECT_EQ(readFile(w.path("tour/data/reading-room/info.rm")),
            "b.jpg\na.jpg\n-\n0.1\n-2.5\n0\n4\n0\n1\n2\n1.25\n0\n-\n2\n0\n1\n2\neof\n");
  EXPECT_EQ(readFile(w.path("tour/data/cafe_2/info.rm")), "a.jpg\n-\n0\n0\n0\n-\neof\n");
  for (const char* picture : {"title.jpg", "menu.jpg", "reading-room/icon.jpg", "cafe_2/icon.jpg"})
    EXPECT_TRUE(fs::is_regular_file(w.path(std::string("tour/data/") + picture))) << picture;
  EXPECT_EQ(decode(w.path("tour/data/title.jpg")).width, 1024);
  EXPECT_EQ(decode(w.path("tour/data/title.jpg")).height, 768);
  EXPECT_EQ(decode(w.path("tour/data/cafe_2/icon.jpg")).width, 205);
  EXPECT_EQ(decode(w.path("tour/data/cafe_2/icon.jpg")).height, 77);
  EXPECT_EQ(decode(w.path("tour/data/menu.jpg")).width, 64);
  EXPECT_EQ(decode(w.path("tour/data/menu.jpg")).height, 64);
}

TEST(TourBuild, EveryDescriptionErrorIsReportedWithFileLineAndColumnAndNothingIsWritten) {
  startVips();
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> expected;  // each a "line:column: error: ..." beginning
  };
  const std::string good = "  [[room.point]]\n  photo = \"p.png\"\n  at = [0, 0]\n";
  const Case cases[] = {
      {"unknown key at the top",
       "title = \"T\"\ncolour = 3\n[[room]]\nname = \"A\"\n" + good,
       {"2:1: error: unknown key 'colour'"}},
      {"unknown key in a point",
       "title = \"T\"\n[[room]]\nname = \"A\"\n" + good + "  headin = 90\n",
       {"7:3: error: unknown key 'headin'"}},
      {"wrong types",
       "title = 5\n[[room]]\nname = \"A\"\n" + good + "  heading = \"north\"\n",
       {"1:9: error: 'title' must be a string", "7:13: error: 'heading' must be a number"}},
      {"missing photo",
       "title = \"T\"\n[[room]]\nname = \"A\"\n  [[room.point]]\n  photo = \"nope.jpg\"\n  at = "
       "[0, 0]\n",
       {"5:11: error: photo 'nope.jpg' not found"}},
      {"point number out of range",
       "title = \"T\"\n[[room]]\nname = \"A\"\nlinks = [[0, 1]]\n" + good,
       {"4:14: error: point 1 is out of range"}},
      {"duplicate folder",
       "title = \"T\"\n[[room]]\nname = \"Hall\"\n" + good + "[[room]]\nname = \"HALL\"\n" + good,
       {"8:8: error: folder 'hall' is used by room 0"}},
      {"TOML syntax", "title = \"T\n", {"1:"}},
      {"point out of the mini-map's reach",
       "title = \"T\"\n[[room]]\nname = \"A\"\n" + good +
           "  [[room.point]]\n  photo = \"p.png\"\n  at = [40, 0]\n",
       {"9:8: error: point 1 of room 'A' could never be shown: it is too far from every point "
        "that can be shown to appear on its mini-map: 40.0 units from point 0; the mini-map "
        "shows 6.7 units to either side and 5.0 above and below the current point; move it "
        "nearer the others"}},
      {"a point hidden under another's circle",
       "title = \"T\"\n[[room]]\nname = \"A\"\n" + good +
           "  [[room.point]]\n  photo = \"p.png\"\n  at = [0.00001, 0]\n",
       {"9:8: error: point 1 of room 'A' could never be shown: it lies under point 0 on the "
        "mini-map, which takes every press on its circle; move one of them apart"}},
      {"all at once",
       "title = \"T\"\nwho = 1\n[[room]]\nname = \"A\"\nlinks = [[0, 7], [0, 0]]\n"
       "  [[room.point]]\n  photo = \"gone.png\"\n  at = [0, \"x\"]\n  horizon = 1.5\n"
       "  [[room.point]]\n  photo = \"tall.png\"\n  at = [1, 0]\n",
       {"2:1: error: unknown key 'who'", "5:14: error: point 7 is out of range",
        "5:18: error: link joins point 0 to itself", "7:11: error: photo 'gone.png' not found",
        "8:12: error: y of 'at' must be a number", "9:13: error: 'horizon' must be between",
        "11:11: error: photo 'tall.png' is 300 by 200"}},
      {"links by id: an id no point has, an end neither number nor id, an id given twice, "
       "an empty one",
       "title = \"T\"\n[[room]]\nname = \"A\"\nlinks = [[\"hall-1\", \"hal-2\"], [0, true]]\n"
       "  [[room.point]]\n  id = \"hall-1\"\n  photo = \"p.png\"\n  at = [0, 0]\n"
       "  [[room.point]]\n  id = \"hall-2\"\n  photo = \"p.png\"\n  at = [1, 0]\n"
       "  [[room.point]]\n  id = \"hall-1\"\n  photo = \"p.png\"\n  at = [2, 0]\n"
       "  [[room.point]]\n  id = \"\"\n  photo = \"p.png\"\n  at = [3, 0]\n",
       {"4:21: error: no point of room 'A' has the id 'hal-2'; did you mean 'hall-2'? (one letter "
        "off)",
        "4:35: error: a link's end must be a point's number or its id, not a boolean",
        "14:8: error: id 'hall-1' is point 0's already (line 6)", "18:8: error: 'id' is empty"}},
      {"a key of 33,000 dotted parts, which would exhaust the parser's stack",
       "[" +
           [] {
             std::string key = "a";
             for (int i = 1; i < 33000; ++i) key += ".a";
             return key;
           }() +
           "]\n",
       {"1:129: error: a key of more than 64 dotted parts"}},
      {"a NUL inside a string", std::string("title = \"T\0x\"\n", 13), {"1:11: error: a NUL byte"}},
      {"a description over 16 MiB",
       "title = \"T\"\n" + std::string(17 << 20, '#') + "\n",
       {" error: the description is 17 MiB, over the limit of 16 MiB"}},
      {"a photo name that would retitle the terminal and forge a line",
       "title = \"T\"\n[[room]]\nname = \"A\"\n  [[room.point]]\n"
       "  photo = \"a\\u001b]0;pwned\\u0007\\nb.jpg\"\n  at = [0, 0]\n",
       {"5:11: error: photo 'a\\x1b]0;pwned\\x07\\x0ab.jpg' not found"}},
      {"a photo whose header claims 60000 by 30000 pixels",
       "title = \"T\"\n[[room]]\nname = \"A\"\n  [[room.point]]\n  photo = \"huge.jpg\"\n"
       "  at = [0, 0]\n",
       {"5:11: error: photo 'huge.jpg' is too large: its header claims 60000 by 30000 pixels"}},
      {"a room name too long for a folder",
       "title = \"T\"\n[[room]]\nname = \"" + std::string(300, 'n') + "\"\n" + good,
       {"3:8: error: folder 'nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn'... is 300 bytes, longer "
        "than the 255 a file system takes"}},
      {"photo names near the file's: another case, a blank at the end, a Windows path",
       "title = \"T\"\n[[room]]\nname = \"A\"\n  [[room.point]]\n  photo = \"P.PNG\"\n"
       "  at = [0, 0]\n  [[room.point]]\n  photo = \"p.png \"\n  at = [1, 0]\n"
       "  [[room.point]]\n  photo = 'photos\\p.png'\n  at = [2, 0]\n",
       {"5:11: error: photo 'P.PNG' not found", "~); did you mean 'p.png'? (another case)",
        "8:11: error: photo 'p.png ' not found", "~); did you mean 'p.png'? (a blank at the end)",
        "11:11: error: photo 'photos\\\\p.png' not found", "~); write paths with '/'"}},
      {"photo names a letter or two off the file's",
       "title = \"T\"\n[[room]]\nname = \"A\"\n  [[room.point]]\n  photo = \"whoel.jpg\"\n"
       "  at = [0, 0]\n  [[room.point]]\n  photo = \"Tal.png\"\n  at = [1, 0]\n",
       {"5:11: error: photo 'whoel.jpg' not found",
        "~); did you mean 'whole.jpg'? (one letter off)", "8:11: error: photo 'Tal.png' not found",
        "~); did you mean 'tall.png'? (one letter off and another case)"}},
      {"a turn of no degrees, or more than a full turn",
       "title = \"T\"\n[[room]]\nname = \"A\"\n" + good + "  turn = 0\n" +
           "  [[room.point]]\n  photo = \"p.png\"\n  at = [1, 0]\n  turn = 400\n",
       {"7:10: error: 'turn' is the photo's angle across, more than 0 and at most 360 degrees",
        "11:10: error: 'turn' is the photo's angle across"}},
      {"a view that is neither band nor sphere, or not a string",
       "title = \"T\"\nview = 1\n[[room]]\nname = \"A\"\nview = \"spere\"\n" + good +
           "[[room]]\nname = \"B\"\nview = \"Band\"\n" + good + "[[room]]\nname = \"C\"\n" +
           "view = \"cube\"\n" + good,
       {"2:8: error: 'view' must be \"band\" (the default) or \"sphere\", not an integer",
        "5:8: error: 'view' must be \"band\" (the default) or \"sphere\", not 'spere'; did you "
        "mean 'sphere'? (one letter off)",
        "11:8: error: 'view' must be \"band\" (the default) or \"sphere\", not 'Band'; did you "
        "mean 'band'? (another case)",
        "17:8: error: 'view' must be \"band\" (the default) or \"sphere\", not 'cube'\n"}},
      {"a sphere room of plain photos without 'turn'",
       "title = \"T\"\n[[room]]\nname = \"A\"\nview = \"sphere\"\n  [[room.point]]\n"
       "  photo = \"tall.png\"\n  at = [0, 0]\n",
       {"6:11: error: photo 'tall.png' is 300 by 200: a full turn is at least twice as wide as "
        "high; if it covers less, give its angle"}},
      {"a floor plan placed wrongly, or placed with none",
       "title = \"T\"\n[[room]]\nname = \"A\"\nfloor-plan = \"nope.png\"\nfloor-plan-at = [1]\n"
       "floor-plan-width = 0\n" +
           good + "[[room]]\nname = \"B\"\nfloor-plan-width = 5\n" + good,
       {"4:14: error: floor plan 'nope.png' not found",
        "5:17: error: 'floor-plan-at' must be an array of two numbers [x, y], not an array of 1",
        "6:20: error: 'floor-plan-width' is the plan units the floor plan spans: more than 0, at "
        "most 1000000",
        "12:20: error: 'floor-plan-width' places a floor plan, but room 1 has no 'floor-plan' = "
        "\"PICTURE\""}},
      {"a Windows path in a basic string",
       "title = \"T\"\n[[room]]\nname = \"A\"\n  [[room.point]]\n"
       "  photo = \"photos\\p.png\"\n  at = [0, 0]\n",
       {"~unknown escape sequence '\\p'; write paths with '/'"}},
      {"a photo cut short",
       "title = \"T\"\n[[room]]\nname = \"A\"\n  [[room.point]]\n  photo = \"cut.jpg\"\n"
       "  at = [0, 0]\n",
       {"5:11: error: photo 'cut.jpg' is damaged: "}},
      {"photo taller than 2:1",
       "title = \"T\"\n[[room]]\nname = \"A\"\n  [[room.point]]\n  photo = \"tall.png\"\n  at = "
       "[0, 0]\n",
       {"5:11: error: photo 'tall.png' is 300 by 200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w;
    markedPhoto(1200, 200, 0.5, 0.5).write_to_file(w.path("p.png").c_str());
    markedPhoto(300, 200, 0.5, 0.5).write_to_file(w.path("tall.png").c_str());
    markedPhoto(1200, 600, 0.5, 0.5).write_to_file(w.path("whole.jpg").c_str());
    std::string jpeg = readFile(w.path("whole.jpg"));
    writeFile(w.path("cut.jpg"), jpeg.substr(0, jpeg.size() / 2));
    ASSERT_TRUE(setJpegFrameSize(jpeg, 60000, 30000));
    writeFile(w.path("huge.jpg"), jpeg);
    writeFile(w.path("tour.toml"), c.text);
    const ToolRun run = w.build("tour.toml");
    EXPECT_EQ(run.status, 1) << run.err;
    // Every line is the tool's own: the picture library's warnings never reach it raw.
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.rfind(w.path("tour.toml") + ":", 0) == 0 ||
                  line.rfind("ostrivane-tour build: ", 0) == 0)
          << line;
    // "L:C: error: ..." stands at the start of a line; "~text" anywhere.
    for (const std::string& e : c.expected)
      EXPECT_NE(
          e[0] == '~' ? run.err.find(e.substr(1)) : run.err.find(w.path("tour.toml") + ":" + e),
          std::string::npos)
          << "expected " << e << " in:\n"
          << run.err;
    EXPECT_FALSE(fs::exists(w.path("tour")));
    for (const fs::directory_entry& e : fs::directory_iterator(w.dir))
      EXPECT_EQ(e.path().filename().string().find(".tour"), std::string::npos) << e.path();
  }
}

TEST(TourBuild, ARoomsViewWinsOverTheDescriptionsAndTheBandIsTheDefault) {
  startVips();
  Workspace w;
  markedPhoto(1200, 600, 0.5, 0.5).write_to_file(w.path("p.png").c_str());
  const std::string point = "  [[room.point]]\n  photo = \"p.png\"\n  at = [0, 0]\n";
  struct Case {
    const char* top;                 // the description's own line, or ""
    std::vector<const char*> rooms;  // each room's own line, or ""
    std::vector<tourkit::RoomView> want;
  };
  using tourkit::RoomView;
  const Case cases[] = {
      {"", {"", ""}, {RoomView::Band, RoomView::Band}},
      {"view = \"sphere\"\n", {"", "view = \"band\"\n"}, {RoomView::Sphere, RoomView::Band}},
      {"view = \"band\"\n", {"view = \"sphere\"\n", ""}, {RoomView::Sphere, RoomView::Band}},
  };
  for (const Case& c : cases) {
    std::string text = std::string("title = \"T\"\n") + c.top;
    for (std::size_t i = 0; i < c.rooms.size(); ++i)
      text += "[[room]]\nname = \"R" + std::to_string(i) + "\"\n" + c.rooms[i] + point;
    SCOPED_TRACE(text);
    writeFile(w.path("tour.toml"), text);
    tourkit::TourDescriptionFile tour;
    std::vector<tourkit::Finding> errors;
    ASSERT_TRUE(tourkit::readTourDescription(w.path("tour.toml"), tour, errors));
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(tour.rooms[i].view, c.want[i]) << "room " << i;
      EXPECT_EQ(tour.rooms[i].viewGiven, *c.rooms[i] != '\0') << "room " << i;
    }
  }
}

namespace {
// The whole sphere of one picture of a built sphere room, its tiles decoded and put together.
Decoded wholeSphere(const std::string& room, int picture) {
  LineSource lines;
  std::string error;
  EXPECT_TRUE(openLines(room + "/" + kSphereFileName, lines, error)) << error;
  SphereFile file;
  int line = 0;
  EXPECT_TRUE(parseSphereFile(lines, file, line, error)) << line << ": " << error;
  closeLines(lines);
  Decoded whole;
  if (static_cast<std::size_t>(picture) >= file.spheres.size()) return whole;
  const Sphere& s = file.spheres[static_cast<std::size_t>(picture)];
  whole.width = s.width;
  whole.height = s.height;
  whole.rgb.resize(static_cast<std::size_t>(s.width) * s.height * 3);
  for (const SphereTile& t : s.tiles) {
    const Decoded tile = decode(room + "/" + t.name);
    EXPECT_EQ(tile.width, t.width) << t.name;
    EXPECT_EQ(tile.height, t.height) << t.name;
    EXPECT_LE(std::max(tile.width, tile.height), 2048) << t.name;
    for (int y = 0; y < std::min(tile.height, t.height); ++y)
      for (int x = 0; x < std::min(tile.width, t.width); ++x)
        std::copy_n(tile.at(x, y), 3,
                    &whole.rgb[(static_cast<std::size_t>(t.y + y) * s.width + t.x + x) * 3]);
  }
  return whole;
}
}  // namespace

TEST(TourBuild, ASphereRoomsPointsAreWholeSpheresRolledToTheirHeadingInTilesBesideItsBand) {
  startVips();
  Workspace w;
  markedPhoto(6400, 3200, 0.5, 0.5).jpegsave(w.path("big.jpg").c_str());  // 8192 around
  markedPhoto(2000, 1000, 0.5, 0.4).jpegsave(w.path("high.jpg").c_str());
  markedPhoto(1200, 900, 0.5, 0.5).jpegsave(w.path("plain.jpg").c_str());  // 4:3, a quarter turn
  // A phone's crop of a sphere of 2000 by 1000: the front half, from the horizon up to 72 degrees.
  markedPhoto(1000, 400, 0.5, 0.5).jpegsave(w.path("crop.jpg").c_str());
  writePhotoSphere(w.path("crop.jpg"), gpano("equirectangular", 2000, 1000, 500, 100, 1000, 400));
  writeFile(w.path("tour.toml"), R"(title = "Spheres"
[[room]]
name = "Dome"
view = "sphere"
background = "#3366cc"
links = [[0, 1], [1, 2]]
  [[room.point]]
  photo = "big.jpg"
  at = [0, 0]
  [[room.point]]
  photo = "high.jpg"
  at = [1, 0]
  heading = 90
  horizon = 0.4
  [[room.point]]
  photo = "plain.jpg"
  at = [2, 0]
  turn = 90
  [[room.point]]
  photo = "crop.jpg"
  at = [3, 0]
[[room]]
name = "Band"
  [[room.point]]
  photo = "high.jpg"
  at = [0, 0]
)");
  const ToolRun run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  // In perspective at 90 degrees, 4096 pixels around are sharp.
  EXPECT_NE(run.err.find("11:11: warning: photo 'high.jpg' will be shown enlarged 2.0 times: its "
                         "sphere is 2000 pixels around and the window shows a quarter of that "
                         "across 1024 at the start; a photo 2048 pixels wide would be sharp"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("'big.jpg' will be shown enlarged"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("25:11: warning: photo 'high.jpg' will be shown enlarged 5.1 times"),
            std::string::npos)
      << run.err;
  const std::string dome = w.path("tour/data/dome");
  // The described room stays: its info.rm and a band panorama per point.
  EXPECT_TRUE(fs::exists(dome + "/info.rm"));
  EXPECT_EQ(decode(dome + "/big.jpg").height * 40, decode(dome + "/big.jpg").width * 3);
  EXPECT_FALSE(fs::exists(w.path("tour/data/band/") + kSphereFileName));

  // 6400 around becomes 8192 in tiles of 2048: the red column (the photo's centre, heading 0)
  // on the middle column, the green horizon on the middle row.
  const Decoded big = wholeSphere(dome, 0);
  ASSERT_EQ(big.width, 8192);
  EXPECT_EQ(big.height, 4096);
  EXPECT_LE(ringDistance(reddestColumn(big), 4096, 8192), 24);  // the marks are 41 wide
  EXPECT_NEAR(greenestRow(big), 2048, 24);
  // Heading 90 puts the centre column a quarter from the left; the horizon written at 0.4 of
  // the photo's height lands on the middle row. 2000 around takes 2048.
  const Decoded high = wholeSphere(dome, 1);
  ASSERT_EQ(high.width, 2048);
  EXPECT_LE(ringDistance(reddestColumn(high), 512, 2048), 4);
  EXPECT_NEAR(greenestRow(high), 512, 4);
  // A 4:3 photo of a quarter turn covers 90 by 67.5 degrees around its horizon; the rest is the
  // room's background.
  const Decoded plain = wholeSphere(dome, 2);
  ASSERT_EQ(plain.width, 4096);  // 4800 around
  const std::uint8_t* back = plain.at(100, 1024);
  EXPECT_NEAR(back[0], 0x33, 10);
  EXPECT_NEAR(back[1], 0x66, 10);
  EXPECT_NEAR(back[2], 0xcc, 10);
  const double rowsPerDegree = 2048 / 180.0;
  for (const auto& [row, covered] :
       {std::pair<int, bool>{1024 - static_cast<int>(30 * rowsPerDegree), true},
        {1024 - static_cast<int>(37 * rowsPerDegree), false},
        {1024 + static_cast<int>(30 * rowsPerDegree), true},
        {1024 + static_cast<int>(37 * rowsPerDegree), false}}) {
    const std::uint8_t* p = plain.at(2048 + 300, row);
    EXPECT_EQ(p[2] > 150, !covered) << "row " << row;
  }
  for (const auto& [column, covered] : {std::pair<int, bool>{2048 - 480, true},
                                        {2048 - 560, false},
                                        {2048 + 480, true},
                                        {2048 + 560, false}}) {
    const std::uint8_t* p = plain.at(column, 1024 + 100);
    EXPECT_EQ(p[2] > 150, !covered) << "column " << column;
  }
  // The crop lies where its metadata places it: ahead, from the horizon up to 72 degrees;
  // below the horizon and behind is the background.
  const Decoded crop = wholeSphere(dome, 3);
  ASSERT_EQ(crop.width, 2048);
  const auto blue = [&](int x, int y) { return crop.at(x, y)[2]; };
  EXPECT_LT(blue(1024 + 200, 300), 120);  // 37 degrees up, ahead: the photo's grey
  EXPECT_LT(blue(1024 - 400, 130), 120);  // 64 degrees up
  EXPECT_GT(blue(1024 + 200, 80), 150);   // 76 degrees up: above the crop
  EXPECT_GT(blue(1024 + 200, 560), 150);  // below the horizon
  EXPECT_GT(blue(100, 300), 150);         // behind
}

TEST(TourBuild, InitMakesARoomOfWholeSpheresASphereRoomAndNoOther) {
  startVips();
  Workspace w;
  fs::create_directories(w.path("photos/Dome"));
  fs::create_directories(w.path("photos/Hall"));
  markedPhoto(2000, 1000, 0.5, 0.5).jpegsave(w.path("photos/Dome/a.jpg").c_str());
  markedPhoto(2000, 1000, 0.5, 0.5).jpegsave(w.path("photos/Dome/b.jpg").c_str());
  markedPhoto(2000, 1000, 0.5, 0.5).jpegsave(w.path("photos/Hall/a.jpg").c_str());
  markedPhoto(3000, 500, 0.5, 0.5).jpegsave(w.path("photos/Hall/strip.jpg").c_str());
  const ToolRun run = tool({"init", w.path("photos"), "-o", w.path("house.toml")}, w.dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string text = readFile(w.path("house.toml"));
  const std::size_t dome = text.find("name = \"Dome\""), hall = text.find("name = \"Hall\"");
  const std::size_t view = text.find("\nview = \"sphere\"");
  ASSERT_NE(view, std::string::npos) << text;
  EXPECT_GT(view, dome);
  EXPECT_LT(view, hall);
  EXPECT_EQ(text.find("\nview = ", view + 1), std::string::npos) << text;
  const ToolRun build = w.build("house.toml");
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_TRUE(fs::exists(w.path("tour/data/dome/") + kSphereFileName));
  EXPECT_FALSE(fs::exists(w.path("tour/data/hall/") + kSphereFileName));
}

TEST(TourBuild, AFolderItDidNotMakeIsNeverReplaced) {
  startVips();
  Workspace w;
  markedPhoto(1200, 200, 0.5, 0.5).write_to_file(w.path("p.png").c_str());
  writeFile(w.path("tour.toml"), onePointDescription("p.png", ""));
  writeFile(w.path("tour/notes.txt"), "mine");
  ToolRun run = w.build("tour.toml");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("refusing"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(w.path("tour/notes.txt")), "mine");
  EXPECT_FALSE(fs::exists(w.path("tour/data")));
  // The refusal names the folder as the author gave it.
  const std::string given = w.dir + "/./tour/";
  const ToolRun named = tool({"build", w.path("tour.toml"), "-o", given}, w.dir);
  EXPECT_EQ(named.status, 1);
  EXPECT_NE(named.err.find("ostrivane-tour build: '" + given + "': not empty"), std::string::npos)
      << named.err;

  // A previous build's folder with files of the author's added: beside data/ they are left
  // alone, inside it they are carried over into the new data/ and named.
  fs::remove(w.path("tour/notes.txt"));
  ASSERT_EQ(w.build("tour.toml").status, 0);
  writeFile(w.path("tour/data/hall/sketch.png"), "mine");
  writeFile(w.path("tour/README"), "mine");
  run = w.build("tour.toml");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("kept 'data/hall/sketch.png': not made by ostrivane-tour build"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(readFile(w.path("tour/data/hall/sketch.png")), "mine");
  EXPECT_EQ(readFile(w.path("tour/README")), "mine");

  writeFile(w.path("file"), "mine");
  EXPECT_EQ(w.build("tour.toml", "file").status, 1);
  EXPECT_EQ(readFile(w.path("file")), "mine");
}

TEST(TourBuild, AFileEditedSinceTheBuildStopsTheNextUnlessForcedAndIsNeverTakenAsUnchanged) {
  startVips();
  Workspace w;
  markedPhoto(1200, 200, 0.5, 0.5).write_to_file(w.path("p.png").c_str());
  writeFile(w.path("tour.toml"), onePointDescription("p.png", ""));
  ASSERT_EQ(w.build("tour.toml").status, 0);
  const std::string room = readFile(w.path("tour/data/hall/info.rm"));
  const std::string panorama = readFile(w.path("tour/data/hall/p.jpg"));

  // A hand-edited room file and a damaged panorama: named, and nothing is written.
  writeFile(w.path("tour/data/hall/info.rm"), room + "# my note\n");
  writeFile(w.path("tour/data/hall/p.jpg"), panorama.substr(0, panorama.size() / 2));
  ToolRun run = w.build("tour.toml");
  EXPECT_EQ(run.status, 1);
  for (const char* name : {"'data/hall/info.rm'", "'data/hall/p.jpg'"})
    EXPECT_NE(run.err.find(std::string(name) + ": edited since it was made; --force replaces it"),
              std::string::npos)
        << run.err;
  EXPECT_EQ(readFile(w.path("tour/data/hall/info.rm")), room + "# my note\n");

  // Forced, both are made again: the panorama is not taken over on its unchanged key.
  run = tool({"build", w.path("tour.toml"), "-o", w.path("tour"), "--force"}, w.dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("4 pictures (3 unchanged)"), std::string::npos) << run.out;
  EXPECT_EQ(readFile(w.path("tour/data/hall/info.rm")), room);
  EXPECT_EQ(readFile(w.path("tour/data/hall/p.jpg")), panorama);
}

TEST(TourBuild, APointWhoseCircleIsMostlyUnderAnothersIsWarnedOfAndBuilt) {
  startVips();
  Workspace w;
  markedPhoto(1200, 200, 0.5, 0.5).write_to_file(w.path("p.png").c_str());
  writeFile(w.path("tour.toml"), onePointDescription("p.png", "") +
                                     "  [[room.point]]\n  photo = \"p.png\"\n  at = [1, 0]\n"
                                     "  [[room.point]]\n  photo = \"p.png\"\n  at = [1, 0.05]\n");
  const ToolRun run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(w.path("tour.toml") + ":12:8: warning: in room 'Hall', point 2 lies "
                                               "under point 1's circle: "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(" pixels can be pressed; move them apart"), std::string::npos) << run.err;
}

TEST(TourBuild, APhotosNameIsOnlyItsName) {
  // libvips reads "pano[1].png" as the file "pano.png" with options, unless told otherwise.
  startVips();
  Workspace w;
  markedPhoto(1200, 200, 0.25, 0.5).write_to_file(w.path("pano[1].png").c_str());
  markedPhoto(300, 200, 0.5, 0.5).write_to_file(w.path("pano.png").c_str());
  writeFile(w.path("tour.toml"), onePointDescription("pano[1].png", ""));
  const ToolRun run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
}

TEST(TourBuild, ATourMarkedByTheFirstFormOfTheMarkerIsTakenAsTheBuildsOwn) {
  startVips();
  Workspace w;
  markedPhoto(1200, 200, 0.5, 0.5).write_to_file(w.path("p.png").c_str());
  writeFile(w.path("tour.toml"), onePointDescription("p.png", ""));
  writeFile(w.path("tour/.ostrivane-tour-build"),
            "ostrivane-tour build 1\ntext data/rooms.inf\n0123abcd data/hall/old.jpg\n");
  writeFile(w.path("tour/data/rooms.inf"), "hall\n");
  writeFile(w.path("tour/data/hall/old.jpg"), "an old panorama");
  writeFile(w.path("tour/data/hall/sketch.png"), "the author's");
  const ToolRun run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(w.path("tour/data/hall/old.jpg")));
  EXPECT_EQ(readFile(w.path("tour/data/hall/sketch.png")), "the author's");
  EXPECT_FALSE(fs::exists(w.path("tour/.ostrivane-tour-build")));
  EXPECT_TRUE(fs::exists(w.path("tour/data/.ostrivane-tour-build")));
}

TEST(TourBuild, TheTourFollowsTheUmaskAsMkdirWould) {
  // A tour built into a web server's folder must be readable by the server.
  startVips();
  Workspace w;
  markedPhoto(1200, 200, 0.5, 0.5).write_to_file(w.path("a.png").c_str());
  writeFile(w.path("tour.toml"), onePointDescription("a.png", ""));
  for (const mode_t mask : {mode_t{022}, mode_t{027}}) {
    const std::string tour = "tour" + std::to_string(mask);
    const mode_t before = umask(mask);
    const ToolRun run = w.build("tour.toml", tour);
    umask(before);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& folder : {tour, tour + "/data", tour + "/data/hall"}) {
      struct stat st {};
      ASSERT_EQ(stat(w.path(folder).c_str(), &st), 0) << folder;
      EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask) << folder << " with umask 0" << std::oct << mask;
    }
  }
}

TEST(TourBuild, ASecondBuildWithNothingChangedDoesNoPictureWorkAndAChangedPhotoIsMadeAgain) {
  startVips();
  Workspace w;
  markedPhoto(1200, 200, 0.5, 0.5).write_to_file(w.path("a.png").c_str());
  markedPhoto(2000, 1000, 0.5, 0.5).write_to_file(w.path("b.jpg").c_str());
  writeFile(w.path("tour.toml"), onePointDescription("a.png", "") +
                                     "  [[room.point]]\n  photo = \"b.jpg\"\n  at = [1, 0]\n");
  ToolRun run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat first {};
  ASSERT_EQ(stat(w.path("tour/data/hall/b.jpg").c_str(), &first), 0);

  run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("5 pictures (5 unchanged)"), std::string::npos) << run.out;
  struct stat second {};
  ASSERT_EQ(stat(w.path("tour/data/hall/b.jpg").c_str(), &second), 0);
  EXPECT_EQ(first.st_ino, second.st_ino) << "the panorama was made again";

  // New content under the same name, and a new heading for the other photo.
  markedPhoto(2000, 1000, 0.25, 0.5).write_to_file(w.path("b.jpg").c_str());
  writeFile(w.path("tour.toml"), onePointDescription("a.png", "  heading = 10\n") +
                                     "  [[room.point]]\n  photo = \"b.jpg\"\n  at = [1, 0]\n");
  run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("(3 unchanged)"), std::string::npos) << run.out;  // icon, title, button
  EXPECT_NEAR(reddestColumn(decode(w.path("tour/data/hall/b.jpg"))), 500, 5);
}

TEST(TourBuild, ABuildKilledInTheMiddleLeavesThePreviousTourWhole) {
  startVips();
  Workspace w;
  markedPhoto(1200, 200, 0.5, 0.5).write_to_file(w.path("a.png").c_str());
  writeFile(w.path("small.toml"), onePointDescription("a.png", ""));
  ASSERT_EQ(w.build("small.toml").status, 0);
  const std::string marker = readFile(w.path("tour/data/.ostrivane-tour-build"));
  ASSERT_NE(marker, "");
  const std::string room = readFile(w.path("tour/data/hall/info.rm"));
  const std::string panorama = readFile(w.path("tour/data/hall/a.jpg"));

  // Many large photos, one at a time, so there is a middle to kill it in.
  std::string big = "title = \"Big\"\n[[room]]\nname = \"Hall\"\n";
  for (int i = 0; i < 12; ++i) {
    markedPhoto(8000, 4000, 0.1 * (i % 10), 0.5)
        .jpegsave(w.path("big" + std::to_string(i) + ".jpg").c_str());
    big += "  [[room.point]]\n  photo = \"big" + std::to_string(i) + ".jpg\"\n  at = [" +
           std::to_string(i) + ", 0]\n";
  }
  writeFile(w.path("big.toml"), big);
  // A build's unfinished data/ lies beside the tour's, inside the tour.
  auto leftovers = [&] {
    int n = 0;
    for (const std::string& folder : {w.dir, w.path("tour")})
      for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        n += name.rfind(".tour.", 0) == 0 || name.rfind(".data.", 0) == 0;
      }
    return n;
  };
  // Ctrl-C tidies up after itself; SIGKILL cannot, and the next build does it.
  for (const int sig : {SIGINT, SIGKILL}) {
    SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGKILL");
    const pid_t pid =
        startTool({"build", w.path("big.toml"), "-o", w.path("tour"), "-j", "1"}, w.dir);
    ASSERT_GT(pid, 0);
    // Wait until the first picture is done, then stop it in the middle.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readFile(w.path("stderr")).find("[1/") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(readFile(w.path("stderr")).find("[1/"), std::string::npos) << "no progress seen";
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    if (sig == SIGINT) {
      ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
      EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
      EXPECT_EQ(leftovers(), 0);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << "the build ended before it was killed";
    }
    EXPECT_EQ(readFile(w.path("tour/data/.ostrivane-tour-build")), marker);
    EXPECT_EQ(readFile(w.path("tour/data/hall/info.rm")), room);
    EXPECT_EQ(readFile(w.path("tour/data/hall/a.jpg")), panorama);
    EXPECT_EQ(readFile(w.path("tour/data/rooms.inf")), "hall\n");
  }

  EXPECT_EQ(leftovers(), 1);  // SIGKILL's

  // Two builds at once: the second waits for the first instead of spoiling its work, and
  // then writes its own; the killed build's leftovers are cleared.
  const pid_t first =
      startTool({"build", w.path("big.toml"), "-o", w.path("tour"), "-j", "1"}, w.dir);
  ASSERT_GT(first, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (readFile(w.path("stderr")).find("[1/") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  fs::create_directories(w.path("second"));
  const ToolRun second =
      finishTool(startTool({"build", w.path("small.toml"), "-o", w.path("tour")}, w.path("second")),
                 w.path("second"));
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.err.find("another run is writing in"), std::string::npos) << second.err;
  const ToolRun firstRun = finishTool(first, w.dir);
  EXPECT_EQ(firstRun.status, 0) << firstRun.err;
  EXPECT_EQ(readFile(w.path("tour/data/hall/info.rm")), room);
  EXPECT_EQ(readFile(w.path("tour/data/hall/a.jpg")), panorama);
  EXPECT_FALSE(fs::exists(w.path("tour/data/hall/big0.jpg")));
  EXPECT_EQ(leftovers(), 0);
}

}  // namespace
