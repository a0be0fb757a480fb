// The sample tour's own floor plan written as a description and built from the sample
// panoramas by `ostrivane-tour build`: the result passes `ostrivane-tour check` with no
// finding, and the real program opens it: a room chosen from the menu shows its first
// panorama, and a press on another point's circle on the mini-map shows that point's.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "e2e/driver.h"
#include "e2e/view_samples.h"
#include "sample_tour/plan.h"
#include "support/test_support.h"
#include "tourkit/base/toml_text.h"
#include "tourkit/building/photo.h"
#include "tourkit/checking/tour_reader.h"
#include "tourkit/description/description.h"

namespace fs = std::filesystem;
namespace st = sampletour;

namespace {

struct ToolRun {
  int status = -1;
  std::string output;  // standard output and error together
};

ToolRun runTool(const std::vector<std::string>& args, const std::string& dir) {
  const std::string log = dir + "/tool-output";
  std::string command = "'" OSTRIVANE_TOUR "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >'" + log + "' 2>&1";
  ToolRun run;
  const int status = std::system(command.c_str());
  if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.output = readFile(log);
  return run;
}

// The plan as an author would describe it, each point's photo the sample's own panorama.
std::string sampleDescription(const st::Plan& plan) {
  std::string text = "title = " + tourkit::tomlString(plan.building) +
                     "\nsubtitle = \"The sample tour, built from a description\"\n";
  for (const st::RoomPlan& r : plan.rooms) {
    text += "\n[[room]]\nname = " + tourkit::tomlString(r.name) +
            "\nfolder = " + tourkit::tomlString(r.directory) + "\nlinks = [";
    for (std::size_t i = 0; i < r.links.size(); ++i)
      text += (i ? ", [" : "[") + std::to_string(r.links[i].first) + ", " +
              std::to_string(r.links[i].second) + "]";
    text += "]\n";
    for (std::size_t p = 0; p < r.points.size(); ++p)
      text += "  [[room.point]]\n  photo = " +
              tourkit::tomlString(std::string(OSTRIVANE_SAMPLE_TOUR_DIR) + "/data/" + r.directory +
                                  "/view" + std::to_string(p) + ".jpg") +
              "\n  at = [" + tourkit::tomlNumber(r.points[p].x) + ", " +
              tourkit::tomlNumber(r.points[p].y) + "]\n  heading = 0\n";
  }
  return text;
}

struct BuiltTour {
  std::string dir;
  std::string tour;  // dir/tour
};

const BuiltTour& builtTour() {
  static const BuiltTour built = [] {
    BuiltTour b;
    std::string error;
    EXPECT_TRUE(tourkit::startPictures("tour_build_sample_tests", error)) << error;
    b.dir = makeTempDir("ostrivane-sample-build");
    b.tour = b.dir + "/tour";
    writeFile(b.dir + "/library.toml", sampleDescription(st::samplePlan()));
    const ToolRun run = runTool({"build", b.dir + "/library.toml", "-o", b.tour}, b.dir);
    EXPECT_EQ(run.status, 0) << run.output;
    return b;
  }();
  return built;
}

struct Cleanup : ::testing::Environment {
  void TearDown() override { removeTree(builtTour().dir); }
};
[[maybe_unused]] const auto* const gCleanup = ::testing::AddGlobalTestEnvironment(new Cleanup);

TEST(SampleTourBuilt, PassesCheckWithNoFinding) {
  const BuiltTour& b = builtTour();
  ASSERT_TRUE(fs::is_regular_file(b.tour + "/data/rooms.inf"));
  const ToolRun run = runTool({"check", b.tour}, b.dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("0 errors, 0 warnings"), std::string::npos) << run.output;
}

// The sample as an author's photos (the generator's --photos, made by the dev build): its
// description is clean as it stands, and builds into the sample's rooms, in the sample's order,
// with its points at their places and its links.
TEST(SamplePhotos, DescribeTheSampleAndBuildItsRoomsPointsAndLinks) {
  const std::string description = OSTRIVANE_SAMPLE_PHOTOS_DIR "/library.toml";
  ASSERT_TRUE(fs::is_regular_file(description));
  TempDir dir("ostrivane-sample-photos");
  ToolRun run = runTool({"check", description}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  // The sample teaches authors what a clean description looks like: not one warning.
  EXPECT_EQ(run.output, "0 errors, 0 warnings\n");
  run = runTool({"build", description, "-o", dir + "/tour"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
  // Two of its rooms are sphere rooms: their photos are whole spheres, built in tiles.
  int sphereRooms = 0;
  for (const st::RoomPlan& r : st::samplePlan().rooms) {
    const std::string folder = tourkit::folderFromName(r.name);  // as the description gives none
    EXPECT_EQ(fs::exists(dir + "/tour/data/" + folder + "/sphere.rm"), r.sphere) << r.name;
    sphereRooms += r.sphere;
  }
  EXPECT_GE(sphereRooms, 2);
  run = runTool({"check", dir + "/tour"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("0 errors, 0 warnings"), std::string::npos) << run.output;

  tourkit::TourRead built, sample;
  std::string error;
  ASSERT_TRUE(tourkit::readTour(dir + "/tour", {}, built, error)) << error;
  ASSERT_TRUE(tourkit::readTour(OSTRIVANE_SAMPLE_TOUR_DIR, {}, sample, error)) << error;
  const st::Plan plan = st::samplePlan();
  ASSERT_EQ(built.rooms.size(), plan.rooms.size());
  ASSERT_EQ(sample.rooms.size(), plan.rooms.size());
  for (std::size_t r = 0; r < plan.rooms.size(); ++r) {
    SCOPED_TRACE(plan.rooms[r].name);
    const RoomDescription& got = built.rooms[r].description;
    const RoomDescription& want = sample.rooms[r].description;
    EXPECT_EQ(built.rooms[r].shownName, plan.rooms[r].name);
    ASSERT_EQ(got.points.size(), want.points.size());
    for (std::size_t p = 0; p < got.points.size(); ++p) {
      EXPECT_FLOAT_EQ(got.points[p].x, want.points[p].x) << "point " << p;
      EXPECT_FLOAT_EQ(got.points[p].y, want.points[p].y) << "point " << p;
    }
    EXPECT_EQ(got.links, want.links);
  }
}

// --- the real program on the built tour ---

constexpr int kWindowWidth = 1024, kWindowHeight = 768;
constexpr double kIconBand = 76.8;  // window pixels per room icon
// The mini-map: the current point at its centre, others at their plan offset times the scale.
constexpr double kMapCentreX = 162.28571428571428, kMapCentreY = 125.71428571428571;
constexpr double kMapScale = 768.0 / 35;  // window pixels per plan unit
constexpr double kHitRadius = 9;
constexpr int kHitLeft = 17, kHitRight = 308, kHitTop = 17, kHitBottom = 235;
// The window's centre area, clear of the mini-map and the return button, sampled on a grid.
constexpr int kAreaLeft = 320, kAreaTop = 280, kAreaRight = 704, kAreaBottom = 488;
constexpr int kAreaStep = 24;
constexpr double kViewTolerance = 4;  // mean largest channel difference, decoders differ a little

constexpr SampleGrid kArea{kAreaLeft, kAreaTop, kAreaRight, kAreaBottom, kAreaStep, kAreaStep};

Picture decode(const std::string& path) {
  Picture p;
  std::string error;
  EXPECT_TRUE(decodeUnscaled(path, p, error)) << path << ": " << error;
  return p;
}

double meanDifference(Session& session, const std::vector<Sample>& expected) {
  Screenshot shot;
  if (!takeScreenshot(session, shot, kAreaLeft, kAreaTop, kAreaRight - kAreaLeft + 1,
                      kAreaBottom - kAreaTop + 1))
    return 1e9;
  double sum = 0;
  for (const Sample& s : expected) {
    const Rgb c = pixelAt(shot, s.x - kAreaLeft, s.y - kAreaTop);
    sum += std::max(
        {std::fabs(c.r - s.colour[0]), std::fabs(c.g - s.colour[1]), std::fabs(c.b - s.colour[2])});
  }
  return sum / static_cast<double>(expected.size());
}

bool waitForView(Session& session, const std::vector<Sample>& expected, double& last) {
  return waitUntil(session,
                   [&] { return (last = meanDifference(session, expected)) <= kViewTolerance; });
}

// Reads a room file as build writes it: pictures, "-", points as x, y, index, "-".
struct BuiltRoom {
  std::vector<std::string> pictures;
  std::vector<std::array<double, 2>> at;
  std::vector<int> picture;
};
BuiltRoom readBuiltRoom(const std::string& path) {
  BuiltRoom room;
  std::istringstream in(readFile(path));
  std::string line;
  while (std::getline(in, line) && line != "-") room.pictures.push_back(line);
  std::string y, index;
  while (std::getline(in, line) && line != "-" && std::getline(in, y) && std::getline(in, index)) {
    room.at.push_back({std::atof(line.c_str()), std::atof(y.c_str())});
    room.picture.push_back(std::atoi(index.c_str()));
  }
  return room;
}

TEST(SampleTourBuilt, OpensInTheProgramAndAPressOnAPointShowsItsPanorama) {
  const BuiltTour& b = builtTour();
  ASSERT_TRUE(fs::is_regular_file(b.tour + "/data/rooms.inf"));
  const std::string data = b.tour + "/data/";
  const std::vector<Sample> title = titleSamples(decode(data + "title.jpg"), kArea);
  const st::Plan plan = st::samplePlan();
  // The first room with a point whose circle can be pressed from point 0, clear of the rest.
  int roomIndex = -1, target = -1;
  BuiltRoom room;
  for (int r = 0; r < static_cast<int>(plan.rooms.size()) && target < 0; ++r) {
    room = readBuiltRoom(data + plan.rooms[r].directory + "/info.rm");
    for (int p = 1; p < static_cast<int>(room.at.size()) && target < 0; ++p) {
      const double x = (room.at[p][0] - room.at[0][0]) * kMapScale + kMapCentreX;
      const double y = (room.at[p][1] - room.at[0][1]) * kMapScale + kMapCentreY;
      bool clear = x > kHitLeft + 1 && x < kHitRight - 1 && y > kHitTop + 1 && y < kHitBottom - 1;
      for (int q = 0; q < static_cast<int>(room.at.size()); ++q)
        if (q != p && std::hypot((room.at[q][0] - room.at[0][0]) * kMapScale + kMapCentreX - x,
                                 (room.at[q][1] - room.at[0][1]) * kMapScale + kMapCentreY - y) <
                          2 * kHitRadius + 3)
          clear = false;
      if (clear) roomIndex = r, target = p;
    }
  }
  ASSERT_GE(target, 0) << "no point of the plan can be pressed from its room's point 0";
  const std::string roomDir = data + plan.rooms[roomIndex].directory + "/";
  const std::vector<Sample> first =
      panoramaSamples(decode(roomDir + room.pictures[room.picture[0]]), 0, kArea);
  const std::vector<Sample> second =
      panoramaSamples(decode(roomDir + room.pictures[room.picture[target]]), 0, kArea);
  double apart = 0;
  for (std::size_t i = 0; i < first.size(); ++i)
    apart += std::max({std::fabs(first[i].colour[0] - second[i].colour[0]),
                       std::fabs(first[i].colour[1] - second[i].colour[1]),
                       std::fabs(first[i].colour[2] - second[i].colour[2])});
  ASSERT_GT(apart / static_cast<double>(first.size()), 2 * kViewTolerance)
      << "points 0 and " << target << " look alike in the sampled area";

  Session session;
  std::string error;
  ASSERT_TRUE(startSession(session, b.tour, {}, error)) << error;
  double off = 0;
  ASSERT_TRUE(waitForView(session, title, off)) << "the menu's title: mean difference " << off;

  movePointer(session, 0, static_cast<int>(std::lround(kIconBand * roomIndex + kIconBand / 2)));
  pressButton(session, 1);
  const bool chosen = waitForStdout(session, "Button " + std::to_string(roomIndex) + " pressed!\n");
  releaseButton(session, 1);
  ASSERT_TRUE(chosen) << session.program.out;
  ASSERT_TRUE(waitForView(session, first, off)) << "point 0's panorama: mean difference " << off;

  const int x =
      static_cast<int>(std::lround((room.at[target][0] - room.at[0][0]) * kMapScale + kMapCentreX));
  const int y =
      static_cast<int>(std::lround((room.at[target][1] - room.at[0][1]) * kMapScale + kMapCentreY));
  movePointer(session, x, y);
  pressButton(session, 1);
  const bool shown = waitForView(session, second, off);
  releaseButton(session, 1);
  EXPECT_TRUE(shown) << "point " << target << "'s panorama after a press at (" << x << ", " << y
                     << "): mean difference " << off;
  pumpOutput(session);
  EXPECT_EQ(session.program.err, "");
}

}  // namespace
