// Writes the tours the browser tests open, and what the tests expect of them, so the web
// edition is held to the same fixtures and numbers as the desktop end-to-end tests:
//   web_test_tours DIR
// writes DIR/shared/data (the end-to-end tests' shared tour), DIR/upright/data (the same
// tour under a title of four coloured quadrants), DIR/missing/data (the shared tour without
// the library's panorama and with the attic's icon cut short), DIR/turned/data (the upright title
// marked as turned by its EXIF orientation), DIR/address/data (rooms whose folder names want
// URL-encoding, one of five points, and one without a description), DIR/memory/data (two rooms
// of one photo-sized panorama each), DIR/sphere/data (a sphere room of two points beside a band
// room) and DIR/expectations.json; with --large-sphere, only DIR/large-sphere/data, the
// benchmark's tour of two 8192-pixel spheres.
#include <algorithm>
#include <cstdio>
#include <string>

#include "e2e/e2e_fixture.h"
#include "support/test_support.h"

namespace {
// The upright title's quadrants, as seen on screen.
constexpr Rgb kTopLeft{220, 60, 60}, kTopRight{60, 200, 60}, kBottomLeft{60, 80, 220},
    kBottomRight{230, 210, 60};

std::string json(Rgb c) {
  return "[" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + "]";
}
// The JPEG with an EXIF segment holding only an orientation, just after its start marker.
std::string withOrientation(const std::string& jpeg, int orientation) {
  const unsigned char exif[] = {
      0xFF, 0xE1, 0x00, 34, 'E', 'x', 'i', 'f', 0,
      0,                                       // APP1, length, name
      'I',  'I',  0x2A, 0,  8,   0,   0,   0,  // TIFF, first IFD at 8
      1,    0,                                 // one entry
      0x12, 0x01, 3,    0,  1,   0,   0,   0,   static_cast<unsigned char>(orientation),
      0,    0,    0,         // SHORT
      0,    0,    0,    0};  // no next IFD
  return jpeg.substr(0, 2) + std::string(reinterpret_cast<const char*>(exif), sizeof exif) +
         jpeg.substr(2);
}

// The address tour: its rooms in list order ("Gone" has an icon and nothing else), and the
// colours of the Reading Room's points: 0 and 2 are split panoramas whose seam shows the
// heading, 1 and 3 solid, 4 lies far beyond the mini-map.
const char* const kAddressRooms[4] = {"hall", "Reading Room & Annex", "Gone",
                                      "Caf\xc3\xa9 #2 100%"};
constexpr Rgb kSecondLeft{200, 50, 50}, kSecondRight{240, 240, 90};
constexpr Rgb kPointColours[5] = {
    kSplitLeft, {90, 200, 120}, kSecondLeft, {70, 90, 230}, {230, 140, 30}};
constexpr Rgb kCafeColour{180, 180, 60};

void writeAddressTour(const std::string& dir) {
  const std::string data = dir + "/data/";
  std::string list;
  for (const char* room : kAddressRooms) list += std::string(room) + "\n";
  writeFile(data + "rooms.inf", list);
  writeSolidJpeg(data + "title.jpg", 256, 192, kTitleColour);
  writeSolidJpeg(data + "menu.jpg", 64, 64, kReturnColour);
  for (int i = 0; i < 4; ++i)
    writeSolidJpeg(data + kAddressRooms[i] + "/icon.jpg", 64, 32, kIconColours[i % 3]);
  writeJpeg(data + "hall/split.jpg", 320, 64,
            [](int x, int) { return x < 160 ? kSplitLeft : kSplitRight; });
  writeFile(data + "hall/info.rm", "split.jpg\n-\n0\n0\n0\n-\neof\n");
  const std::string reading = data + kAddressRooms[1] + "/";
  writeJpeg(reading + "split.jpg", 320, 64,
            [](int x, int) { return x < 160 ? kSplitLeft : kSplitRight; });
  writeJpeg(reading + "second.jpg", 320, 64,
            [](int x, int) { return x < 160 ? kSecondLeft : kSecondRight; });
  writeSolidJpeg(reading + "one.jpg", 64, 64, kPointColours[1]);
  writeSolidJpeg(reading + "three.jpg", 64, 64, kPointColours[3]);
  writeSolidJpeg(reading + "far.jpg", 64, 64, kPointColours[4]);
  // Points 0 to 3 a plan unit and a half apart on the mini-map, point 4 forty units away.
  writeFile(reading + "info.rm",
            "split.jpg\none.jpg\nsecond.jpg\nthree.jpg\nfar.jpg\n-\n"
            "0\n0\n0\n1.5\n0\n1\n3\n0\n2\n0\n2.5\n3\n40\n0\n4\n-\n0\n1\n1\n2\neof\n");
  writeSolidJpeg(data + kAddressRooms[3] + "/pano.jpg", 64, 64, kCafeColour);
  writeFile(data + kAddressRooms[3] + "/info.rm", "pano.jpg\n-\n0\n0\n0\n-\neof\n");
}

// Two rooms of one 2048 by 1024 panorama each, with the detail of a photo (a few hundred
// kilobytes of JPEG), as a visitor walking between two 360-degree photos loads them: the
// tour the memory over room changes is measured on. Room i's panorama is mostly kRoomTints[i].
constexpr Rgb kRoomTints[2] = {{190, 90, 60}, {70, 110, 190}};
void writeMemoryTour(const std::string& dir) {
  const std::string data = dir + "/data/";
  writeFile(data + "rooms.inf", "mars\nmoon\n");
  writeSolidJpeg(data + "title.jpg", 256, 192, kTitleColour);
  writeSolidJpeg(data + "menu.jpg", 64, 64, kReturnColour);
  const char* const rooms[2] = {"mars", "moon"};
  for (int i = 0; i < 2; ++i) {
    const Rgb tint = kRoomTints[i];
    writeSolidJpeg(data + rooms[i] + "/icon.jpg", 64, 32, kIconColours[i]);
    writeJpeg(
        data + rooms[i] + "/pano.jpg", 2048, 1024,
        [tint, i](int x, int y) {
          // A fine texture of hashed grains over the tint, as rock and dust are.
          const unsigned h = (static_cast<unsigned>(x) * 73856093u) ^
                             (static_cast<unsigned>(y) * 19349663u) ^ (i * 83492791u);
          const int grain = static_cast<int>((h >> 13) % 25) - 12;
          const auto at = [grain](int c) {
            return static_cast<std::uint8_t>(std::clamp(c + grain, 0, 255));
          };
          return Rgb{at(tint.r), at(tint.g), at(tint.b)};
        },
        85);
    writeFile(data + rooms[i] + "/info.rm", "pano.jpg\n-\n0\n0\n0\n-\neof\n");
  }
}

// The sphere tour: "globe", a sphere room of two linked points (0 at the plan's origin, 1 two
// units along +x), and "flat", a band room. Each sphere is 1024 by 512 in 128-pixel tiles, in
// cells of 22.5 degrees: red counts the cell around, green the cell down, blue tells the
// point (as in the desktop's sphere tests).
constexpr int kSphereWidth = 1024, kSphereHeight = 512, kSphereSide = 128;
constexpr int kCellsAround = 16, kCellsDown = 8;
constexpr std::uint8_t kSphereBlue[2] = {60, 200};

Rgb sphereCell(int around, int down, int sphere) {
  return {static_cast<std::uint8_t>(8 + 16 * around), static_cast<std::uint8_t>(16 + 32 * down),
          kSphereBlue[sphere]};
}

void writeSphereTour(const std::string& dir) {
  const std::string data = dir + "/data/";
  writeFile(data + "rooms.inf", "globe\nflat\n");
  writeSolidJpeg(data + "title.jpg", 256, 192, kTitleColour);
  writeSolidJpeg(data + "menu.jpg", 64, 64, kReturnColour);
  writeSolidJpeg(data + "globe/icon.jpg", 64, 32, kIconColours[0]);
  writeSolidJpeg(data + "flat/icon.jpg", 64, 32, kIconColours[1]);
  std::string spheres;
  for (int s = 0; s < 2; ++s) {
    writeSolidJpeg(data + "globe/band" + std::to_string(s) + ".jpg", 64, 8, {40, 40, 40});
    spheres += std::to_string(kSphereWidth) + "\n" + std::to_string(kSphereHeight) + "\n" +
               std::to_string(kSphereSide) + "\n";
    for (int ty = 0; ty < kSphereHeight; ty += kSphereSide)
      for (int tx = 0; tx < kSphereWidth; tx += kSphereSide) {
        const std::string name =
            "s" + std::to_string(s) + "-" + std::to_string(ty) + "-" + std::to_string(tx) + ".png";
        writePng(data + "globe/" + name, kSphereSide, kSphereSide, [=](int x, int y) {
          return sphereCell((tx + x) * kCellsAround / kSphereWidth,
                            (ty + y) * kCellsDown / kSphereHeight, s);
        });
        spheres += name + "\n";
      }
    spheres += "-\n";
  }
  writeFile(data + "globe/info.rm", "band0.jpg\nband1.jpg\n-\n0\n0\n0\n2\n0\n1\n-\n0\n1\neof\n");
  writeFile(data + "globe/sphere.rm", spheres + "eof\n");
  writeJpeg(data + "flat/split.jpg", 320, 64,
            [](int x, int) { return x < 160 ? kSplitLeft : kSplitRight; });
  writeFile(data + "flat/info.rm", "split.jpg\n-\n0\n0\n0\n-\neof\n");
}

std::string json(Spot s) { return "[" + std::to_string(s.x) + ", " + std::to_string(s.y) + "]"; }
}  // namespace

