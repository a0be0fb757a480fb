// The tools' plain picture: 8-bit RGB rows, top first, three bytes a pixel and no padding
// between rows. The artwork is drawn into it, the sample-tour generator paints into it, and
// both the generator and build write it as JPEG.
#pragma once

#include <cstdint>
#include <vector>

namespace tourkit {

// The quality every picture the tools write is saved at (libjpeg's 0 to 100 scale).
inline constexpr int kJpegQuality = 90;

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

}  // namespace tourkit
