// `ostrivane-tour plan`: its pictures read back (size, each point's circle where the layout
// puts it, in its colour, the headings' ticks and the north arrow of a tour build made), and
// its output directory written all or nothing.
#include "tourkit/checking/plan_picture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "support/test_support.h"
#include "tool_run.h"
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

// Returned as it is made, so that the one surface is released once.
Picture readPng(const std::string& path) {
  return Picture{cairo_image_surface_create_from_png(path.c_str())};
}

// The pixel at distance (pixels) from (x, y) along an angle counterclockwise from +x, with y
// downward as on the plan.
Rgb along(const Picture& png, double x, double y, double degrees, double distance) {
  const double a = degrees * M_PI / 180;
  return png.at(static_cast<int>(std::lround(x + std::cos(a) * distance)),
                static_cast<int>(std::lround(y - std::sin(a) * distance)));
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

// Two rooms built from a description: the hall's points face 0, 90 and 225 degrees and its
// north lies 30 degrees up from +x; the cellar's one point faces 180 and it gives no north.
TEST(PlanPicture, TicksAlongTheHeadingsBuildResolvedAndNorthWhereTheRoomGivesIt) {
  const TempDir folder("ostrivane-plan");
  const std::string& dir = folder.path();
  constexpr double kNorth = 30;  // degrees, as the hall's description gives it
  writeSolidJpeg(dir + "/a.jpg", 400, 200, kGrey);
  auto point = [](const char* at, const char* heading) {
    return std::string("  [[room.point]]\n  photo = \"a.jpg\"\n  at = ") + at +
           "\n  heading = " + heading + "\n";
  };
  writeFile(dir + "/tour.toml",
            "title = \"Bearings\"\n[[room]]\nname = \"Hall\"\nnorth = " + std::to_string(kNorth) +
                "\n" + point("[0, 0]", "0") + point("[3, 0]", "90") + point("[0, 3]", "225") +
                "[[room]]\nname = \"Cellar\"\n" + point("[0, 0]", "180"));
  const ToolResult built = runTourTool({"build", "tour.toml", "-o", "tour"}, dir);
  ASSERT_EQ(built.status, 0) << built.err;
  const ToolResult planned = runTourTool({"plan", "tour", "-o", "plans"}, dir);
  ASSERT_EQ(planned.status, 0) << planned.err;

  TourRead tour;
  std::string error;
  ASSERT_TRUE(readTour(dir + "/tour", {}, tour, error)) << error;
  ASSERT_EQ(tour.rooms.size(), 2u);
  const std::vector<std::vector<double>> headings = {{0, 90, 225}, {180}};
  EXPECT_EQ(tour.rooms[0].headings, headings[0]);
  EXPECT_EQ(tour.rooms[1].headings, headings[1]);
  EXPECT_TRUE(tour.rooms[0].northKnown);
  EXPECT_EQ(tour.rooms[0].north, kNorth);
  EXPECT_FALSE(tour.rooms[1].northKnown);

  for (std::size_t r = 0; r < 2; ++r) {
    SCOPED_TRACE(tour.rooms[r].name);
    const Picture png = readPng(dir + "/plans/" + tour.rooms[r].name + ".png");
    ASSERT_EQ(cairo_surface_status(png.surface), CAIRO_STATUS_SUCCESS);
    const PlanLayout l = planLayout(tour, r);
    EXPECT_EQ(cairo_image_surface_get_height(png.surface), l.height);
    const RoomDescription& d = tour.rooms[r].description;
    for (std::size_t i = 0; i < d.points.size(); ++i) {
      const double cx = l.originX + d.points[i].x * l.scale;
      const double cy = l.originY + d.points[i].y * l.scale;
      const Rgb colour = rgb(i == 0 ? kPlanStart : kPlanPoint);
      // Past the circle's line and short of the tick's end: along the heading the tick's
      // colour, a quarter or half a turn off it the background.
      for (double reach : {1.3, 1.7, 2.1, 2.4}) {
        const double at = reach * l.circleRadius;
        ASSERT_LT(at, l.tickEnd);
        const Rgb on = along(png, cx, cy, headings[r][i], at);
        EXPECT_TRUE(near(on, colour)) << "point " << i << " at " << reach << ": " << describe(on);
        for (double off : {90, 180, 270}) {
          const Rgb wrong = along(png, cx, cy, headings[r][i] + off, at);
          EXPECT_FALSE(near(wrong, colour))
              << "point " << i << ", " << off << " degrees off, at " << reach;
        }
      }
    }
    // The arrow's head is on its north end, beside its shaft; the tail end has the shaft alone.
    // Without north, nothing is drawn where the arrow would be.
    EXPECT_EQ(l.north, r == 0);
    if (r == 0) {
      const double headAt = l.northArm - 8, beside = 3;
      const double off = std::atan2(beside, headAt) * 180 / M_PI,
                   reach = std::hypot(headAt, beside);
      const Rgb head = along(png, l.northX, l.northY, kNorth + off, reach);
      const Rgb tail = along(png, l.northX, l.northY, kNorth + 180 + off, reach);
      EXPECT_TRUE(near(head, rgb(kPlanPoint))) << describe(head);
      EXPECT_TRUE(near(tail, rgb(kPlanBackground))) << describe(tail);
    } else {
      for (int y = -36; y <= 36; y += 2)
        for (int x = -36; x <= 36; x += 2)
          EXPECT_TRUE(near(png.at(static_cast<int>(l.northX) + x, static_cast<int>(l.northY) + y),
                           rgb(kPlanBackground)))
              << x << ", " << y;
    }
  }
}

// About files that say nothing usable of headings or north (older ones, broken ones, ones
// that no longer match the room): no tick and no arrow, and the plan as without one.
TEST(PlanPicture, AnAboutFileWithoutUsableHeadingsLeavesThePlanAsItWas) {
  const TempDir folder("ostrivane-plan");
  const std::string& dir = folder.path();
  writePlanTour(dir);
  TourRead tour;
  std::string error;
  ASSERT_TRUE(readTour(dir, {}, tour, error)) << error;
  ASSERT_TRUE(writePlans(tour, dir + "/bare", false, error)) << error;
  const Picture bare = readPng(dir + "/bare/hall.png");
  ASSERT_EQ(cairo_surface_status(bare.surface), CAIRO_STATUS_SUCCESS);
  const PlanLayout bareLayout = planLayout(tour, 0);

  std::string dotted = "a";  // a key toml++ would walk to the end of the stack
  for (int i = 1; i < 200000; ++i) dotted += ".a";
  const struct {
    const char* name;
    std::string about;
  } cases[] = {
      {"names alone, as before headings", "title = \"Mill\"\n\n[rooms]\nhall = \"The Hall\"\n"},
      {"not TOML", "title = \"Mill\n[headings\nhall = [0.0,\n"},
      {"fewer headings than points", "[headings]\nhall = [0.0, 90.0, 180.0]\n"},
      {"a heading that is no number", "[headings]\nhall = [0.0, \"east\", 180.0, 270.0]\n"},
      {"a heading and north not finite",
       "[headings]\nhall = [0.0, nan, 180.0, 270.0]\n\n[north]\nhall = inf\n"},
      {"a list and north of other types", "[headings]\nhall = 90.0\n\n[north]\nhall = \"up\"\n"},
      {"a key of 200,000 dotted parts, as a hostile tour may hold", dotted + " = 1\n"},
      {"the same in a table header", "[" + dotted + "]\n"},
      {"a NUL byte", std::string("title = \"a\0b\"\n", 14)},
  };
  // The room's name above the plan may differ; everything under it may not.
  constexpr int kNameRows = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir + "/data/.ostrivane-tour.toml", c.about);
    ASSERT_TRUE(readTour(dir, {}, tour, error)) << error;
    EXPECT_TRUE(tour.rooms[0].headings.empty());
    EXPECT_FALSE(tour.rooms[0].northKnown);
    ASSERT_TRUE(writePlans(tour, dir + "/plans", true, error)) << error;
    const Picture png = readPng(dir + "/plans/hall.png");
    ASSERT_EQ(cairo_surface_status(png.surface), CAIRO_STATUS_SUCCESS);
    const PlanLayout l = planLayout(tour, 0);
    EXPECT_EQ(l.height, bareLayout.height);
    EXPECT_EQ(l.originY, bareLayout.originY);
    ASSERT_EQ(cairo_image_surface_get_height(png.surface), l.height);
    int differing = 0;
    for (int y = kNameRows; y < l.height; ++y)
      for (int x = 0; x < l.width; ++x) {
        const Rgb a = png.at(x, y), b = bare.at(x, y);
        differing += a.r != b.r || a.g != b.g || a.b != b.b;
      }
    EXPECT_EQ(differing, 0);
  }
}

