// Reading and writing a sphere room's tile file. Its numbers are whole and plain (digits
// only), unlike info.rm's atof and atoi, so a damaged line is a fault rather than a zero.
#include "tour/sphere_file.h"

#include <cstring>

namespace {
const char kBlockEnd[] = "-";
const char kFileEnd[] = "eof";

// The line's whole number from 1 to most; false with the reason when it is not one.
bool wholeNumber(const std::string& line, int most, const char* what, int& out,
                 std::string& fault) {
  // At most 9 digits, so the value stays below 10^9 and fits an int before the range check.
  // Leading zeros pass ("0012" is 12); signs, spaces and an empty line do not.
  long long value = 0;
  bool plain = !line.empty() && line.size() <= 9;
  for (char c : line) plain = plain && c >= '0' && c <= '9';
  if (plain)
    for (char c : line) value = value * 10 + (c - '0');
  if (!plain) {
    fault = std::string("the ") + what + " must be a whole number of pixels, not " +
            quoted(line.substr(0, 40)) + (line.size() > 40 ? "..." : "");
    return false;
  }
  // "0" is plain but fails here, as does anything over most.
  if (value < 1 || value > most) {
    fault = std::string("the ") + what + " of " + std::to_string(value) +
            " pixels is out of range (1 to " + std::to_string(most) + ")";
    return false;
  }
  out = static_cast<int>(value);
  return true;
}

// A tile's name: a relative path inside the room's directory, with no NUL or control byte.
bool tileName(const std::string& line, std::string& fault) {
  // Rejects an empty name, a leading '/', and every byte below 0x20 (NUL included) or equal to
  // 0x7f; bytes of 0x80 and up pass.
  bool plain = !line.empty() && line[0] != '/';
  for (unsigned char c : line) plain = plain && c >= 0x20 && c != 0x7f;
  if (!plain) {
    fault = "a tile's name must be a file name in the room's folder, not " + quoted(line);
    return false;
  }
  // Splits on '/' and rejects any component that is exactly "..". For "a/../b" the components are
  // "a", "..", "b", so it fails; "a/...b" passes. The loop runs while start <= size, so a trailing
  // empty component is looked at too, and start = size + 1 ends it.
  for (std::size_t start = 0; start <= line.size();) {
    std::size_t end = line.find('/', start);
    if (end == std::string::npos) end = line.size();
    if (line.compare(start, end - start, "..") == 0 && end - start == 2) {
      fault = "a tile's name must stay in the room's folder, not " + quoted(line);
      return false;
    }
    start = end + 1;
  }
  return true;
}

// The next line, kept whole up to kMostSphereLine bytes; false at the end, or for a longer line
// (with the fault).
bool nextLine(LineSource& lines, std::string& line, std::string& fault, bool& ended) {
  // Only running out of lines sets ended; parseSphereFile uses it to place the fault on the
  // missing line.
  if (!readLine(lines, line)) {
    ended = true;
    fault = "the file ends inside a sphere's block";
    return false;
  }
  // The reader records the first over-long line in firstLongLine; equality means the line just
  // read is that one.
  if (lines.firstLongLine == lines.lineNumber) {
    fault = "the line is longer than " + std::to_string(kMostSphereLine) + " bytes";
    return false;
  }
  return true;
}

// ended: the file ended before the block did.
bool readBlock(LineSource& lines, const std::string& first, Sphere& sphere, std::string& fault,
               bool& ended) {
  // A sphere is filed under the line of its width.
  sphere.line = lines.lineNumber;
  if (!wholeNumber(first, kMostSphereWidth, "sphere's width", sphere.width, fault)) return false;
  std::string line;
  if (!nextLine(lines, line, fault, ended) ||
      !wholeNumber(line, kMostSphereHeight, "sphere's height", sphere.height, fault) ||
      !nextLine(lines, line, fault, ended) ||
      !wholeNumber(line, kMostTileSide, "tile side", sphere.tileSide, fault))
    return false;
  if (sphere.width != 2 * sphere.height) {
    fault = "a sphere of " + std::to_string(sphere.width) + " by " + std::to_string(sphere.height) +
            " pixels is not twice as wide as it is high";
    return false;
  }
  // Ceiling divisions in long long. For example, 8192 by 4096 with side 1000 gives 9 columns and 5
  // rows, 45 tiles. The count is checked before sphereTiles builds the list.
  const long long columns = (sphere.width + sphere.tileSide - 1) / sphere.tileSide;
  const long long rows = (sphere.height + sphere.tileSide - 1) / sphere.tileSide;
  if (columns * rows > kMostSphereTiles) {
    fault = "a tile side of " + std::to_string(sphere.tileSide) + " cuts the sphere into " +
            std::to_string(columns * rows) + " tiles, more than " +
            std::to_string(kMostSphereTiles);
    return false;
  }
  sphere.tiles = sphereTiles(sphere.width, sphere.height, sphere.tileSide);
  // Names are read in sphereTiles' order, row by row from the top. The pointer difference gives
  // how many tiles were named before an early "-".
  for (SphereTile& tile : sphere.tiles) {
    if (!nextLine(lines, line, fault, ended)) return false;
    if (line == kBlockEnd) {
      fault = "the sphere's block ends after " + std::to_string(&tile - sphere.tiles.data()) +
              " of its " + std::to_string(sphere.tiles.size()) + " tiles";
      return false;
    }
    if (!tileName(line, fault)) return false;
    tile.name = line;
    tile.line = lines.lineNumber;
  }
  // After the last tile exactly one "-" must follow; an extra name is a fault.
  if (!nextLine(lines, line, fault, ended)) return false;
  if (line != kBlockEnd) {
    fault = "a sphere of " + std::to_string(sphere.tiles.size()) +
            " tiles ends here with a line \"-\", not " + quoted(line.substr(0, 40));
    return false;
  }
  return true;
}
}  // namespace

