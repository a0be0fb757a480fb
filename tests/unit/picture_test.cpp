// Decoding pictures into uploadable RGB rows, without a GL context: layouts, scaling,
// refusals.
#include "tour/picture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>

#include "jpeg_writer.h"
#include "support/test_support.h"

namespace {
struct Decoded {
  bool ok = false;
  RgbPicture picture;
  std::string error, warning;
};

Decoded decodeFile(const std::string& path, int maxSide = 16384) {
  Decoded d;
  d.ok = decodePicture(SDL_RWFromFile(path.c_str(), "rb"), maxSide, d.picture, d.error, d.warning);
  return d;
}

const std::uint8_t* pixelAt(const RgbPicture& p, int x, int y) {
  return p.pixels + y * rgbRowStride(p.width) + x * 3;
}

class Pictures : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeTempDir("ostrivane-pictures"); }
  void TearDown() override { removeTree(dir); }
  std::string dir;
};

// A surface of the given format with pixel (x, y) set from an RGB colour.
void savePng(SDL_Surface* s, const std::string& path) {
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
}
}  // namespace

TEST_F(Pictures, RgbLayoutsComeBackAsRgbRows) {
  // 5 wide: rows of 15 bytes padded to 16.
  writePng(dir + "/five.png", 5, 2, [](int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 200), 7};
  });
  Decoded d = decodeFile(dir + "/five.png");
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(rgbRowStride(5), 16u);
  EXPECT_EQ(rgbRowStride(4), 12u);
  EXPECT_EQ(d.picture.width, 5);
  EXPECT_EQ(d.picture.height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) {
      const std::uint8_t* px = pixelAt(d.picture, x, y);
      EXPECT_EQ(px[0], x * 50);
      EXPECT_EQ(px[1], y * 200);
      EXPECT_EQ(px[2], 7);
    }
  releasePicture(d.picture);
}

TEST_F(Pictures, OtherLayoutsAreConverted) {
  // Greyscale (8-bit palette of greys), RGBA, and a PNG behind a .jpg name.
  SDL_Surface* grey = SDL_CreateRGBSurfaceWithFormat(0, 3, 1, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Color greys[256];
  for (int i = 0; i < 256; ++i)
    greys[i] = {static_cast<Uint8>(i), static_cast<Uint8>(i), static_cast<Uint8>(i), 255};
  SDL_SetPaletteColors(grey->format->palette, greys, 0, 256);
  static_cast<Uint8*>(grey->pixels)[0] = 10;
  static_cast<Uint8*>(grey->pixels)[1] = 128;
  static_cast<Uint8*>(grey->pixels)[2] = 250;
  savePng(grey, dir + "/grey.png");

  SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormat(0, 3, 1, 32, SDL_PIXELFORMAT_RGBA32);
  const Uint8 rgbaBytes[12] = {255, 0, 0, 10, 0, 255, 0, 128, 0, 0, 255, 255};
  std::memcpy(rgba->pixels, rgbaBytes, sizeof rgbaBytes);
  savePng(rgba, dir + "/alpha.jpg");

  struct Case {
    std::string file;
    Rgb expected[3];
  } cases[] = {{"grey.png", {{10, 10, 10}, {128, 128, 128}, {250, 250, 250}}},
               {"alpha.jpg", {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}}};
  for (const Case& c : cases) {
    Decoded d = decodeFile(dir + "/" + c.file);
    ASSERT_TRUE(d.ok) << c.file << ": " << d.error;
    EXPECT_EQ(d.picture.width, 3);
    for (int x = 0; x < 3; ++x) {
      const std::uint8_t* px = pixelAt(d.picture, x, 0);
      EXPECT_EQ(px[0], c.expected[x].r) << c.file << " x=" << x;
      EXPECT_EQ(px[1], c.expected[x].g) << c.file << " x=" << x;
      EXPECT_EQ(px[2], c.expected[x].b) << c.file << " x=" << x;
    }
    releasePicture(d.picture);
  }
}

TEST_F(Pictures, OversizedPictureIsScaledKeepingItsAspect) {
  writePng(dir + "/wide.png", 400, 20, [](int x, int) {
    return Rgb{static_cast<std::uint8_t>(x < 200 ? 255 : 0), 0, 100};
  });
  Decoded d = decodeFile(dir + "/wide.png", 100);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.picture.width, 100);
  EXPECT_EQ(d.picture.height, 5);
  EXPECT_NE(d.warning.find("400 by 20"), std::string::npos) << d.warning;
  EXPECT_NE(d.warning.find("100 by 5"), std::string::npos) << d.warning;
  EXPECT_EQ(pixelAt(d.picture, 10, 2)[0], 255);
  EXPECT_EQ(pixelAt(d.picture, 90, 4)[0], 0);
  EXPECT_EQ(pixelAt(d.picture, 90, 4)[2], 100);
  releasePicture(d.picture);

  // Sides round to the nearest pixel: 250 by 7 into 100 gives 100 by 3 (2.8), not 2.
  writePng(dir + "/odd.png", 250, 7, [](int, int) { return Rgb{9, 9, 9}; });
  Decoded odd = decodeFile(dir + "/odd.png", 100);
  ASSERT_TRUE(odd.ok) << odd.error;
  EXPECT_EQ(odd.picture.width, 100);
  EXPECT_EQ(odd.picture.height, 3);
  releasePicture(odd.picture);

  Decoded small = decodeFile(dir + "/wide.png", 400);
  ASSERT_TRUE(small.ok);
  EXPECT_TRUE(small.warning.empty());
  EXPECT_EQ(small.picture.width, 400);
  releasePicture(small.picture);
}

