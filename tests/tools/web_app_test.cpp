// A published site as a web app, in-process: the first room's preloads, the app's short name,
// manifest and icons, the files' list and version, and compressed copies that decompress to
// their originals byte for byte.
#include "tourkit/publishing/web_app.h"

#include <SDL.h>
#include <brotli/decode.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jpeg_writer.h"
#include "support/test_support.h"
#include "tour/picture.h"
#include "tourkit/publishing/site.h"

namespace fs = std::filesystem;
using namespace tourkit;

namespace {

std::string gunzip(const std::string& bytes) {
  z_stream zs{};
  // Decodes a gzip stream in 32 KiB steps. A window of 15 plus 16 makes zlib expect a gzip header
  // and trailer, not a raw zlib stream.
  EXPECT_EQ(inflateInit2(&zs, 15 + 16), Z_OK);
  std::string out;
  char buffer[1 << 15];
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  int status = Z_OK;
  // Each pass refills the buffer and keeps inflating until zlib reports the end of the stream or
  // an error.
  while (status == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    status = inflate(&zs, Z_NO_FLUSH);
    // Appends only the bytes produced in this pass, which is the buffer size minus the space left
    // unfilled.
    out.append(buffer, sizeof buffer - zs.avail_out);
  }
  // A truncated stream (Z_BUF_ERROR) or corrupt data (Z_DATA_ERROR) leaves the loop with another
  // status and fails the test.
  EXPECT_EQ(status, Z_STREAM_END);
  inflateEnd(&zs);
  return out;
}

std::string unbrotli(const std::string& bytes, std::size_t size) {
  // One byte more than expected, so a result even one byte too long still fits and the final
  // comparison catches it. This also keeps the buffer non-empty when the expected size is zero.
  std::string out(size + 1, '\0');
  // got goes in as the buffer's capacity and comes back as the number of bytes decoded.
  std::size_t got = out.size();
  EXPECT_EQ(BrotliDecoderDecompress(bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                                    &got, reinterpret_cast<uint8_t*>(out.data())),
            BROTLI_DECODER_RESULT_SUCCESS);
  out.resize(got);
  return out;
}

}  // namespace

// The first room's room file and the first picture it names, as far as the site holds them
// and they stay in the room's folder.
TEST(WebApp, FirstRoomFiles) {
  // Each case builds a site from scratch: a room list, the hall's room file, optional sphere
  // tiles, and the files expected back in order.
  const struct {
    const char* what;
    const char* list;      // data/rooms.inf, nullptr for none
    const char* roomFile;  // data/hall/info.rm, nullptr for none
    std::vector<std::string> files;
    bool sphere = false;  // data/hall/sphere.rm is there
  } cases[] = {
      {"a sphere room: its tile file, not its band",
       "hall\n",
       "b.jpg\na.jpg\n-\n0\n0\n0\n-\n",
       {"data/hall/info.rm", "data/hall/sphere.rm"},
       true},
      {"a room with two pictures",
       "hall\r\nattic\n",
       "b.jpg\na.jpg\n-\n0\n0\n0\n-\n",
       {"data/hall/info.rm", "data/hall/b.jpg"}},
      {"no pictures", "hall\n", "-\n0\n0\n0\n-\n", {"data/hall/info.rm"}},
      {"a picture the site lacks", "hall\n", "gone.jpg\n-\n", {"data/hall/info.rm"}},
      {"a picture out of the room's folder", "hall\n", "../hall/a.jpg\n-\n", {"data/hall/info.rm"}},
      {"no room file", "hall\n", nullptr, {}},
      {"no room list", nullptr, "a.jpg\n-\n", {}},
      {"an empty list", "", "a.jpg\n-\n", {}},
      {"a first room that leads out", "..\nhall\n", "a.jpg\n-\n", {}},
  };
  // Each case runs in its own temporary site, so no files carry over between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir site("ostrivane-first-room");
    const fs::path root = site.path();
    // A null list or room file leaves that file out of the site.
    if (c.list) writeFile((root / "data/rooms.inf").string(), c.list);
    if (c.roomFile) writeFile((root / "data/hall/info.rm").string(), c.roomFile);
    // Both pictures always exist, so a missing picture comes only from the room file naming one
    // the site lacks.
    for (const char* picture : {"a.jpg", "b.jpg"})
      writeFile((root / "data/hall" / picture).string(), "picture");
    if (c.sphere) writeFile((root / "data/hall/sphere.rm").string(), "eof\n");
    // In the sphere case, the sphere file is listed instead of the first picture, b.jpg.
    EXPECT_EQ(firstRoomFiles(root), c.files);
    // A room counts as a sphere room only when data/hall/sphere.rm exists.
    EXPECT_EQ(sphereRooms(root),
              c.sphere ? std::vector<std::string>{"hall"} : std::vector<std::string>{});
  }
}

