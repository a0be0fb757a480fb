// What the program should show where, worked out from the pictures themselves: a picture
// decoded by the program's own decoder, sampled as the GL filters it (bilinear, repeating),
// at a grid of window pixels of the menu's title or of the panorama at a given offset.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A decoded picture, rows packed three bytes a pixel.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Decodes path through the program's decoder, unscaled. False with the reason in error.
bool decodeUnscaled(const std::string& path, Picture& out, std::string& error);

// The picture at texel coordinates (x, y) with the GL's bilinear filter and repeat wrap.
std::array<double, 3> bilinear(const Picture& p, double x, double y);

// What one window pixel should show.
struct Sample {
  int x = 0, y = 0;
  std::array<double, 3> colour{};
};

// A grid of window pixels: x from left to right by stepX, y from top to bottom by stepY.
struct SampleGrid {
  int left, top, right, bottom, stepX, stepY;
};

// The panorama turned by offset (panorama units): the 1024-pixel window spans 0.2 of the
// picture's 2 units, from -0.1 - offset to 0.1 - offset, and its whole height.
std::vector<Sample> panoramaSamples(const Picture& p, double offset, const SampleGrid& grid);

// The menu's title, which fills the 1024 by 768 window.
std::vector<Sample> titleSamples(const Picture& title, const SampleGrid& grid);
