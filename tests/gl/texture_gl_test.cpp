// loadTexture and textureFromPicture against a real driver: what they upload is read back
// with glGetTexImage and compared with the picture the test wrote; unloading and releasing
// a room delete their textures. PNG fixtures give exact colours; the few PNG
// layouts SDL2_image cannot write (greyscale, palette, 16-bit) are encoded here by hand.
#include <SDL_opengl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gl_context.h"
#include "textures/room_loader.h"
#include "textures/texture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A zlib stream of stored (uncompressed) deflate blocks.
std::string zlibStored(const std::string& raw) {
  std::string out = "\x78\x01";
  std::size_t pos = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(~n & 0xFF));
    out.push_back(static_cast<char>((~n >> 8) & 0xFF));
    out.append(raw, pos, n);
    pos += n;
  } while (pos < raw.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  putBe32(out, (b << 16) | a);
  return out;
}

// A PNG of any colour type: sample(x, y) gives the pixel's samples at bitDepth 8 or 16
// (16-bit samples as two bytes, high first); palette holds RGB triples for colour type 3.
void writeRawPng(const std::string& file, int width, int height, int colourType, int bitDepth,
                 const std::function<Bytes(int, int)>& sample, const Bytes& palette = {}) {
  // Builds the file by hand: the fixed PNG signature, then IHDR, an optional PLTE, a single IDAT
  // and an empty IEND, each framed by putPngChunk.
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  putBe32(header, static_cast<std::uint32_t>(width));
  putBe32(header, static_cast<std::uint32_t>(height));
  // IHDR's last five bytes in PNG order: bit depth, colour type, then compression, filter and
  // interlace methods, all 0 (deflate, adaptive filtering, no interlace).
  header += {static_cast<char>(bitDepth), static_cast<char>(colourType), 0, 0, 0};
  putPngChunk(png, "IHDR", header);
  // PLTE goes in only when a palette is passed; the layout test passes kPalette only for colour
  // type 3, so other types get none.
  if (!palette.empty()) putPngChunk(png, "PLTE", std::string(palette.begin(), palette.end()));
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      const Bytes s = sample(x, y);
      raw.append(s.begin(), s.end());
    }
  }
  // The raw scanlines, each with its filter byte, go into one IDAT as stored deflate blocks, so no
  // compressor is needed.
  putPngChunk(png, "IDAT", zlibStored(raw));
  putPngChunk(png, "IEND", "");
  writeFile(file, png);
}

// Counts newline characters, so a message written without a trailing newline counts as 0 lines and
// fails the one-line checks.
int countLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Rebinds GL_TEXTURE_2D to the given texture as a side effect, so the tests read
// GL_TEXTURE_BINDING_2D before calling this or levelParameter.
GLint textureParameter(TextureId texture, GLenum name) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  return value;
}

// Asks about mip level 0 only, the level the loaders fill.
GLint levelParameter(TextureId texture, GLenum name) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint value = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
  return value;
}

// Every pixel of the texture equals expected(x, y) within tolerance; stops at the first
// difference so a wholly wrong upload reports one line.
::testing::AssertionResult textureHolds(TextureId texture, int width, int height,
                                        const std::function<Rgb(int, int)>& expected,
                                        int tolerance = 0) {
  const Image image = readTexture(texture);
  // The size is checked before any texel is read, so image.at is never asked for a texel outside
  // the read-back.
  if (image.width != width || image.height != height)
    return ::testing::AssertionFailure() << "texture is " << image.width << " by " << image.height
                                         << ", expected " << width << " by " << height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      ::testing::AssertionResult r = colourNear(image.at(x, y), expected(x, y), tolerance);
      if (!r) return r << " at texel (" << x << ", " << y << ")";
    }
  return ::testing::AssertionSuccess();
}

// A colour that differs in every channel from texel to texel, so a shifted row or column shows;
// e.g. gradient(1, 2) is {50, 160, 271 % 256 = 15}.
Rgb gradient(int x, int y) {
  return Rgb{static_cast<std::uint8_t>(10 + 40 * x), static_cast<std::uint8_t>(20 + 70 * y),
             static_cast<std::uint8_t>((13 * x + 29 * y + 200) % 256)};
}

using TextureTest = GlTest;

// Widths 1 to 5 cover every row padding GL's alignment of 4 asks for (3, 2, 1, 0 and 1
// byte); 4 and 8 are the widths whose rows need none and go up straight from the decoder.
class UploadWidth : public GlTest, public ::testing::WithParamInterface<int> {};

