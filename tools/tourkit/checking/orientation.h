// The EXIF orientation tag of a JPEG, which the program's decoder ignores (it shows the pixels
// as stored) and build applies: read with exiv2 from the picture's first segments only.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace tourkit {

// The segments before the frame that may hold EXIF are looked for this far into a file:
// bytes. Cameras write the EXIF block first, well within it.
inline constexpr std::int64_t kExifReach = 64 * 1024;

// The orientation tag (1 to 8) of the JPEG src reads, from its EXIF block; 0 when it has
// none, is no JPEG, or its EXIF block cannot be read (other checks say what is wrong with a
// broken picture). Reads from the start of src and leaves its position anywhere. Safe to call
// from several threads (exiv2 is called from one at a time).
int exifOrientation(SDL_RWops* src);

// What a picture of this orientation needs to be shown upright, as a camera means it:
// "rotated 90° clockwise", "mirrored left to right", ...; "" for 1 and values out of range.
const char* orientationMeaning(int orientation);

// True where applying the tag turns the picture a quarter: its width and height swap (5 to 8).
bool orientationSwapsSides(int orientation);

}  // namespace tourkit
