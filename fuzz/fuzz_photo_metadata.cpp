// Fuzzes the reading of a photo's Photo Sphere metadata (readPhotoSphere, through exiv2): the
// authors' photos come from any phone, camera or editor, and the XMP, EXIF and IPTC blocks
// inside them are read before a single pixel is. It relies on what build and init do with the
// result: a photo is placed in its full panorama only when the sizes are given and add up, and
// the canvas made from them is finite and holds the photo.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tourkit/building/photo.h"

namespace {
bool finite(const tourkit::TurnCanvas& c) {
  return std::isfinite(c.width) && std::isfinite(c.height) && std::isfinite(c.left) &&
         std::isfinite(c.top);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Read from a file, as build and init read it.
  const tourkit::PhotoSphere sphere =
      tourkit::readPhotoSphere(scratchFile("photo.jpg", data, size));
  if (sphere.headed) check(std::isfinite(sphere.poseHeading), "a heading is a number");
  if (!sphere.placed) return 0;
  check(sphere.cropWidth >= 1 && sphere.cropHeight >= 1, "a placed photo has a size");
  check(sphere.fullWidth >= sphere.cropWidth && sphere.fullHeight >= sphere.cropHeight,
        "and lies within its full panorama");
  check(sphere.cropLeft >= 0 && sphere.cropTop >= 0 &&
            sphere.cropLeft + sphere.cropWidth <= sphere.fullWidth + 1 &&
            sphere.cropTop + sphere.cropHeight <= sphere.fullHeight + 1,
        "at a place inside it");
  // The canvas for the photo as it would be found on disk (any size; resized since, perhaps).
  for (const double width : {1.0, sphere.cropWidth, 20000.0}) {
    const tourkit::TurnCanvas canvas =
        tourkit::canvasFor(tourkit::PhotoShape{static_cast<int>(width), 10}, sphere);
    check(finite(canvas), "the canvas is finite");
    check(canvas.width >= canvas.photoWidth * (1 - 1e-9), "and at least as wide as the photo");
  }
  return 0;
}