// The page's list of sphere rooms: JSON strings that no name can break out of.
TEST(WebApp, SphereRoomsListedSafelyInThePage) {
  EXPECT_EQ(withSphereRooms("<head>\n</head>\n", {"Caf\xc3\xa9 \"2\"", "</script>"}),
            "<head>\n<script type=\"application/json\" data-spheres>[\"Caf\xc3\xa9 \\\"2\\\"\", "
            "\"\\u003c/script>\"]</script>\n</head>\n");
  // With no sphere rooms, the page is returned unchanged.
  EXPECT_EQ(withSphereRooms("<head></head>", {}), "<head></head>");
}

// Whole words are kept while they fit in twelve characters: "The Old Water" would be 13, so the
// result is "The Old". A single word longer than that is cut at twelve. Characters are counted,
// not bytes, so thirteen two-byte é give twelve é, and no byte sequence is split.
TEST(WebApp, ShortNameFitsTwelveCharactersWithoutCuttingOne) {
  const struct {
    const char* title;
    const char* shortName;
  } cases[] = {
      {"Mill", "Mill"},
      {"Twelve chars", "Twelve chars"},
      {"The Old Water Mill", "The Old"},
      {"Supercalifragilistic", "Supercalifra"},
      {"Caf\xc3\xa9 du Moulin", "Caf\xc3\xa9 du"},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
       "\xc3\xa9\xc3\xa9",
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
       "\xc3\xa9"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortAppName(c.title), c.shortName) << c.title;
}

TEST(WebApp, ManifestNamesTheTourAndItsIcons) {
  // The short name follows the same rule, giving The "Old" (9 characters). Each icon's sizes field
  // comes from its side, not its file name, so icon-512.png at 300 gives "300x300".
  EXPECT_EQ(manifestText("The \"Old\" Water Mill", {{"icon-192.png", 192}, {"icon-512.png", 300}}),
            "{\n"
            "  \"name\": \"The \\\"Old\\\" Water Mill\",\n"
            "  \"short_name\": \"The \\\"Old\\\"\",\n"
            "  \"start_url\": \"./\",\n"
            "  \"scope\": \"./\",\n"
            "  \"display\": \"standalone\",\n"
            "  \"orientation\": \"landscape\",\n"
            "  \"background_color\": \"#000000\",\n"
            "  \"theme_color\": \"#000000\",\n"
            "  \"icons\": [\n"
            "    {\"src\": \"icon-192.png\", \"sizes\": \"192x192\", \"type\": \"image/png\"},\n"
            "    {\"src\": \"icon-512.png\", \"sizes\": \"300x300\", \"type\": \"image/png\"}\n"
            "  ]\n"
            "}\n");
}