// A room's floor plan lies under its points where the description places it: a picture of two
// halves (blue left, yellow right) 8 plan units wide with its top-left corner at (-2, -1),
// faded over the background; outside it the background, and the points over it.
TEST(PlanPicture, TheFloorPlanLiesUnderThePointsWhereTheDescriptionPlacesIt) {
  const TempDir folder("ostrivane-plan");
  const std::string& dir = folder.path();
  writeSolidJpeg(dir + "/a.jpg", 400, 200, kGrey);
  const Rgb blue{20, 40, 220}, yellow{230, 210, 20};
  writeSolidJpeg(dir + "/plans/left.jpg", 100, 100, blue);
  writeSolidJpeg(dir + "/plans/right.jpg", 100, 100, yellow);
  // The two halves in one PNG, drawn with cairo.
  {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 100);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, blue.r / 255.0, blue.g / 255.0, blue.b / 255.0);
    cairo_rectangle(cr, 0, 0, 100, 100);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, yellow.r / 255.0, yellow.g / 255.0, yellow.b / 255.0);
    cairo_rectangle(cr, 100, 0, 100, 100);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, (dir + "/plans/ground.png").c_str()),
              CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  writeFile(dir + "/tour.toml",
            "title = \"Drawn\"\n[[room]]\nname = \"Hall\"\nfloor-plan = \"plans/ground.png\"\n"
            "floor-plan-at = [-2, -1]\nfloor-plan-width = 8\n"
            "  [[room.point]]\n  photo = \"a.jpg\"\n  at = [0, 0]\n"
            "  [[room.point]]\n  photo = \"a.jpg\"\n  at = [4, 2]\n");
  const ToolResult built = runTourTool({"build", "tour.toml", "-o", "tour"}, dir);
  ASSERT_EQ(built.status, 0) << built.err;
  const ToolResult planned = runTourTool({"plan", "tour", "-o", "plans-out"}, dir);
  ASSERT_EQ(planned.status, 0) << planned.err;
  TourRead tour;
  std::string error;
  ASSERT_TRUE(readTour(dir + "/tour", {}, tour, error)) << error;
  EXPECT_EQ(tour.rooms[0].floorPlanWidth, 8);
  const Picture png = readPng(dir + "/plans-out/" + tour.rooms[0].name + ".png");
  ASSERT_EQ(cairo_surface_status(png.surface), CAIRO_STATUS_SUCCESS);
  const PlanLayout l = planLayout(tour, 0);
  const auto pixel = [&](double x, double y) {
    return png.at(static_cast<int>(std::lround(l.originX + x * l.scale)),
                  static_cast<int>(std::lround(l.originY + y * l.scale)));
  };
  const Rgb back = rgb(kPlanBackground);
  const auto faded = [&](Rgb c) {  // the picture at 45% over the background
    const auto mix = [](int a, int b) {
      return static_cast<std::uint8_t>(std::lround(0.45 * a + 0.55 * b));
    };
    return Rgb{mix(c.r, back.r), mix(c.g, back.g), mix(c.b, back.b)};
  };
  EXPECT_TRUE(near(pixel(-1.5, 2.5), faded(blue))) << describe(pixel(-1.5, 2.5));
  EXPECT_TRUE(near(pixel(5.5, 0.5), faded(yellow))) << describe(pixel(5.5, 0.5));
  EXPECT_TRUE(near(pixel(1, 1), faded(blue))) << describe(pixel(1, 1));
  EXPECT_TRUE(near(pixel(3, 1), faded(yellow))) << describe(pixel(3, 1));
  // Past its right edge (x 6) and its bottom (y 3): the background.
  EXPECT_TRUE(near(pixel(6.4, 1), back)) << describe(pixel(6.4, 1));
  EXPECT_TRUE(near(pixel(1, 3.4), back)) << describe(pixel(1, 3.4));
  // A point's circle is drawn over it.
  const Rgb ring =
      along(png, l.originX + 4 * l.scale, l.originY + 2 * l.scale, 200, l.circleRadius);
  EXPECT_FALSE(near(ring, faded(yellow))) << describe(ring);
}