TEST_P(UploadWidth, PictureComesBackExactTopRowFirstBoundAndLinear) {
  // The width comes from the instantiation below; three rows are enough to expose a wrong row
  // distance.
  const int width = GetParam();
  constexpr int kHeight = 3;
  const std::string file = path("picture.png");
  writePng(file, width, kHeight, gradient);

  ::testing::internal::CaptureStderr();
  // Standard error is captured only around the load, so any warning it prints shows up in err.
  const TextureId texture = loadTexture(file);
  const std::string err = ::testing::internal::GetCapturedStderr();

  ASSERT_NE(texture, 0u);
  EXPECT_EQ(err, "");
  GLint bound = 0;
  // The binding is read before textureHolds and textureParameter rebind the texture, so this sees
  // what loadTexture itself left bound.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<TextureId>(bound), texture);
  // Row 0 of the read-back is t = 0: the picture's top row must be there.
  EXPECT_TRUE(textureHolds(texture, width, kHeight, gradient));
  EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  // No alpha channel: blending must leave every textured quad opaque.
  EXPECT_EQ(levelParameter(texture, GL_TEXTURE_ALPHA_SIZE), 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, UploadWidth, ::testing::Values(1, 2, 3, 4, 5, 8));

TEST_F(TextureTest, JpegWithPaddedRowsKeepsItsColourOnEveryRow) {
  // 40 rows of 15 bytes: read at the wrong row distance, the channels would rotate within
  // a few rows.
  const Rgb colour{200, 40, 90};
  // JPEG is lossy, so this test compares with a tolerance of 6 instead of exactly.
  const std::string file = path("narrow.jpg");
  writeSolidJpeg(file, 5, 40, colour);
  const TextureId texture = loadTexture(file);
  EXPECT_TRUE(textureHolds(
      texture, 5, 40, [&](int, int) { return colour; }, 6));
}

TEST_F(TextureTest, SameFileTwiceGivesTwoTexturesEachHoldingThePicture) {
  const std::string file = path("twice.png");
  writePng(file, 5, 3, gradient);
  const TextureId first = loadTexture(file);
  const TextureId second = loadTexture(file);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  // The later load's texture is the one left bound.
  EXPECT_EQ(static_cast<TextureId>(bound), second);
  EXPECT_TRUE(textureHolds(first, 5, 3, gradient));
  EXPECT_TRUE(textureHolds(second, 5, 3, gradient));
}

TEST_F(TextureTest, PictureInMemoryGoesUpRowByRowAndStaysBound) {
  // 5 wide: rows of 15 bytes padded to 16, as decodePicture hands them over; the padding
  // holds bytes that must not show.
  RgbPicture picture;
  picture.width = 5;
  picture.height = 3;
  // Every byte starts as 0xEE, so the padding at the end of each row keeps a value that would show
  // as a wrong colour if uploaded.
  picture.scaled.assign(rgbRowStride(5) * 3, 0xEE);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const Rgb c = gradient(x, y);
      // Texel (x, y) starts at y * stride + x * 3; with the 16-byte stride of width 5, texel (4,
      // 2) starts at byte 44.
      std::uint8_t* px = &picture.scaled[y * rgbRowStride(5) + x * 3];
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
    }
  // pixels points into scaled's buffer, so scaled must not grow or be reassigned after this.
  picture.pixels = picture.scaled.data();

  const TextureId texture = textureFromPicture(picture);
  ASSERT_NE(texture, 0u);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<TextureId>(bound), texture);
  EXPECT_TRUE(textureHolds(texture, 5, 3, gradient));
  EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

TEST_F(TextureTest, UnloadingDeletesExactlyTheTexturesNamed) {
  const std::string file = path("small.png");
  writePng(file, 2, 2, gradient);
  // Four textures from one file: kept must survive while the others are deleted.
  const TextureId kept = loadTexture(file);
  const TextureId single = loadTexture(file);
  const std::vector<TextureId> several = {loadTexture(file), loadTexture(file)};
  unloadTexture(single);
  unloadTextures(several);
  // An empty list must delete nothing; kept being intact below covers this too.
  unloadTextures({});
  EXPECT_FALSE(glIsTexture(single));
  for (TextureId t : several) EXPECT_FALSE(glIsTexture(t)) << t;
  EXPECT_TRUE(glIsTexture(kept));
  EXPECT_TRUE(textureHolds(kept, 2, 2, gradient));
}