TEST(ScaleDown, BoxAverages) {
  // 4 by 2 RGB down to 2 by 1: each output pixel averages a 2 by 2 box.
  const std::size_t stride = rgbRowStride(4);
  std::vector<std::uint8_t> src(stride * 2, 0);
  const std::uint8_t reds[2][4] = {{0, 100, 200, 255}, {100, 100, 0, 1}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) src[y * stride + x * 3] = reds[y][x];
  const std::vector<std::uint8_t> dst = scaleRgbDown(src.data(), 4, 2, stride, 2, 1);
  ASSERT_EQ(dst.size(), rgbRowStride(2));
  EXPECT_EQ(dst[0], 75);   // (0 + 100 + 100 + 100) / 4
  EXPECT_EQ(dst[3], 114);  // (200 + 255 + 0 + 1) / 4 = 114
  // Odd factors: 5 columns into boxes of 3 and 2.
  std::vector<std::uint8_t> five(rgbRowStride(5), 0);
  for (int x = 0; x < 5; ++x) five[x * 3 + 1] = static_cast<std::uint8_t>(x * 10);
  const std::vector<std::uint8_t> two = scaleRgbDown(five.data(), 5, 1, rgbRowStride(5), 2, 1);
  EXPECT_EQ(two[1], 10);  // (0 + 10 + 20) / 3
  EXPECT_EQ(two[4], 35);  // (30 + 40) / 2
}

TEST_F(Pictures, RefusedAndBrokenFiles) {
  writeFile(dir + "/empty.jpg", "");
  writeSolidJpeg(dir + "/good.jpg", 64, 64, {1, 2, 3});
  const std::string good = readFile(dir + "/good.jpg");
  writeFile(dir + "/cut.jpg", good.substr(0, 20));
  writeFile(dir + "/text.jpg", "this is not a picture\n");
  // A JPEG header claiming 60000 by 60000 pixels: refused before decoding.
  std::string huge = good;
  const std::size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = static_cast<char>(0xEA);
  huge[sof + 6] = static_cast<char>(0x60);
  huge[sof + 7] = static_cast<char>(0xEA);
  huge[sof + 8] = static_cast<char>(0x60);
  writeFile(dir + "/huge.jpg", huge);
  for (const char* name : {"missing.jpg", "empty.jpg", "cut.jpg", "text.jpg", "huge.jpg"}) {
    Decoded d = decodeFile(dir + "/" + name);
    EXPECT_FALSE(d.ok) << name;
    EXPECT_FALSE(d.error.empty()) << name;
    EXPECT_EQ(d.picture.surface, nullptr) << name;
  }
  Decoded h = decodeFile(dir + "/huge.jpg");
  EXPECT_NE(h.error.find("60000 by 60000"), std::string::npos) << h.error;
}

TEST_F(Pictures, OnlyJpegAndPngAreRead) {
  // An XCF header of 49 bytes would ask SDL2_image for 5 GB.
  writeFile(dir + "/gimp.jpg", "gimp xcf file\0\0\0\x10\0\0\0\x10\0\0\0\0");
  writeFile(dir + "/bitmap.jpg", "BM\x36\0\0\0\0\0\0\0\x36\0\0\0");
  for (const char* file : {"gimp.jpg", "bitmap.jpg"}) {
    Decoded d = decodeFile(dir + "/" + file);
    EXPECT_FALSE(d.ok) << file;
    EXPECT_NE(d.error.find("not a JPEG or PNG"), std::string::npos) << file << ": " << d.error;
  }
}

