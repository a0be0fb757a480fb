// Fuzzes a sphere room's tile file reader: every tile it accepts lies within its sphere, the
// tiles cover the sphere once, every name stays in the room's folder, and what it accepts
// is written back as the same record.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tour/sphere_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LineSource lines = linesFromBytes(std::string(reinterpret_cast<const char*>(data), size));
  SphereFile file;
  int line = 0;
  std::string fault;
  const bool ok = parseSphereFile(lines, file, line, fault);
  check(ok == fault.empty(), "a fault exactly when the reading fails");
  check(ok || line >= 1, "a fault has its line");
  for (const Sphere& s : file.spheres) {
    check(s.width == 2 * s.height && s.width <= kMostSphereWidth, "a sphere is 2:1 and bounded");
    check(!s.tiles.empty() && s.tiles.size() <= static_cast<std::size_t>(kMostSphereTiles),
          "tiles bounded");
    long long area = 0;
    for (const SphereTile& t : s.tiles) {
      check(t.x >= 0 && t.y >= 0 && t.width >= 1 && t.height >= 1 && t.x + t.width <= s.width &&
                t.y + t.height <= s.height && t.width <= s.tileSide && t.height <= s.tileSide,
            "a tile lies within its sphere");
      check(!t.name.empty() && t.name[0] != '/' && t.name.find('\0') == std::string::npos &&
                t.name != ".." && t.name.rfind("../", 0) != 0 &&
                t.name.find("/../") == std::string::npos &&
                (t.name.size() < 3 || t.name.compare(t.name.size() - 3, 3, "/..") != 0),
            "a tile's name stays in the room's folder");
      area += static_cast<long long>(t.width) * t.height;
    }
    check(area == static_cast<long long>(s.width) * s.height, "the tiles cover the sphere once");
  }
  if (ok) {
    LineSource again = linesFromBytes(sphereFileText(file));
    SphereFile back;
    check(parseSphereFile(again, back, line, fault), "the written text reads back");
    check(sphereFileText(back) == sphereFileText(file), "the same record");
  }
  return 0;
}
