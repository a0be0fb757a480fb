// RGB pictures in memory and their JPEG files.
#include "sample_tour/image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

namespace sampletour {

// Rows are packed with no padding, width times three bytes each, which is the layout putPixel,
// pixelAt and saveJpeg index into; the fill is turned into bytes once and copied into every pixel.
RgbImage makeImage(int width, int height, Colour fill) {
  RgbImage image;
  image.width = width;
  image.height = height;
  // The product is taken in size_t so that large pictures do not overflow int.
  image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  const std::uint8_t px[3] = {toByte(fill.r), toByte(fill.g), toByte(fill.b)};
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) std::copy(px, px + 3, &image.rgb[i]);
  return image;
}

// For example, 127.5 becomes 128, -3 becomes 0 and 300 becomes 255.
std::uint8_t toByte(double channel) {
  // Half up, as lround does for the non-negative values that survive the clamp.
  return static_cast<std::uint8_t>(std::clamp(channel, 0.0, 255.0) + 0.5);
}

// x and y must lie inside the picture.
void putPixel(RgbImage& image, int x, int y, Colour c) {
  std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
  p[0] = toByte(c.r);
  p[1] = toByte(c.g);
  p[2] = toByte(c.b);
}

Colour pixelAt(const RgbImage& image, int x, int y) {
  const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
  return {double(p[0]), double(p[1]), double(p[2])};
}

Colour sampleBilinear(const RgbImage& image, double fx, double fy) {
  // The half-pixel shift puts pixel i's centre at (i + 0.5) / width: with width 4, fx = 0.5 gives
  // x = 1.5, an even blend of columns 1 and 2.
  const double x = std::clamp(fx * image.width - 0.5, 0.0, image.width - 1.0);
  const double y = std::clamp(fy * image.height - 0.5, 0.0, image.height - 1.0);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  // On the last row or column the neighbour is the pixel itself, so clamped edges repeat it.
  const int x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
  const double ax = x - x0, ay = y - y0;
  const Colour top = mix(pixelAt(image, x0, y0), pixelAt(image, x1, y0), ax);
  const Colour bottom = mix(pixelAt(image, x0, y1), pixelAt(image, x1, y1), ax);
  return mix(top, bottom, ay);
}

// t is not clamped, so values outside 0..1 extrapolate.
Colour mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scaled(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }

bool saveJpeg(const RgbImage& image, const std::string& path, int quality, std::string& error) {
  // SDL only reads the rows; the cast drops a const that it never writes through.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgb.data()), image.width,
                                         image.height, 24, image.width * 3, SDL_PIXELFORMAT_RGB24);
  if (!s) {
    error = SDL_GetError();
    return false;
  }
  const bool ok = IMG_SaveJPG(s, path.c_str(), quality) == 0;
  if (!ok) error = IMG_GetError();
  // The surface only borrows the image's bytes, so freeing it leaves them alone.
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace sampletour