// Tiles are laid out row by row, left to right, and the last column and row are clipped. For
// example, width 10 with side 4 gives x = 0, 4, 8 with widths 4, 4, 2. A side below 1 gives no
// tiles instead of a loop that never advances.
std::vector<SphereTile> sphereTiles(int width, int height, int side) {
  std::vector<SphereTile> tiles;
  if (side < 1) return tiles;
  for (int y = 0; y < height; y += side)
    for (int x = 0; x < width; x += side) {
      SphereTile tile;
      tile.x = x;
      tile.y = y;
      tile.width = width - x < side ? width - x : side;
      tile.height = height - y < side ? height - y : side;
      tiles.push_back(tile);
    }
  return tiles;
}

bool parseSphereFile(LineSource& lines, SphereFile& out, int& faultLine, std::string& fault) {
  // The caller's line limit is saved and put back after the loop on both success and fault; while
  // parsing, it is one more than kMostSphereLine.
  const std::size_t limit = lines.lineLimit;
  lines.lineLimit = kMostSphereLine + 1;
  std::string line;
  bool ok = true, ended = false;
  while (ok) {
    // The file ends at "eof" or at its last line; nothing after "eof" is read, and a file with no
    // blocks parses to no spheres.
    if (!readLine(lines, line) || line == kFileEnd) break;
    if (lines.firstLongLine == lines.lineNumber) {
      fault = "the line is longer than " + std::to_string(kMostSphereLine) + " bytes";
      ok = false;
      break;
    }
    Sphere sphere;
    ok = readBlock(lines, line, sphere, fault, ended);
    if (ok) out.spheres.push_back(std::move(sphere));
  }
  // A file that ended early puts the fault on the line after the last one read; any other fault is
  // on the line just read. Spheres parsed before the fault stay in out.
  if (!ok) faultLine = ended ? lines.lineNumber + 1 : lines.lineNumber;
  lines.lineLimit = limit;
  return ok;
}

// Writes tiles' names in their stored order, so the result reads back only if each sphere holds
// exactly sphereTiles' count for its size.
std::string sphereFileText(const SphereFile& file) {
  std::string text;
  for (const Sphere& s : file.spheres) {
    text += std::to_string(s.width) + "\n" + std::to_string(s.height) + "\n" +
            std::to_string(s.tileSide) + "\n";
    for (const SphereTile& t : s.tiles) text += t.name + "\n";
    text += std::string(kBlockEnd) + "\n";
  }
  return text + kFileEnd + "\n";
}
