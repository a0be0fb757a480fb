// A sphere room's tile file ("sphere.rm", beside its info.rm), read without GL with the same
// line reader as info.rm (tour/text.h): for each picture that info.rm names, in its order, the
// whole sphere that point shows, as an equirectangular picture cut into tiles. One block per
// sphere:
//   width       the whole sphere's pixels across (a full turn), 2 to kMostSphereWidth
//   height      its pixels from straight up to straight down, 1 to kMostSphereHeight
//   tile side   pixels; tiles are side by side pixels but for the last column and row,
//               which take what is left; 1 to kMostTileSide
//   tile names  one per line, row by row from the top, each row from the left, relative to
//               the room's directory; ceil(width / side) times ceil(height / side) of them
//   -           the block's end
// then a line "eof" (or the file's end) after the last block. The picture's centre column
// faces the plan's +x, its left half turning counterclockwise on the mini-map, as a band
// panorama's does; its middle row is the horizon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tour/text.h"

inline constexpr char kSphereFileName[] = "sphere.rm";

inline constexpr int kMostSphereWidth = 16384;  // pixels; build writes at most 8192
inline constexpr int kMostSphereHeight = 8192;
inline constexpr int kMostTileSide = 4096;  // pixels; build writes at most 2048
inline constexpr int kMostSphereTiles = 256;
inline constexpr std::size_t kMostSphereLine = 4096;  // bytes of one line

struct SphereTile {
  std::string name;  // relative to the room's directory
  int line = 0;      // where the name stands
  int x = 0, y = 0;  // its top-left pixel in the whole sphere
  int width = 0, height = 0;
};

struct Sphere {
  int width = 0, height = 0, tileSide = 0;
  int line = 0;  // of its width
  std::vector<SphereTile> tiles;
};

struct SphereFile {
  std::vector<Sphere> spheres;  // one per picture of info.rm, in its order
};

// An order of a sphere's tiles, by where the view looks: the first inView of them can show in
// the window.
struct TileOrder {
  std::vector<std::size_t> tiles;  // indices into Sphere::tiles
  std::size_t inView = 0;
};

// Reads the blocks. Returns false at the first fault, with its line (counted from 1; the line
// after the last for an early end) and what is wrong in fault; out then holds the blocks read
// whole before it. Nothing after the "eof" line is read.
bool parseSphereFile(LineSource& lines, SphereFile& out, int& faultLine, std::string& fault);

// The text of a tile file, as parseSphereFile reads it back.
std::string sphereFileText(const SphereFile& file);

// Tiles of a sphere width by height cut at side: their names are the caller's (empty here).
std::vector<SphereTile> sphereTiles(int width, int height, int side);