TEST_F(Pictures, GuardCountsTheMemoryDecodingWouldTakeNotTheFileSize) {
  // 4096 by 4096 pixels in about 2 KB: what a scanner writes for a blank page. It decodes.
  const std::string blank = oneBitBlackPng(4096, 4096);
  EXPECT_LT(blank.size(), 4096u);
  writeFile(dir + "/blank.png", blank);
  Decoded d = decodeFile(dir + "/blank.png");
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_TRUE(d.warning.empty()) << d.warning;
  EXPECT_EQ(d.picture.width, 4096);
  EXPECT_EQ(d.picture.height, 4096);
  EXPECT_EQ(pixelAt(d.picture, 4095, 4095)[0], 0);
  releasePicture(d.picture);

  // The same few bytes behind a header claiming 20000 by 20000 pixels (1.6 GB decoded):
  // refused undecoded, saying what it would have cost.
  writeFile(dir + "/lying.png", claimPngSize(blank, 20000, 20000));
  Decoded l = decodeFile(dir + "/lying.png");
  EXPECT_FALSE(l.ok);
  EXPECT_NE(l.error.find("20000 by 20000"), std::string::npos) << l.error;
  EXPECT_NE(l.error.find("1526 MiB"), std::string::npos) << l.error;
}

TEST_F(Pictures, JpegOverTheLimitIsDecodedAtAReducedScaleThenFitted) {
  // 2400 by 1200 over a limit of 1024: decoded at 4/8 (1200 by 600, the smallest eighth
  // that still covers 1024 by 512), then fitted; left half red, right half blue.
  writeJpeg(dir + "/wide.jpg", 2400, 1200, [](int x, int) {
    return x < 1200 ? Rgb{230, 20, 20} : Rgb{20, 20, 230};
  });
  Decoded d = decodeFile(dir + "/wide.jpg", 1024);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.picture.width, 1024);
  EXPECT_EQ(d.picture.height, 512);
  EXPECT_NE(d.warning.find("2400 by 1200"), std::string::npos) << d.warning;
  EXPECT_NE(d.warning.find("1024 by 512"), std::string::npos) << d.warning;
  EXPECT_NEAR(pixelAt(d.picture, 100, 256)[0], 230, 8);
  EXPECT_NEAR(pixelAt(d.picture, 900, 256)[2], 230, 8);
  releasePicture(d.picture);

  // A header that lies (8197 by 23811 pixels in a few hundred bytes) costs what a picture
  // at the limit costs: it shows, fitted, with the rest grey and a warning.
  std::string tiny = encodeJpeg(8, 8, JpegKind::Grey);
  ASSERT_TRUE(setJpegFrameSize(tiny, 8197, 23811));
  writeFile(dir + "/tiny.jpg", tiny);
  Decoded t = decodeFile(dir + "/tiny.jpg", 1024);
  ASSERT_TRUE(t.ok) << t.error;
  EXPECT_EQ(t.picture.height, 1024);
  EXPECT_EQ(t.picture.width, 353);
  EXPECT_NE(t.warning.find("cut short"), std::string::npos) << t.warning;
  releasePicture(t.picture);
}

TEST_F(Pictures, DataAfterTheEndMarkerIsNoDamage) {
  // A phone's motion photo carries a video after the JPEG's end marker.
  const std::string jpeg = encodeJpeg(512, 256, JpegKind::Rgb);
  std::string trailer(300000, '\0');
  for (std::size_t i = 0; i < trailer.size(); ++i) trailer[i] = static_cast<char>(i % 251);
  writeFile(dir + "/motion.jpg", jpeg + trailer);
  writeFile(dir + "/cut.jpg", jpeg.substr(0, jpeg.size() / 3));
  Decoded m = decodeFile(dir + "/motion.jpg");
  ASSERT_TRUE(m.ok) << m.error;
  EXPECT_TRUE(m.warning.empty()) << m.warning;
  releasePicture(m.picture);
  // The same over the texture limit takes the reduced-scale path: no warning either.
  Decoded scaled = decodeFile(dir + "/motion.jpg", 32);
  ASSERT_TRUE(scaled.ok) << scaled.error;
  EXPECT_EQ(scaled.warning.find("cut short"), std::string::npos) << scaled.warning;
  releasePicture(scaled.picture);
  Decoded c = decodeFile(dir + "/cut.jpg");
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_NE(c.warning.find("cut short"), std::string::npos) << c.warning;
  releasePicture(c.picture);

  // Whole, but with a marker in the middle of its data: damaged, at any scale, in libjpeg's
  // words.
  std::string damaged = jpeg;
  damaged.replace(damaged.size() / 2, 2, "\xFF\xD3");
  writeFile(dir + "/damaged.jpg", damaged);
  for (int maxSide : {16384, 32}) {
    Decoded d = decodeFile(dir + "/damaged.jpg", maxSide);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_NE(d.warning.find("the JPEG's data is cut short or damaged (Corrupt JPEG data"),
              std::string::npos)
        << maxSide << ": " << d.warning;
    releasePicture(d.picture);
  }
}