// One PNG layout: sample gives the bytes writeRawPng stores per pixel, expected the RGB the loaded
// texture must hold.
struct LayoutCase {
  const char* name;
  const char* file;
  int colourType;  // PNG colour type; -1 for an RGB PNG written by SDL2_image
  int bitDepth;
  std::function<Bytes(int, int)> sample;
  std::function<Rgb(int, int)> expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Stays within a byte for the 5 by 3 fixtures: the largest, grey(4, 2), is 30 + 160 + 14 = 204.
std::uint8_t grey(int x, int y) { return static_cast<std::uint8_t>(30 + 40 * x + 7 * y); }

// Four RGB triples, twelve bytes, indexed by paletteEntry and written as the PLTE chunk.
const Bytes kPalette = {255, 0, 0, 0, 128, 255, 12, 34, 56, 250, 250, 5};
Rgb paletteEntry(int x, int y) {
  // The same index the Palette case's sample writes, so pixel (3, 1) has index 5 % 4 = 1 and
  // expects bytes 3 to 5 of the table.
  const int i = (x + 2 * y) % 4;
  return Rgb{kPalette[i * 3], kPalette[i * 3 + 1], kPalette[i * 3 + 2]};
}

std::vector<LayoutCase> layoutCases() {
  return {
      {"Grey", "grey.png", 0, 8, [](int x, int y) { return Bytes{grey(x, y)}; },
       [](int x, int y) {
         return Rgb{grey(x, y), grey(x, y), grey(x, y)};
       }},
      {"GreyAlpha", "grey-alpha.png", 4, 8,
       [](int x, int y) {
         // Odd columns opaque, even ones partly transparent; the expected colour ignores alpha, so
         // the loader must drop it rather than blend.
         return Bytes{grey(x, y), static_cast<std::uint8_t>(x % 2 ? 255 : 90)};
       },
       [](int x, int y) {
         return Rgb{grey(x, y), grey(x, y), grey(x, y)};
       }},
      {"Palette", "palette.png", 3, 8,
       [](int x, int y) { return Bytes{static_cast<std::uint8_t>((x + 2 * y) % 4)}; },
       paletteEntry},
      {"Rgba", "rgba.png", 6, 8,
       [](int x, int y) {
         const Rgb c = gradient(x, y);
         // Row 1 is half transparent, yet the expected colours are the plain gradient.
         return Bytes{c.r, c.g, c.b, static_cast<std::uint8_t>(y == 1 ? 128 : 255)};
       },
       gradient},
      {"Rgb16", "deep.png", 2, 16,
       [](int x, int y) {
         const Rgb c = gradient(x, y);
         return Bytes{c.r, c.r, c.g, c.g, c.b, c.b};  // v * 257: the same at 8 bits
       },
       gradient},
      {"PngNamedJpg", "really-a-png.jpg", -1, 8, nullptr, gradient},
  };
}

class PictureLayout : public GlTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PictureLayout, ComesBackAsItsRgbColours) {
  const LayoutCase& c = GetParam();
  constexpr int kWidth = 5, kHeight = 3;
  const std::string file = path(c.file);
  // A negative colour type selects SDL2_image's RGB writer; all others go through the hand-made
  // encoder.
  if (c.colourType < 0)
    writePng(file, kWidth, kHeight, c.expected);
  else
    writeRawPng(file, kWidth, kHeight, c.colourType, c.bitDepth, c.sample,
                c.colourType == 3 ? kPalette : Bytes{});
  ::testing::internal::CaptureStderr();
  const TextureId texture = loadTexture(file);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  EXPECT_TRUE(textureHolds(texture, kWidth, kHeight, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PictureLayout, ::testing::ValuesIn(layoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           // Each case is named by its name field, so test listings show Grey,
                           // Palette and so on.
                           return std::string(info.param.name);
                         });

// Sides as multiples of the driver's limit, so the expected size and colours are exact.
struct SizeCase {
  const char* name;
  // Sides are given as a multiple of GL_MAX_TEXTURE_SIZE plus a few pixels, since that limit is
  // known only at run time.
  int widthPerMax, widthExtra;  // width = widthPerMax * max + widthExtra
  int heightPerMax, heightExtra;
  int expectedWidthPerMax, expectedWidthExtra;
  int expectedHeightPerMax, expectedHeightExtra;
  bool warns;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class PictureSize : public GlTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(PictureSize, OverTheLimitIsScaledDownKeepingItsAspectWithAWarning) {
  const SizeCase& c = GetParam();
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  ASSERT_GT(max, 0);
  // For TwiceTheLimitWide the picture is 2 * max by 4; keeping the 2:1 aspect it must come back
  // max by 2.
  const int width = c.widthPerMax * max + c.widthExtra;
  const int height = c.heightPerMax * max + c.heightExtra;
  // Left half red, right half blue: a box filter keeps both halves exact.
  auto halves = [](int x, int w) { return 2 * x < w ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; };
  const std::string file = path("big.png");
  // Only the column decides the colour, so the halves stay exact when rows are scaled.
  writePng(file, width, height, [&](int x, int) { return halves(x, width); });

  ::testing::internal::CaptureStderr();
  const TextureId texture = loadTexture(file);
  const std::string err = ::testing::internal::GetCapturedStderr();

  // The expected halves are computed at the expected width, since the split point moves with the
  // scaling.
  const int expectedWidth = c.expectedWidthPerMax * max + c.expectedWidthExtra;
  const int expectedHeight = c.expectedHeightPerMax * max + c.expectedHeightExtra;
  EXPECT_TRUE(textureHolds(texture, expectedWidth, expectedHeight,
                           [&](int x, int) { return halves(x, expectedWidth); }));
  // A scaled picture gets exactly one warning line that names the file; one that fits must print
  // nothing.
  if (c.warns) {
    EXPECT_EQ(countLines(err), 1) << err;
    EXPECT_NE(err.find(file), std::string::npos) << err;
  } else {
    EXPECT_EQ(err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureSize,
    ::testing::Values(SizeCase{"ExactlyTheLimitWide", 1, 0, 0, 1, 1, 0, 0, 1, false},
                      SizeCase{"TwiceTheLimitWide", 2, 0, 0, 4, 1, 0, 0, 2, true},
                      SizeCase{"TwiceTheLimitTall", 0, 4, 2, 0, 0, 2, 1, 0, true}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  const char* file;
  // An empty string writes a file of zero bytes, unlike nullptr, which writes none.
  const char* bytes;  // nullptr: the file is not written
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class UnloadablePicture : public GlTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UnloadablePicture, GivesAPlaceholderOfItsOwnAndOneLineNamingThePath) {
  const FailureCase& c = GetParam();
  const std::string file = path(c.file);
  if (c.bytes) writeFile(file, c.bytes);

  TextureId textures[2] = {0, 0};
  // The failing file is loaded twice, and each load must print its own single warning naming the
  // path.
  for (TextureId& texture : textures) {
    ::testing::internal::CaptureStderr();
    texture = loadTexture(file);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(err), 1) << err;
    EXPECT_NE(err.find(file), std::string::npos) << err;
  }
  const TextureId first = textures[0], second = textures[1];
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  // Each failure gets a fresh texture, so deleting one placeholder leaves the other intact.
  EXPECT_NE(first, second);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<TextureId>(bound), second);
  for (TextureId texture : {first, second}) {
    const Image image = readTexture(texture);
    ASSERT_GT(image.width, 1);
    ASSERT_GT(image.height, 1);
    // Every texel must be exactly magenta or black; any other value is reported, not counted.
    int magenta = 0, black = 0;
    for (const Rgb& p : image.pixels) {
      if (p.r == 255 && p.g == 0 && p.b == 255)
        ++magenta;
      else if (p.r == 0 && p.g == 0 && p.b == 0)
        ++black;
      else
        ADD_FAILURE() << "placeholder pixel " << describe(p) << " is neither magenta nor black";
    }
    // A checker: both colours, in about equal shares.
    EXPECT_GT(magenta, 0);
    EXPECT_GT(black, 0);
    // The counts may differ by at most a quarter of the texels; for 64 texels that is 16.
    EXPECT_LE(std::abs(magenta - black), static_cast<int>(image.pixels.size()) / 4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UnloadablePicture,
    ::testing::Values(FailureCase{"Missing", "no-such-room/north.jpg", nullptr},
                      FailureCase{"Empty", "empty.jpg", ""},
                      FailureCase{"NotAPicture", "text.jpg",
                                  "these are not the bytes of a picture\n"},
                      FailureCase{"CutShortJpeg", "short.jpg", "\xFF\xD8\xFF\xE0"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace

TEST_F(GlTest, StitchedPanoramaFarOverTheLimitIsShownFitted) {
  // 24000 by 12000: a stitched 360-degree photo as cameras write them today.
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  // A driver that can hold the full width has nothing to scale, so the test is skipped there.
  if (max >= 24000) GTEST_SKIP() << "this driver takes 24000 pixels without scaling";
  const std::string file = path("stitched.jpg");
  writeJpeg(
      file, 24000, 12000,
      [](int x, int) {
        return x < 12000 ? Rgb{200, 0, 0} : Rgb{0, 0, 200};
      },
      50);
  ::testing::internal::CaptureStderr();
  const TextureId texture = loadTexture(file);
  const std::string err = ::testing::internal::GetCapturedStderr();
  GLint w = 0, h = 0;
  // Reads the currently bound texture, which relies on loadTexture leaving its texture bound, as
  // the tests above check.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  EXPECT_NE(texture, 0u);
  EXPECT_EQ(w, max);
  // The 2:1 photo fitted to the width limit keeps its aspect, so its height is half the limit.
  EXPECT_EQ(h, max / 2);
  EXPECT_EQ(countLines(err), 1) << err;
  // The warning must give the picture's original size and must not report a failed load.
  EXPECT_NE(err.find("24000 by 12000"), std::string::npos) << err;
  EXPECT_EQ(err.find("cannot load"), std::string::npos) << err;
}

namespace {
// Bytes this process has read through read() so far.
long long bytesRead() {
  // Reads the rchar line of Linux's /proc/self/io; if the file is missing or unreadable, the
  // result is -1.
  std::FILE* io = std::fopen("/proc/self/io", "r");
  long long rchar = -1;
  if (io) {
    if (std::fscanf(io, "rchar: %lld", &rchar) != 1) rchar = -1;
    std::fclose(io);
  }
  return rchar;
}
}  // namespace

TEST_F(GlTest, ReleasingARoomDeletesItsTexturesAndEmptiesIt) {
  writeSolidJpeg(path("room/a.jpg"), 16, 8, {10, 200, 10});
  writeSolidJpeg(path("room/b.jpg"), 16, 8, {200, 10, 10});
  writeFile(path("room/info.rm"), "a.jpg\nb.jpg\n-\n0\n0\n0\n1\n1\n1\n-\n0\n1\neof\n");
  Room room = loadRoom(path("room/"));
  ASSERT_EQ(room.textures.size(), 2u);
  ASSERT_EQ(room.points.size(), 2u);
  room.currentPoint = 1;
  // The ids are copied before releaseRoom, which empties room.textures.
  const std::vector<TextureId> textures = room.textures;
  for (TextureId t : textures) ASSERT_TRUE(glIsTexture(t)) << t;

  releaseRoom(room);
  for (TextureId t : textures) EXPECT_FALSE(glIsTexture(t)) << t;
  EXPECT_EQ(room.currentPoint, 0);
  EXPECT_TRUE(room.points.empty());
  EXPECT_TRUE(room.links.empty());
  EXPECT_TRUE(room.textures.empty());
}

TEST_F(GlTest, RoomLoadReadsNothingAfterTheEndMark) {
  // 300 MB after "eof" (a sparse file, so it costs no disk): loading the room must read
  // none of it.
  writeSolidJpeg(path("room/a.jpg"), 16, 8, {10, 200, 10});
  const std::string info = "a.jpg\n-\n0\n0\n0\n-\neof\n";
  writeFile(path("room/info.rm"), info);
  // Extends the file to 300 MiB (300 << 20 bytes); the added tail reads as zero bytes and takes no
  // disk blocks.
  ASSERT_EQ(truncate(path("room/info.rm").c_str(), 300LL << 20), 0);
  const long long before = bytesRead();
  // A negative count means /proc/self/io could not be read, and the measurement would mean
  // nothing.
  ASSERT_GE(before, 0);
  const Room room = loadRoom(path("room/"));
  const long long read = bytesRead() - before;
  EXPECT_EQ(room.textures.size(), 1u);
  EXPECT_EQ(room.points.size(), 1u);
  // The bound of 1 MiB leaves room for the picture and the small text before the mark, but not for
  // the zero tail.
  EXPECT_LT(read, 1LL << 20) << "bytes read while loading the room";
}
