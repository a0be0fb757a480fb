// `ostrivane-tour plan`: its pictures read back (size, each point's circle where the layout
// puts it, in its colour), and its output directory written all or nothing.
#include "tourkit/checking/plan_picture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "support/test_support.h"
#include "tourkit/publishing/plan_folder.h"

namespace fs = std::filesystem;
using namespace tourkit;

namespace {

constexpr Rgb kGrey{128, 128, 128};

// One room: point 0 at the origin, point 1 linked to it, point 2 far off (never reachable)
// and point 3 beside point 1.
void writePlanTour(const std::string& dir) {
  const std::string data = dir + "/data/";
  writeFile(data + "rooms.inf", "hall\n");
  writeSolidJpeg(data + "title.jpg", 1024, 768, kGrey);
  writeSolidJpeg(data + "menu.jpg", 64, 64, kGrey);
  writeSolidJpeg(data + "hall/icon.jpg", 205, 77, kGrey);
  writeSolidJpeg(data + "hall/a.jpg", 400, 30, Rgb{200, 40, 40});
  writeSolidJpeg(data + "hall/b.jpg", 400, 30, Rgb{40, 200, 40});
  writeFile(data + "hall/info.rm",
            "a.jpg\nb.jpg\n-\n0\n0\n0\n3\n2\n1\n15\n4\n1\n3\n4\n0\n-\n0\n1\n1\n3\neof\n");
}

struct Picture {
  cairo_surface_t* surface = nullptr;
  ~Picture() {
    if (surface) cairo_surface_destroy(surface);
  }
  Rgb at(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
    return Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
               static_cast<std::uint8_t>(p)};
  }
};

Rgb rgb(const PlanColour& c) {
  return Rgb{static_cast<std::uint8_t>(std::lround(c.r * 255)),
             static_cast<std::uint8_t>(std::lround(c.g * 255)),
             static_cast<std::uint8_t>(std::lround(c.b * 255))};
}

bool near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= 24 && std::abs(a.g - b.g) <= 24 && std::abs(a.b - b.b) <= 24;
}

std::string describe(Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

}  // namespace

TEST(PlanPicture, CirclesWhereTheLayoutPutsThemInTheirColours) {
  const TempDir folder("ostrivane-plan");
  const std::string& dir = folder.path();
  writePlanTour(dir);
  TourRead tour;
  std::string error;
  ASSERT_TRUE(readTour(dir, {}, tour, error)) << error;
  const std::string out = dir + "/plans";
  ASSERT_TRUE(writePlans(tour, out, false, error)) << error;
  EXPECT_TRUE(fs::exists(out + "/.ostrivane-plan"));

  Picture png;
  png.surface = cairo_image_surface_create_from_png((out + "/hall.png").c_str());
  ASSERT_EQ(cairo_surface_status(png.surface), CAIRO_STATUS_SUCCESS);
  const PlanLayout l = planLayout(tour, 0);
  EXPECT_EQ(cairo_image_surface_get_width(png.surface), l.width);
  EXPECT_EQ(cairo_image_surface_get_height(png.surface), l.height);
  EXPECT_EQ(l.width, 1024);

  const RoomDescription& d = tour.rooms[0].description;
  const Rgb expected[4] = {rgb(kPlanStart), rgb(kPlanPoint), rgb(kPlanMarked), rgb(kPlanPoint)};
  for (std::size_t i = 0; i < d.points.size(); ++i) {
    const double cx = l.originX + d.points[i].x * l.scale;
    const double cy = l.originY + d.points[i].y * l.scale;
    // The top, bottom and left of the ring carry its colour (labels sit to the right); its
    // centre shows the background.
    const int dx[3] = {0, 0, -1}, dy[3] = {-1, 1, 0};
    for (int k = 0; k < 3; ++k) {
      const Rgb got = png.at(static_cast<int>(std::lround(cx + dx[k] * l.circleRadius)),
                             static_cast<int>(std::lround(cy + dy[k] * l.circleRadius)));
      EXPECT_TRUE(near(got, expected[i])) << "point " << i << " side " << k << ": " << describe(got)
                                          << ", expected " << describe(expected[i]);
    }
    EXPECT_TRUE(near(png.at(static_cast<int>(cx) + 2,
                            static_cast<int>(cy) + static_cast<int>(l.circleRadius / 2)),
                     rgb(kPlanBackground)))
        << "inside point " << i;
  }
}