// The benchmark's sphere tour: "globe", two linked points, each with a sphere of its own of
// 8192 by 4096 pixels in eight 2048-pixel JPEG tiles of a fine pattern, as large as build
// makes them.
void writeLargeSphereTour(const std::string& dir) {
  const std::string data = dir + "/data/";
  writeFile(data + "rooms.inf", "globe\n");
  writeSolidJpeg(data + "title.jpg", 256, 192, kTitleColour);
  writeSolidJpeg(data + "menu.jpg", 64, 64, kReturnColour);
  writeSolidJpeg(data + "globe/icon.jpg", 64, 32, kIconColours[0]);
  constexpr int kWidth = 8192, kHeight = 4096, kSide = 2048;
  std::string spheres;
  for (int s = 0; s < 2; ++s) {
    writeSolidJpeg(data + "globe/band" + std::to_string(s) + ".jpg", 512, 40, {40, 40, 40});
    spheres += std::to_string(kWidth) + "\n" + std::to_string(kHeight) + "\n" +
               std::to_string(kSide) + "\n";
    for (int ty = 0; ty < kHeight; ty += kSide)
      for (int tx = 0; tx < kWidth; tx += kSide) {
        const std::string name =
            "s" + std::to_string(s) + "-" + std::to_string(ty) + "-" + std::to_string(tx) + ".jpg";
        writeJpeg(
            data + "globe/" + name, kSide, kSide,
            [=](int x, int y) {
              const int u = tx + x, v = ty + y;
              const unsigned h = (static_cast<unsigned>(u) * 73856093u) ^
                                 (static_cast<unsigned>(v) * 19349663u) ^ (s * 83492791u);
              const int grain = static_cast<int>((h >> 13) % 17);
              return Rgb{static_cast<std::uint8_t>(40 + u * 160 / kWidth + grain),
                         static_cast<std::uint8_t>(40 + v * 160 / kHeight + grain),
                         static_cast<std::uint8_t>(s ? 200 : 60)};
            },
            85);
        spheres += name + "\n";
      }
    spheres += "-\n";
  }
  writeFile(data + "globe/info.rm", "band0.jpg\nband1.jpg\n-\n0\n0\n0\n2\n0\n1\n-\n0\n1\neof\n");
  writeFile(data + "globe/sphere.rm", spheres + "eof\n");
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[2]) == "--large-sphere") {
    writeLargeSphereTour(std::string(argv[1]) + "/large-sphere");
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: web_test_tours DIR [--large-sphere]\n");
    return 2;
  }
  const std::string dir = argv[1];
  writeSharedTour(dir + "/shared");
  writeSharedTour(dir + "/upright");
  // The library's panorama is missing: fetched in vain, reported on the console.
  writeSharedTour(dir + "/missing");
  std::remove((dir + "/missing/data/library/pano.jpg").c_str());
  // The attic's icon is cut short: the browser cannot decode it, the program's decoder shows
  // what there is and says so, as on the desktop.
  const std::string icon = readFile(dir + "/missing/data/attic/icon.jpg");
  writeFile(dir + "/missing/data/attic/icon.jpg", icon.substr(0, icon.size() - 16));
  writeJpeg(dir + "/upright/data/title.jpg", 256, 192, [](int x, int y) {
    return y < 96 ? (x < 128 ? kTopLeft : kTopRight) : (x < 128 ? kBottomLeft : kBottomRight);
  });
  // The same title marked as turned half round (EXIF orientation 3), which browsers apply
  // and the program does not: it must show as the upright one does.
  writeSharedTour(dir + "/turned");
  writeFile(dir + "/turned/data/title.jpg",
            withOrientation(readFile(dir + "/upright/data/title.jpg"), 3));
  writeAddressTour(dir + "/address");
  writeMemoryTour(dir + "/memory");
  writeSphereTour(dir + "/sphere");

  std::string out = "{\n";
  out += "  \"title\": " + json(kTitleColour) + ",\n";
  out += "  \"returnButton\": " + json(kReturnColour) + ",\n";
  out += "  \"icons\": [" + json(kIconColours[0]) + ", " + json(kIconColours[1]) + ", " +
         json(kIconColours[2]) + "],\n";
  out += "  \"iconCentres\": [" + json(iconCentre(0)) + ", " + json(iconCentre(1)) + ", " +
         json(iconCentre(2)) + "],\n";
  out += "  \"splitLeft\": " + json(kSplitLeft) + ",\n";
  out += "  \"splitRight\": " + json(kSplitRight) + ",\n";
  out += "  \"hallSecond\": " + json(kHallSecond) + ",\n";
  out += "  \"library\": " + json(kLibraryColour) + ",\n";
  out += "  \"attic\": " + json(kAtticColour) + ",\n";
  out += "  \"openSpot\": " + json(kOpenSpot) + ",\n";
  out += "  \"returnSpot\": " + json(kReturnSpot) + ",\n";
  out += "  \"upright\": {\"topLeft\": " + json(kTopLeft) + ", \"topRight\": " + json(kTopRight) +
         ", \"bottomLeft\": " + json(kBottomLeft) + ", \"bottomRight\": " + json(kBottomRight) +
         "},\n";
  out += "  \"address\": {\"secondLeft\": " + json(kSecondLeft) +
         ", \"secondRight\": " + json(kSecondRight) + ", \"cafe\": " + json(kCafeColour) +
         ", \"points\": [";
  for (int i = 0; i < 5; ++i) out += (i ? ", " : "") + json(kPointColours[i]);
  out += "]},\n";
  out += "  \"memory\": {\"rooms\": [" + json(kRoomTints[0]) + ", " + json(kRoomTints[1]) + "]},\n";
  out += "  \"sphere\": {\"width\": " + std::to_string(kSphereWidth) +
         ", \"height\": " + std::to_string(kSphereHeight) +
         ", \"side\": " + std::to_string(kSphereSide) +
         ", \"around\": " + std::to_string(kCellsAround) +
         ", \"down\": " + std::to_string(kCellsDown) + ", \"blue\": [" +
         std::to_string(kSphereBlue[0]) + ", " + std::to_string(kSphereBlue[1]) + "]}\n";
  out += "}\n";
  writeFile(dir + "/expectations.json", out);
  return 0;
}