TEST_F(Pictures, DamageAndScalingComeApartOrJoinedInThatOrder) {
  std::string damaged = encodeJpeg(512, 256, JpegKind::Rgb);
  damaged.replace(damaged.size() / 2, 2, "\xFF\xD3");
  const std::string file = dir + "/damaged.jpg";
  writeFile(file, damaged);

  RgbPicture apart;
  std::string error, damage, scaling;
  ASSERT_TRUE(decodePictureSplitWarnings(SDL_RWFromFile(file.c_str(), "rb"), 32, apart, error,
                                         damage, scaling))
      << error;
  EXPECT_NE(damage.find("cut short or damaged"), std::string::npos) << damage;
  EXPECT_EQ(damage.find("scaled down"), std::string::npos) << damage;
  EXPECT_NE(scaling.find("scaled down to 32 by 16"), std::string::npos) << scaling;
  releasePicture(apart);

  // A name held in a plain string is only read: both warnings land in warning.
  std::string name = file;
  RgbPicture joined;
  std::string warning;
  ASSERT_TRUE(decodePicture(SDL_RWFromFile(file.c_str(), "rb"), 32, joined, error, warning, name))
      << error;
  EXPECT_EQ(name, file);
  EXPECT_EQ(warning, damage + "; " + scaling);
  releasePicture(joined);
}

TEST_F(Pictures, LargeMetadataSegmentsAreWalkedWhole) {
  // A camera's metadata (EXIF, an ICC profile) fills segments of up to 64 KiB; here two of
  // them, the second reaching across the 64 KiB mark, before the picture's own data.
  const std::string jpeg = encodeJpeg(64, 32, JpegKind::Rgb);
  std::string withMetadata = jpeg.substr(0, 2);
  for (std::size_t length : {60000u, 30000u}) {
    withMetadata += "\xFF\xE1";
    withMetadata += static_cast<char>(length >> 8);
    withMetadata += static_cast<char>(length & 0xFF);
    withMetadata += std::string(length - 2, 'm');
  }
  withMetadata += jpeg.substr(2);
  writeFile(dir + "/exif.jpg", withMetadata);
  for (int maxSide : {16384, 32}) {
    Decoded d = decodeFile(dir + "/exif.jpg", maxSide);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.warning.find("cut short"), std::string::npos) << maxSide << ": " << d.warning;
    releasePicture(d.picture);
  }
}

TEST_F(Pictures, CmykJpegShowsItsColours) {
  // The writer's ramp, stored inverted as Adobe's programs do: C = x ramp, M = y ramp,
  // Y = K = their mean; on screen R = C·K, G = M·K, B = Y·K (over 255).
  writeFile(dir + "/cmyk.jpg", encodeJpeg(64, 64, JpegKind::Cmyk, 95));
  Decoded d = decodeFile(dir + "/cmyk.jpg");
  ASSERT_TRUE(d.ok) << d.error;
  struct Case {
    int x, y, r, g, b;
  } cases[] = {{0, 0, 0, 0, 0}, {63, 63, 255, 255, 255}, {63, 0, 127, 0, 63}, {0, 63, 0, 127, 63}};
  for (const auto& c : cases) {
    const std::uint8_t* px = pixelAt(d.picture, c.x, c.y);
    EXPECT_NEAR(px[0], c.r, 12) << c.x << "," << c.y;
    EXPECT_NEAR(px[1], c.g, 12) << c.x << "," << c.y;
    EXPECT_NEAR(px[2], c.b, 12) << c.x << "," << c.y;
  }
  releasePicture(d.picture);
}

