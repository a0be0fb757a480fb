// Finding a JPEG's EXIF block among its first segments and asking exiv2 for the orientation
// tag in it. Only the segments before the frame are walked, a few bytes each, so check stays
// a header reader.
#include "tourkit/checking/orientation.h"

#include <cstring>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <vector>

namespace tourkit {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
const char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// exiv2 keeps state shared between threads (its log level among it).
std::mutex gExiv2Lock;

bool readBytes(SDL_RWops* src, void* to, std::size_t n) { return SDL_RWread(src, to, 1, n) == n; }

// The TIFF structure of the JPEG's first EXIF segment (APP1 "Exif\0\0"), or empty: walks the
// segments from the start of the file up to the scan, or to the end of kExifReach.
std::vector<std::uint8_t> exifBlock(SDL_RWops* src) {
  std::uint8_t b[4];
  if (SDL_RWseek(src, 0, RW_SEEK_SET) != 0 || !readBytes(src, b, 2) || b[0] != kMarker ||
      b[1] != kStartOfImage)
    return {};
  std::int64_t at = 2;
  while (at < kExifReach) {
    if (!readBytes(src, b, 4) || b[0] != kMarker) return {};
    if (b[1] == kStartOfScan || b[1] == kEndOfImage) return {};
    const std::size_t length = static_cast<std::size_t>(b[2]) << 8 | b[3];  // with these 2 bytes
    if (length < 2) return {};
    if (b[1] == kApp1 && length >= 2 + sizeof kExifHeader) {
      std::vector<std::uint8_t> body(length - 2);
      if (!readBytes(src, body.data(), body.size())) return {};
      if (std::memcmp(body.data(), kExifHeader, sizeof kExifHeader) == 0)
        return std::vector<std::uint8_t>(body.begin() + sizeof kExifHeader, body.end());
    } else if (SDL_RWseek(src, static_cast<Sint64>(length - 2), RW_SEEK_CUR) < 0) {
      return {};
    }
    at += 2 + static_cast<std::int64_t>(length);
  }
  return {};
}

// The orientation exiv2 reads in a TIFF structure; 0 where it reads none. Its complaints about
// a damaged block are silenced: a picture that does not decode is another check's finding.
int orientationIn(const std::vector<std::uint8_t>& tiff) {
  std::lock_guard<std::mutex> hold(gExiv2Lock);
  const Exiv2::LogMsg::Level level = Exiv2::LogMsg::level();
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  int orientation = 0;
  try {
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, tiff.data(), static_cast<std::uint32_t>(tiff.size()));
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (it != exif.end() && it->count() > 0) {
      const float value = it->toFloat();
      orientation = value >= 1 && value <= 8 ? static_cast<int>(value) : 0;
    }
  } catch (const Exiv2::AnyError&) {
    orientation = 0;
  } catch (const std::exception&) {
    orientation = 0;
  }
  Exiv2::LogMsg::setLevel(level);
  return orientation;
}

}  // namespace

int exifOrientation(SDL_RWops* src) {
  const std::vector<std::uint8_t> tiff = exifBlock(src);
  return tiff.empty() ? 0 : orientationIn(tiff);
}

const char* orientationMeaning(int orientation) {
  switch (orientation) {
    case 2:
      return "mirrored left to right";
    case 3:
      return "rotated 180°";
    case 4:
      return "mirrored top to bottom";
    case 5:
      return "mirrored left to right and rotated 90° anticlockwise";
    case 6:
      return "rotated 90° clockwise";
    case 7:
      return "mirrored left to right and rotated 90° clockwise";
    case 8:
      return "rotated 90° anticlockwise";
    default:
      return "";
  }
}

bool orientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

}  // namespace tourkit