// Icons are the middle square of the title right of the icon column, never scaled up; a
// title that is no picture gives none, and says why.
TEST(WebApp, IconsCutFromTheTitle) {
  const struct {
    int width, height;
    std::vector<int> sides;
  } cases[] = {{1024, 768, {192, 512}}, {300, 200, {192, 200}}, {100, 100, {80, 80}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const TempDir site("ostrivane-app-icons");
    const fs::path root = site.path();
    writeFile((root / "data/title.jpg").string(), encodeJpeg(c.width, c.height, JpegKind::Rgb, 95));
    std::string error;
    const std::vector<AppIcon> icons = writeAppIcons(root, error);
    // On failure, writeAppIcons returns no icons and explains why in error.
    ASSERT_EQ(icons.size(), 2u) << error;
    // The title's pixel at the middle of the cut square, which the icons' middles show.
    RgbPicture title;
    std::string warning;
    ASSERT_TRUE(decodePicture(SDL_RWFromFile((root / "data/title.jpg").c_str(), "rb"), 0, title,
                              error, warning));
    // The same integer division as in the cases. For 1024 wide, the middle pixel sits at x = 205 +
    // 819/2 = 614, on the row at half the height.
    const int column = c.width * 205 / 1024;
    const std::uint8_t* middle = title.pixels + (c.height / 2) * rgbRowStride(title.width) +
                                 (column + (c.width - column) / 2) * 3;
    for (std::size_t i = 0; i < icons.size(); ++i) {
      EXPECT_EQ(icons[i].name, "icon-" + std::to_string(kAppIconSides[i]) + ".png");
      EXPECT_EQ(icons[i].side, c.sides[i]);
      cairo_surface_t* png = cairo_image_surface_create_from_png((root / icons[i].name).c_str());
      ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
      EXPECT_EQ(cairo_image_surface_get_width(png), c.sides[i]);
      EXPECT_EQ(cairo_image_surface_get_height(png), c.sides[i]);
      const int half = c.sides[i] / 2;
      // Cairo loads the PNG as native-endian 32-bit ARGB words, so red is at shift 16, green at 8
      // and blue at 0, which is what 16 - 8*k gives.
      const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(
          cairo_image_surface_get_data(png) + half * cairo_image_surface_get_stride(png))[half];
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(static_cast<int>((pixel >> (16 - 8 * k)) & 0xff), middle[k], 12)
            << icons[i].name << " channel " << k;
      cairo_surface_destroy(png);
    }
    releasePicture(title);
  }
  const TempDir site("ostrivane-app-icons");
  // A file under the title's name that is no picture.
  writeFile((fs::path(site.path()) / "data/title.jpg").string(), "not a picture");
  std::string error;
  EXPECT_TRUE(writeAppIcons(site.path(), error).empty());
  // The error names the title's path.
  EXPECT_NE(error.find("data/title.jpg"), std::string::npos) << error;
}

// The list holds what a visitor fetches, with sizes; the version changes with any byte of it.
TEST(WebApp, FilesAndVersion) {
  const TempDir site("ostrivane-site-files");
  const fs::path root = site.path();
  writeFile((root / "index.html").string(), "page");
  writeFile((root / "index.html.gz").string(), "copy");
  writeFile((root / "ostrivane.wasm.br").string(), "copy");
  writeFile((root / "service-worker.js").string(), "worker");
  writeFile((root / "offline.json").string(), "{}");
  writeFile((root / ".ostrivane-site").string(), "marker");
  writeFile((root / ".git/config").string(), "hidden");
  writeFile((root / "data/hall/a.jpg").string(), "picture a");
  writeFile((root / "data/hall/notes.gz").string(), "the tour's own");
  // Only the page and the tour's data are listed; the worker, the offline list, dotfiles and the
  // .gz and .br copies beside the page are not. The list is ordered by path, with sizes in bytes:
  // "picture a" is 9 and "the tour's own" is 14.
  const std::vector<SiteFile> files = siteFiles(root);
  std::vector<std::string> paths;
  for (const SiteFile& f : files) paths.push_back(f.path + " " + std::to_string(f.size));
  EXPECT_EQ(paths, (std::vector<std::string>{"data/hall/a.jpg 9", "data/hall/notes.gz 14",
                                             "index.html 4"}));
  // The version comes first, then one [path, size] pair per line.
  EXPECT_EQ(offlineListText("0123", files),
            "{\"version\": \"0123\", \"files\": [\n  [\"data/hall/a.jpg\", 9],\n"
            "  [\"data/hall/notes.gz\", 14],\n  [\"index.html\", 4]\n]}\n");

  // The version is 16 characters long, and the same files give the same version.
  const std::string version = siteVersion(root, files);
  EXPECT_EQ(version.size(), 16u);
  EXPECT_EQ(siteVersion(root, files), version);
  // Same length, different bytes. The version still changes, so it depends on content, not only on
  // sizes.
  writeFile((root / "data/hall/a.jpg").string(), "picture b");
  const std::string changed = siteVersion(root, files);
  EXPECT_NE(changed, version);
  // The worker is not in the list, so changing it leaves the version as it was.
  writeFile((root / "service-worker.js").string(), "another worker");
  EXPECT_EQ(siteVersion(root, files), changed);
  const std::string worker = serviceWorkerText(changed, files);
  EXPECT_NE(worker.find("const kVersion = \"" + changed + "\";"), std::string::npos);
  // The worker's cache set starts with offline.json, followed by every listed path in list order.
  EXPECT_NE(worker.find("new Set([\"offline.json\", \"data/hall/a.jpg\", \"data/hall/notes.gz\", "
                        "\"index.html\"])"),
            std::string::npos);
  EXPECT_NE(worker.find("const kShell = [\"index.html\", \"offline.json\"];"), std::string::npos);
}

TEST(WebApp, CompressedCopiesDecompressToTheirOriginals) {
  std::string mixed;
  // Every seventh byte is the top byte of a 32-bit product, so it varies. The rest cycle through
  // "function ", which makes the data compressible.
  for (int i = 0; i < 300000; ++i)  // text-like runs and noise, as a program's code has
    mixed += static_cast<char>(i % 7 == 0 ? (i * 2654435761u) >> 24 : "function "[i % 9]);
  // An empty file, a short line, and 300000 mixed bytes.
  for (const std::string& bytes : {std::string(), std::string("<!doctype html>\n"), mixed}) {
    SCOPED_TRACE(bytes.size());
    const TempDir site("ostrivane-copies");
    const fs::path file = fs::path(site.path()) / "ostrivane.wasm";
    writeFile(file.string(), bytes);
    std::string error;
    // The copies are written beside the file, named with .gz and .br added.
    ASSERT_TRUE(writeCompressedCopies(file, error)) << error;
    const std::string gz = readFile(file.string() + ".gz");
    const std::string br = readFile(file.string() + ".br");
    EXPECT_EQ(gunzip(gz), bytes);
    EXPECT_EQ(unbrotli(br, bytes.size()), bytes);
    // Size ratios are checked only for large input, where format overhead cannot outweigh the
    // savings. There, brotli must beat gzip, and gzip must halve the original.
    if (bytes.size() > 1000) {
      EXPECT_LT(br.size(), gz.size());
      EXPECT_LT(gz.size(), bytes.size() / 2);
    }
  }
}
