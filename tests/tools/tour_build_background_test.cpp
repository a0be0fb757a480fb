// `ostrivane-tour build` on photos with transparent pixels (PNGs with alpha made here, 8 and
// 16 bits) and on a title picture of the author's: the real binary run, its pictures decoded
// and their pixels held against the colours the description gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vips/vips8>

#include "build_workspace.h"

namespace fs = std::filesystem;
using vips::VImage;

namespace {

struct Rgb8 {
  int r, g, b;
};

// Within JPEG's error of the colour.
void expectNear(const Decoded& d, int x, int y, Rgb8 want, const char* what) {
  constexpr int kTolerance = 12;  // levels of 255
  const std::uint8_t* p = d.at(x, y);
  EXPECT_NEAR(p[0], want.r, kTolerance) << what << " at " << x << "," << y;
  EXPECT_NEAR(p[1], want.g, kTolerance) << what << " at " << x << "," << y;
  EXPECT_NEAR(p[2], want.b, kTolerance) << what << " at " << x << "," << y;
}

// The strips below are 1200 by 150: a panorama of 1200 by 90 whose top half (rows 0 to 44)
// is their sky and whose bottom half is their ground, at the same columns.
constexpr int kStripWidth = 1200, kStripHeight = 150;
constexpr Rgb8 kGround = {200, 30, 30}, kGreen = {0, 255, 0};
constexpr int kSkyRow = 20, kGroundRow = 70;  // in the panorama

VImage filled(int bands, std::vector<double> values, VipsBandFormat format) {
  return (VImage::black(kStripWidth, kStripHeight, VImage::option()->set("bands", bands)) + values)
      .cast(format)
      .copy_memory();
}

// Red ground under a wholly transparent sky (the top half), with a green block in columns 0
// to 299 of the ground at alpha 128: 62.5% of its pixels are not opaque.
VImage skyStrip() {
  VImage rgb =
      filled(3, {double(kGround.r), double(kGround.g), double(kGround.b)}, VIPS_FORMAT_UCHAR);
  rgb.draw_rect({0, 255, 0}, 0, kStripHeight / 2, 300, kStripHeight / 2,
                VImage::option()->set("fill", true));
  VImage alpha = filled(1, {255}, VIPS_FORMAT_UCHAR);
  alpha.draw_rect({0}, 0, 0, kStripWidth, kStripHeight / 2, VImage::option()->set("fill", true));
  alpha.draw_rect({128}, 0, kStripHeight / 2, 300, kStripHeight / 2,
                  VImage::option()->set("fill", true));
  return rgb.bandjoin(alpha).copy(
      VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}
constexpr double kSkyShare = (1200.0 * 75 + 300.0 * 75) / (1200 * 150);

// The same in 16 bits, its ground opaque but for columns 600 to 799 at alpha 65534, which
// 8 bits would round to opaque: 58.3% of its pixels are not.
VImage deepSkyStrip() {
  VImage rgb =
      filled(3, {kGround.r * 257.0, kGround.g * 257.0, kGround.b * 257.0}, VIPS_FORMAT_USHORT);
  VImage alpha = filled(1, {65535}, VIPS_FORMAT_USHORT);
  alpha.draw_rect({0}, 0, 0, kStripWidth, kStripHeight / 2, VImage::option()->set("fill", true));
  alpha.draw_rect({65534}, 600, kStripHeight / 2, 200, kStripHeight / 2,
                  VImage::option()->set("fill", true));
  return rgb.bandjoin(alpha).copy(
      VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
}
constexpr double kDeepSkyShare = (1200.0 * 75 + 200.0 * 75) / (1200 * 150);

// Alpha compositing of colour at alpha (of 255) over background.
Rgb8 over(Rgb8 colour, int alpha, Rgb8 background) {
  auto mix = [&](int c, int b) { return (c * alpha + b * (255 - alpha) + 127) / 255; };
  return {mix(colour.r, background.r), mix(colour.g, background.g), mix(colour.b, background.b)};
}

std::string warning(const std::string& description, const std::string& place,
                    const std::string& photo, double share, const std::string& colour) {
  char percent[16];
  std::snprintf(percent, sizeof percent, "%.1f%%", share * 100);
  return description + ":" + place + ": warning: " + photo + " has transparent pixels (" + percent +
         " of it): filled with " + colour +
         " (give 'background = \"#RRGGBB\"' to choose the colour)\n";
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(TourBuildBackground, TransparentPixelsTakeTheRoomsColourAndEachPhotoIsNamedOnceWithItsShare) {
  startVips();
  Workspace w;
  skyStrip().pngsave(w.path("sky.png").c_str());
  deepSkyStrip().pngsave(w.path("deep.png").c_str());
  filled(4, {90, 90, 90, 255}, VIPS_FORMAT_UCHAR)
      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
      .pngsave(w.path("opaque.png").c_str());
  writeFile(w.path("tour.toml"), R"(title = "Mars"
[[room]]
name = "Crater"
background = "#3366cc"
  [[room.point]]
  photo = "sky.png"
  at = [0, 0]
  [[room.point]]
  photo = "sky.png"
  at = [1, 0]
  heading = 90
[[room]]
name = "Plain"
  [[room.point]]
  photo = "deep.png"
  at = [0, 0]
  [[room.point]]
  photo = "opaque.png"
  at = [1, 0]
)");
  const ToolRun run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;

  const Rgb8 blue = {0x33, 0x66, 0xcc}, black = {0, 0, 0};
  const Decoded crater = decode(w.path("tour/data/crater/sky.jpg"));
  ASSERT_EQ(crater.width, 1200);
  ASSERT_EQ(crater.height, 90);
  expectNear(crater, 600, kSkyRow, blue, "sky");
  expectNear(crater, 900, kGroundRow, kGround, "ground");
  expectNear(crater, 150, kGroundRow, over(kGreen, 128, blue), "half-transparent green");
  const Decoded plain = decode(w.path("tour/data/plain/deep.jpg"));
  expectNear(plain, 600, kSkyRow, black, "sky of no colour given");
  expectNear(plain, 700, kGroundRow, kGround, "ground at alpha 65534");

  const std::string description = w.path("tour.toml");
  EXPECT_EQ(count(run.err, "has transparent pixels"), 2u) << run.err;
  EXPECT_NE(run.err.find(warning(description, "6:11", "photo 'sky.png'", kSkyShare, "#3366cc")),
            std::string::npos)
      << run.err;
  EXPECT_NE(
      run.err.find(warning(description, "15:11", "photo 'deep.png'", kDeepSkyShare, "#000000")),
      std::string::npos)
      << run.err;
}

TEST(TourBuildBackground, TheDescriptionsColourServesRoomsWithoutOneAndIsPartOfThePicturesKeys) {
  startVips();
  Workspace w;
  skyStrip().pngsave(w.path("sky.png").c_str());
  auto describe = [&](const std::string& ownColour) {
    writeFile(w.path("tour.toml"), R"(title = "Mars"
background = "#204060"
title-picture = "sky.png"
[[room]]
name = "Crater"
  [[room.point]]
  photo = "sky.png"
  at = [0, 0]
[[room]]
name = "Ridge"
icon = "sky.png"
background = ")" + ownColour + R"("
  [[room.point]]
  photo = "sky.png"
  at = [0, 0]
)");
  };
  describe("#E0c000");
  ToolRun run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  const Rgb8 navy = {0x20, 0x40, 0x60}, yellow = {0xe0, 0xc0, 0x00};
  expectNear(decode(w.path("tour/data/crater/sky.jpg")), 600, kSkyRow, navy, "the description's");
  expectNear(decode(w.path("tour/data/ridge/sky.jpg")), 600, kSkyRow, yellow, "the room's own");
  // The title is the strip's middle cut to 1024 by 768, its upper half the sky.
  expectNear(decode(w.path("tour/data/title.jpg")), 512, 100, navy, "the title's sky");
  // The icon darkens its photo for the name; the sky is still the room's yellow, not black.
  const Decoded iconPicture = decode(w.path("tour/data/ridge/icon.jpg"));
  const std::uint8_t* icon = iconPicture.at(8, 10);
  EXPECT_GT(icon[0], 100);
  EXPECT_GT(icon[1], 80);
  EXPECT_LT(icon[2], 60);
  // Named once for each colour it is filled with, also when its pictures are taken over.
  const std::string description = w.path("tour.toml");
  const std::string navyWarning =
      warning(description, "7:11", "photo 'sky.png'", kSkyShare, "#204060");
  const std::string yellowWarning =
      warning(description, "14:11", "photo 'sky.png'", kSkyShare, "#e0c000");
  EXPECT_EQ(count(run.err, "has transparent pixels"), 2u) << run.err;
  EXPECT_NE(run.err.find(navyWarning), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(yellowWarning), std::string::npos) << run.err;
  run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("6 pictures (6 unchanged)"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(navyWarning), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(yellowWarning), std::string::npos) << run.err;

  // Another colour for the room makes its panorama and icon again, and nothing else.
  describe("#00ff00");
  run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("6 pictures (4 unchanged)"), std::string::npos) << run.out;
  expectNear(decode(w.path("tour/data/ridge/sky.jpg")), 600, kSkyRow, kGreen, "the new colour");
}

TEST(TourBuildBackground, MalformedColoursAndMissingTitlePicturesAreErrorsAtTheirPlace) {
  startVips();
  struct Case {
    const char* name;
    std::string top, room;              // lines added to the description and to its room
    std::vector<std::string> expected;  // each a "line:column: error: ..." beginning
  };
  const std::string mustBe = "error: 'background' must be a colour written \"#RRGGBB\"";
  const Case cases[] = {
      {"a colour's name",
       "background = \"red\"\n",
       "",
       {"2:14: " + mustBe +
        " (six hex digits, "
        "e.g. \"#3366cc\"), not 'red'"}},
      {"five digits", "", "background = \"#12345\"\n", {"4:14: " + mustBe}},
      {"seven digits", "", "background = \"#1234567\"\n", {"4:14: " + mustBe}},
      {"no '#'", "", "background = \"3366cc\"\n", {"4:14: " + mustBe}},
      {"letters past f", "background = \"#GGGGGG\"\n", "", {"2:14: " + mustBe}},
      {"a number",
       "background = 0x3366cc\n",
       "",
       {"2:14: error: 'background' must be a string, not an integer"}},
      {"both at once",
       "background = \"#12345g\"\n",
       "background = \"blue\"\n",
       {"2:14: " + mustBe, "5:14: " + mustBe}},
      {"a title picture not there",
       "title-picture = \"Cover.png\"\n",
       "",
       {"2:17: error: title picture 'Cover.png' not found",
        "~; did you mean 'cover.png'? (another case)"}},
      {"a title picture that is no picture",
       "title-picture = \"notes.png\"\n",
       "",
       {"2:17: error: 'notes.png' is no picture this tool reads"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w;
    skyStrip().pngsave(w.path("cover.png").c_str());
    writeFile(w.path("notes.png"), "not a picture\n");
    writeFile(w.path("tour.toml"),
              "title = \"T\"\n" + c.top + "[[room]]\nname = \"A\"\n" + c.room +
                  "  [[room.point]]\n  photo = \"cover.png\"\n  at = [0, 0]\n");
    const ToolRun run = w.build("tour.toml");
    EXPECT_EQ(run.status, 1) << run.err;
    for (const std::string& e : c.expected)
      EXPECT_NE(
          e[0] == '~' ? run.err.find(e.substr(1)) : run.err.find(w.path("tour.toml") + ":" + e),
          std::string::npos)
          << "expected " << e << " in:\n"
          << run.err;
    std::size_t errors = 0;  // one a place, and nothing else wrong
    for (const std::string& e : c.expected) errors += e[0] != '~';
    EXPECT_EQ(count(run.err, ": error: "), errors) << run.err;
    EXPECT_FALSE(fs::exists(w.path("tour")));
  }
}

TEST(TourBuildBackground, ATitlePictureIsCutAroundItsCentreAndAHandEditedTitleIsReferredToIt) {
  startVips();
  Workspace w;
  // Four bands across 3072 by 768: cut to 1024 by 768 around its centre, the title is the
  // middle two; squeezed instead, it would show the outer ones.
  auto bands = [&](std::vector<double> left, std::vector<double> right) {
    VImage picture = VImage::black(3072, 768, VImage::option()->set("bands", 3))
                         .cast(VIPS_FORMAT_UCHAR)
                         .copy_memory();
    picture.draw_rect({255, 0, 0}, 0, 0, 1024, 768, VImage::option()->set("fill", true));
    picture.draw_rect(left, 1024, 0, 512, 768, VImage::option()->set("fill", true));
    picture.draw_rect(right, 1536, 0, 512, 768, VImage::option()->set("fill", true));
    picture.draw_rect({0, 255, 0}, 2048, 0, 1024, 768, VImage::option()->set("fill", true));
    picture.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .pngsave(w.path("cover.png").c_str());
  };
  skyStrip().pngsave(w.path("p.png").c_str());
  bands({0, 0, 255}, {255, 255, 0});
  writeFile(w.path("tour.toml"),
            "title = \"T\"\ntitle-picture = \"cover.png\"\n[[room]]\nname = \"A\"\n"
            "  [[room.point]]\n  photo = \"p.png\"\n  at = [0, 0]\n");
  ToolRun run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  Decoded title = decode(w.path("tour/data/title.jpg"));
  ASSERT_EQ(title.width, 1024);
  ASSERT_EQ(title.height, 768);
  const Rgb8 blue = {0, 0, 255}, yellow = {255, 255, 0};
  for (int x : {4, 256, 500}) expectNear(title, x, 384, blue, "left half");
  for (int x : {524, 768, 1019}) expectNear(title, x, 384, yellow, "right half");

  // A changed picture is cut again.
  bands({255, 255, 0}, {0, 0, 255});
  run = w.build("tour.toml");
  ASSERT_EQ(run.status, 0) << run.err;
  title = decode(w.path("tour/data/title.jpg"));
  expectNear(title, 256, 384, yellow, "left half, changed");

  // The title edited by hand is refused, naming the key that keeps the author's own.
  writeFile(w.path("tour/data/title.jpg"), readFile(w.path("tour/data/title.jpg")) + "edit");
  run = w.build("tour.toml");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("'data/title.jpg': edited since it was made; --force replaces it; to keep "
                         "your own title picture, save it outside data/ and give title-picture = "
                         "\"PATH\" in the description\n"),
            std::string::npos)
      << run.err;
}

}  // namespace