TEST(PictureHeader, ReadByTheDecodersOwnLibraries) {
  std::int64_t w = 0, h = 0;
  const std::string png = oneBitBlackPng(20000, 200);
  ASSERT_TRUE(
      pictureHeaderSize(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), w, h));
  EXPECT_EQ(w, 20000);
  EXPECT_EQ(h, 200);
  std::string jpeg = encodeJpeg(16, 8, JpegKind::Progressive);
  ASSERT_TRUE(setJpegFrameSize(jpeg, 258, 3));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(jpeg.data());
  ASSERT_TRUE(pictureHeaderSize(bytes, jpeg.size(), w, h));
  EXPECT_EQ(w, 258);
  EXPECT_EQ(h, 3);
  // Unreadable: cut before the frame header, a PNG whose header fails its CRC, not a picture.
  EXPECT_FALSE(pictureHeaderSize(bytes, 10, w, h));
  std::string badCrc = png;
  badCrc[20] ^= 1;
  EXPECT_FALSE(
      pictureHeaderSize(reinterpret_cast<const std::uint8_t*>(badCrc.data()), badCrc.size(), w, h));
  const std::uint8_t bmp[] = {'B', 'M', 0, 0, 0, 0};
  EXPECT_FALSE(pictureHeaderSize(bmp, sizeof bmp, w, h));
}

TEST_F(Pictures, HeadersThatLieAboutTheirSizeAreRefusedUndecoded) {
  // The fuzzer's 145 bytes claiming 65280 by 65023 pixels, and its kin: each header is read
  // as libjpeg reads it, standalone markers, fill bytes and large comments included, and
  // refused under any texture limit before a row is decoded.
  const struct {
    SizeLie kind;
    const char* name;
  } lies[] = {{SizeLie::Tem, "tem"},
              {SizeLie::Restart, "restart"},
              {SizeLie::FillBytes, "fill"},
              {SizeLie::Baseline, "baseline"},
              {SizeLie::AfterLargeComment, "comment"}};
  for (const auto& lie : lies) {
    const std::string jpeg = sizeLieJpeg(lie.kind);
    std::int64_t w = 0, h = 0;
    EXPECT_TRUE(
        pictureHeaderSize(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), w, h))
        << lie.name;
    EXPECT_EQ(w, 65280) << lie.name;
    EXPECT_EQ(h, 65023) << lie.name;
    const std::string path = dir + "/" + lie.name + ".jpg";
    writeFile(path, jpeg);
    for (int maxSide : {0, 16384, 1024}) {
      Decoded d = decodeFile(path, maxSide);
      EXPECT_FALSE(d.ok) << lie.name << " at " << maxSide;
      EXPECT_NE(d.error.find("picture too large: its header claims 65280 by 65023 pixels"),
                std::string::npos)
          << lie.name << " at " << maxSide << ": " << d.error;
    }
  }
}

TEST_F(Pictures, GuardCountsWhatAProgressiveJpegKeeps) {
  // libjpeg keeps every coefficient of a JPEG in several scans at full size, also when it
  // decodes at a reduced scale: 40000 by 20000 progressive (4:2:0) keeps about 2.3 GiB, so it
  // is refused where the same size in one scan is decoded at 1/8.
  std::string progressive = encodeJpeg(16, 16, JpegKind::Progressive);
  ASSERT_TRUE(setJpegFrameSize(progressive, 40000, 20000));
  writeFile(dir + "/progressive.jpg", progressive);
  Decoded p = decodeFile(dir + "/progressive.jpg", 1024);
  EXPECT_FALSE(p.ok);
  EXPECT_NE(p.error.find("even at 1/8 scale"), std::string::npos) << p.error;
  std::string single = encodeJpeg(16, 16, JpegKind::Rgb);
  ASSERT_TRUE(setJpegFrameSize(single, 40000, 20000));
  writeFile(dir + "/single.jpg", single);
  Decoded s = decodeFile(dir + "/single.jpg", 1024);
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(s.picture.width, 1024);
  EXPECT_EQ(s.picture.height, 512);
  EXPECT_NE(s.warning.find("cut short"), std::string::npos) << s.warning;
  releasePicture(s.picture);
}

TEST(Placeholder, MagentaAndBlackSquares) {
  RgbPicture p = placeholderPicture();
  ASSERT_GT(p.width, 0);
  const std::uint8_t* a = pixelAt(p, 0, 0);
  const std::uint8_t* b = pixelAt(p, p.width / 8, 0);
  EXPECT_EQ((std::vector<int>{a[0], a[1], a[2]}), (std::vector<int>{255, 0, 255}));
  EXPECT_EQ((std::vector<int>{b[0], b[1], b[2]}), (std::vector<int>{0, 0, 0}));
}
