// Pictures into 8-bit RGB rows, the decoding half of loadTexture (textures/texture.h). It needs no
// GL context, so the tools link it without libGL and it can be exercised and fuzzed on its
// own. A picture's header is read by the library that decodes it next (libjpeg-turbo for a
// JPEG, libpng for a PNG), and one guard decides from it whether decoding may start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_RWops;

// An 8-bit RGB picture laid out as glTexImage2D reads it with the default unpack
// alignment: top row first, each row starting on a multiple of 4 bytes.
struct RgbPicture {
  int width = 0;
  int height = 0;
  const std::uint8_t* pixels = nullptr;  // into surface or into scaled
  SDL_Surface* surface = nullptr;        // owned; released by releasePicture
  std::vector<std::uint8_t> scaled;      // owns the pixels when they are not a surface's
};

// Bytes from one row to the next for an RGB picture of this width (GL's alignment of 4).
inline std::size_t rgbRowStride(int width) {
  return (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
}

// Most memory decoding one picture may take (a picture is refused undecoded when its header
// claims more): 1 GiB, what a 16384 by 16384 picture takes at 4 bytes a pixel. It counts the
// rows handed over (for a JPEG over the texture limit, its reduced rows) and what libjpeg keeps
// of a JPEG in several scans (a progressive one): every coefficient of the whole picture.
// libjpeg's own allocations are capped at the same figure while it decodes.
inline constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{1} << 30;

// Most pixels a JPEG may claim: even at a reduced scale, libjpeg walks every block of it.
inline constexpr std::uint64_t kMaxJpegPixels = std::uint64_t{1} << 30;

enum class PictureKind { Jpeg, Png };

// What a picture's header says, as its decoder reads it.
struct PictureHeader {
  PictureKind kind = PictureKind::Jpeg;
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool cmyk = false;                   // a JPEG in CMYK or YCCK, as Adobe's programs write
  std::uint64_t keptCoefficients = 0;  // bytes libjpeg keeps of a JPEG in several scans
};

// Reads the header of the picture that starts at src's current position, with libjpeg's
// jpeg_read_header or libpng's png_read_info, and leaves src somewhere after it (src is not
// closed). Returns false with the reason in error for anything else, and for a header that
// its decoder cannot read: such a picture is never decoded.
bool readPictureHeader(SDL_RWops* src, PictureHeader& header, std::string& error);

// The same on bytes in memory; width and height only. False where readPictureHeader is.
bool pictureHeaderSize(const std::uint8_t* bytes, std::size_t size, std::int64_t& width,
                       std::int64_t& height);

// Why a picture with this header is not decoded under the texture limit maxSide (0: none),
// or "" when it may be: the one guard, the same for the program and the tools.
std::string pictureRefusal(const PictureHeader& header, int maxSide);

// Decodes a picture (closing src) into 8-bit RGB rows ready to upload. A JPEG is decoded by
// libjpeg-turbo, a PNG by SDL2_image, each after the guard above; any layout is converted. A
// picture with a side over maxSide (0: no limit) is scaled down to fit, keeping its aspect (a
// JPEG first decoded at the smallest of libjpeg's eighths that covers the fitted size), and a
// warning is left in warning, as it is for a JPEG cut short or damaged. On failure returns
// false with the reason in error and nothing to release.
// name, when given, is the tour file's path, by which the platform's own decoder knows the
// picture (see platformDecodePicture, tour/platform.h).
bool decodePicture(SDL_RWops* src, int maxSide, RgbPicture& out, std::string& error,
                   std::string& warning, const std::string& name = "");

// The same with its two kinds of warning apart: damage (a JPEG cut short or damaged) and
// scaling (fitted to maxSide), each "" when there is none.
bool decodePictureSplitWarnings(SDL_RWops* src, int maxSide, RgbPicture& out, std::string& error,
                                std::string& damage, std::string& scaling,
                                const std::string& name = "");

void releasePicture(RgbPicture& picture);

// Box-filters an RGB picture (rows srcStride bytes apart) down to dstWidth by dstHeight,
// which must not exceed the source size. The result's rows are rgbRowStride apart.
std::vector<std::uint8_t> scaleRgbDown(const std::uint8_t* src, int srcWidth, int srcHeight,
                                       std::size_t srcStride, int dstWidth, int dstHeight);

// The placeholder's look: a small RGB picture that plainly reads as "picture missing".
RgbPicture placeholderPicture();
