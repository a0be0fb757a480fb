// Expected window pixels from decoded pictures.
#include "e2e/view_samples.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "tour/picture.h"

namespace {
constexpr int kWindowWidth = 1024, kWindowHeight = 768;  // pixels
}  // namespace

bool decodeUnscaled(const std::string& path, Picture& out, std::string& error) {
  constexpr int kNoScaling = 1 << 16;  // pixels
  RgbPicture picture;
  std::string warning;
  if (!decodePicture(SDL_RWFromFile(path.c_str(), "rb"), kNoScaling, picture, error, warning))
    return false;
  out.width = picture.width;
  out.height = picture.height;
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  // The decoded rows lie rgbRowStride(width) bytes apart, which can exceed width * 3, so each row
  // is copied on its own into the tightly packed out.rgb.
  for (int y = 0; y < out.height; ++y)
    std::copy_n(picture.pixels + rgbRowStride(out.width) * y, out.width * 3,
                out.rgb.begin() + static_cast<std::ptrdiff_t>(y) * out.width * 3);
  // The picture is released only after every row is copied, and only on success; out keeps its own
  // copy.
  releasePicture(picture);
  return true;
}

std::array<double, 3> bilinear(const Picture& p, double x, double y) {
  const double fx = std::floor(x), fy = std::floor(y);
  const double ax = x - fx, ay = y - fy;
  auto texel = [&](double tx, double ty, int c) {
    // The double modulo wraps negative texels too: with a width of 512, column -1 gives ((-1 %
    // 512) + 512) % 512 = 511, the repeat wrap.
    const int ix = ((static_cast<int>(tx) % p.width) + p.width) % p.width;
    const int iy = ((static_cast<int>(ty) % p.height) + p.height) % p.height;
    return double(p.rgb[(static_cast<std::size_t>(iy) * p.width + ix) * 3 + c]);
  };
  std::array<double, 3> out{};
  for (int c = 0; c < 3; ++c)
    out[c] = (1 - ay) * ((1 - ax) * texel(fx, fy, c) + ax * texel(fx + 1, fy, c)) +
             ay * ((1 - ax) * texel(fx, fy + 1, c) + ax * texel(fx + 1, fy + 1, c));
  return out;
}

std::vector<Sample> panoramaSamples(const Picture& p, double offset, const SampleGrid& g) {
  std::vector<Sample> samples;
  for (int y = g.top; y <= g.bottom; y += g.stepY)
    for (int x = g.left; x <= g.right; x += g.stepX) {
      // Pixel centres span -0.1 to 0.1 of the 2-unit picture; at offset 0, x = 512 gives about
      // 0.0001, so s is about 0.5, the picture's middle.
      const double unit = -0.1 + 0.2 * (x + 0.5) / kWindowWidth - offset;
      const double s = (unit + 1) / 2, t = (y + 0.5) / kWindowHeight;
      // Minus 0.5 because texel centres lie at half-integers, as GL samples them.
      samples.push_back({x, y, bilinear(p, s * p.width - 0.5, t * p.height - 0.5)});
    }
  return samples;
}

std::vector<Sample> titleSamples(const Picture& title, const SampleGrid& g) {
  std::vector<Sample> samples;
  for (int y = g.top; y <= g.bottom; y += g.stepY)
    for (int x = g.left; x <= g.right; x += g.stepX)
      samples.push_back({x, y,
                         bilinear(title, (x + 0.5) * title.width / kWindowWidth - 0.5,
                                  (y + 0.5) * title.height / kWindowHeight - 0.5)});
  return samples;
}