TEST(PlanPicture, SampleTourGivesOnePicturePerRoom) {
  TourRead tour;
  std::string error;
  ASSERT_TRUE(readTour(OSTRIVANE_SAMPLE_TOUR_DIR, {}, tour, error)) << error;
  const TempDir folder("ostrivane-plan");
  const std::string& dir = folder.path();
  ASSERT_TRUE(writePlans(tour, dir + "/plans", false, error)) << error;
  for (const std::string& name : planFileNames(tour)) {
    Picture png;
    png.surface = cairo_image_surface_create_from_png((dir + "/plans/" + name).c_str());
    EXPECT_EQ(cairo_surface_status(png.surface), CAIRO_STATUS_SUCCESS) << name;
  }
}

TEST(PlanPicture, OutputDirectoryIsReplacedOnlyWhenThisCommandMadeItAndKeepsTheAuthorsFiles) {
  const TempDir folder("ostrivane-plan");
  const std::string& dir = folder.path();
  writePlanTour(dir);
  TourRead tour;
  std::string error;
  ASSERT_TRUE(readTour(dir, {}, tour, error)) << error;

  // Someone else's directory is left alone, and so is a file.
  writeFile(dir + "/theirs/notes.txt", "keep");
  EXPECT_FALSE(writePlans(tour, dir + "/theirs", false, error));
  EXPECT_NE(error.find("not made by ostrivane-tour plan"), std::string::npos) << error;
  EXPECT_EQ(readFile(dir + "/theirs/notes.txt"), "keep");
  writeFile(dir + "/afile", "keep");
  EXPECT_FALSE(writePlans(tour, dir + "/afile", false, error));
  EXPECT_EQ(readFile(dir + "/afile"), "keep");

  // Its own is replaced; what the author put beside the plans is carried over.
  ASSERT_TRUE(writePlans(tour, dir + "/plans", false, error)) << error;
  writeFile(dir + "/plans/notes.txt", "mine");
  ASSERT_TRUE(writePlans(tour, dir + "/plans", false, error)) << error;
  EXPECT_EQ(readFile(dir + "/plans/notes.txt"), "mine");
  EXPECT_TRUE(fs::exists(dir + "/plans/hall.png"));
  // A plan changed since it was drawn stops the next run, unless forced.
  writeFile(dir + "/plans/hall.png", "scribbled");
  EXPECT_FALSE(writePlans(tour, dir + "/plans", false, error));
  EXPECT_NE(error.find("edited since"), std::string::npos) << error;
  EXPECT_EQ(readFile(dir + "/plans/hall.png"), "scribbled");
  ASSERT_TRUE(writePlans(tour, dir + "/plans", true, error)) << error;
  EXPECT_NE(readFile(dir + "/plans/hall.png"), "scribbled");
  // Nothing is left beside it.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"afile", "data", "plans", "theirs"}));
}

TEST(PlanPicture, FileNamesOfAwkwardRooms) {
  TourRead tour;
  for (const char* name : {"hall", "a/b", "", "Hall", "..", "x\ry"}) {
    RoomRead r;
    r.name = name;
    tour.rooms.push_back(r);
  }
  EXPECT_EQ(planFileNames(tour),
            (std::vector<std::string>{"hall.png", "a_b.png", "room2-.png", "room3-Hall.png",
                                      "room4-...png", "x_y.png"}));
}
