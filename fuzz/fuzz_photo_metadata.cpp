// Fuzzes the reading of photo metadata through exiv2: a photo's Photo Sphere metadata
// (readPhotoSphere, for build and init), the angle its lens gives (readPhotoLens, for init and
// build's hint) and a picture's EXIF orientation (exifOrientation, for
// check, which first finds the EXIF block among the JPEG's segments itself). The authors'
// photos come from any phone, camera or editor, and the XMP, EXIF and IPTC blocks inside them
// are read before a single pixel is. It relies on what build and init do with the result: a
// photo is placed in its full panorama only when the sizes are given and add up, and the canvas
// made from them is finite and holds the photo; and on what check does with an orientation: it
// is 0 or one of the eight the tag defines; and on what init writes of a lens: an angle
// between 1 and 180 degrees.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tourkit/building/photo.h"
#include "tourkit/checking/orientation.h"

namespace {
bool finite(const tourkit::TurnCanvas& c) {
  return std::isfinite(c.width) && std::isfinite(c.height) && std::isfinite(c.left) &&
         std::isfinite(c.top);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (SDL_RWops* src = SDL_RWFromConstMem(data, static_cast<int>(size))) {
    const int orientation = tourkit::exifOrientation(src);
    SDL_RWclose(src);
    check(orientation >= 0 && orientation <= 8, "an orientation is one the tag defines, or 0");
    check((orientation <= 1) == (*tourkit::orientationMeaning(orientation) == '\0'),
          "and every one but upright has a meaning");
  }
  // Read from a file, as build and init read it.
  const std::string photo = scratchFile("photo.jpg", data, size);
  const tourkit::PhotoLens lens = tourkit::readPhotoLens(photo);
  if (lens.known) check(lens.turn >= 1 && lens.turn <= 180, "a lens's angle is one a lens has");
  const tourkit::PhotoSphere sphere = tourkit::readPhotoSphere(photo);
  if (sphere.headed) check(std::isfinite(sphere.poseHeading), "a heading is a number");
  if (!sphere.placed) return 0;
  check(sphere.cropWidth >= 1 && sphere.cropHeight >= 1, "a placed photo has a size");
  check(sphere.fullWidth >= sphere.cropWidth && sphere.fullHeight >= sphere.cropHeight,
        "and lies within its full panorama");
  check(sphere.cropLeft >= 0 && sphere.cropTop >= 0 &&
            sphere.cropLeft + sphere.cropWidth <= sphere.fullWidth + 1 &&
            sphere.cropTop + sphere.cropHeight <= sphere.fullHeight + 1,
        "at a place inside it");
  // And with a written angle, which keeps the crop's height and place.
  for (const double turn : {0.001, 90.0, 360.0}) {
    const tourkit::TurnCanvas canvas = tourkit::canvasFor(
        tourkit::PhotoShape{static_cast<int>(sphere.cropWidth), 10}, sphere, turn);
    check(finite(canvas) && canvas.width >= canvas.photoWidth * (1 - 1e-9),
          "a written angle gives a finite canvas that holds the photo");
  }
  // The canvas for the photo as it would be found on disk (any size; resized since, perhaps).
  for (const double width : {1.0, sphere.cropWidth, 20000.0}) {
    const tourkit::TurnCanvas canvas =
        tourkit::canvasFor(tourkit::PhotoShape{static_cast<int>(width), 10}, sphere);
    check(finite(canvas), "the canvas is finite");
    check(canvas.width >= canvas.photoWidth * (1 - 1e-9), "and at least as wide as the photo");
  }
  return 0;
}
