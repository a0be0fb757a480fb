// Plain RGB pictures the generator paints into and writes as JPEG through SDL2_image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sample_tour/plan.h"
#include "tourkit/artwork/rgb_image.h"

namespace sampletour {

// The tools' plain picture and the quality it is written at.
using tourkit::kJpegQuality;
using tourkit::RgbImage;

RgbImage makeImage(int width, int height, Colour fill);
std::uint8_t toByte(double channel);  // rounds and clamps to 0..255
void putPixel(RgbImage& image, int x, int y, Colour c);
Colour pixelAt(const RgbImage& image, int x, int y);
// fx, fy in 0..1 over the whole picture, edges clamped.
Colour sampleBilinear(const RgbImage& image, double fx, double fy);
Colour mix(Colour a, Colour b, double t);  // a at t = 0, b at t = 1
Colour scaled(Colour c, double k);

// Writes the picture as a baseline JPEG. Returns false with SDL's reason in error.
bool saveJpeg(const RgbImage& image, const std::string& path, int quality, std::string& error);

}  // namespace sampletour
