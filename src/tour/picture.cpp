// Pictures into RGB rows: decode with SDL2_image (a JPEG over the texture limit with
// libjpeg-turbo at a reduced scale), bring any layout to 8-bit RGB rows with GL's default
// alignment, scale down what the driver cannot hold. A picture already in that layout is
// handed over straight in the decoder's rows. No GL here: the tools link this alone.
#include "tour/picture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tour/files.h"
#include "tour/text.h"

namespace {

std::uint32_t be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t be32(const std::uint8_t* p) { return (be16(p) << 16) | be16(p + 2); }

const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool looksLikeJpeg(const std::uint8_t* b, std::size_t n) {
  return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}
bool looksLikePng(const std::uint8_t* b, std::size_t n) {
  return n >= 8 && std::equal(kPngSignature, kPngSignature + 8, b);
}

}  // namespace

std::vector<std::uint8_t> scaleRgbDown(const std::uint8_t* src, int srcWidth, int srcHeight,
                                       std::size_t srcStride, int dstWidth, int dstHeight) {
  const std::size_t dstStride = rgbRowStride(dstWidth);
  std::vector<std::uint8_t> dst(dstStride * static_cast<std::size_t>(dstHeight), 0);
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(dstWidth) * 3);
  std::vector<std::uint32_t> columnOf(static_cast<std::size_t>(srcWidth));
  std::vector<std::uint32_t> columnCount(static_cast<std::size_t>(dstWidth), 0);
  for (int x = 0; x < srcWidth; ++x) {
    columnOf[x] = static_cast<std::uint32_t>(static_cast<std::int64_t>(x) * dstWidth / srcWidth);
    ++columnCount[columnOf[x]];
  }
  int sy = 0;
  for (int dy = 0; dy < dstHeight; ++dy) {
    const int syEnd = static_cast<int>(static_cast<std::int64_t>(dy + 1) * srcHeight / dstHeight);
    std::fill(sums.begin(), sums.end(), 0);
    const int rows = syEnd - sy;
    for (; sy < syEnd; ++sy) {
      const std::uint8_t* row = src + static_cast<std::size_t>(sy) * srcStride;
      for (int x = 0; x < srcWidth; ++x) {
        std::uint64_t* s = &sums[columnOf[x] * 3];
        s[0] += row[x * 3];
        s[1] += row[x * 3 + 1];
        s[2] += row[x * 3 + 2];
      }
    }
    std::uint8_t* out = dst.data() + static_cast<std::size_t>(dy) * dstStride;
    for (int dx = 0; dx < dstWidth; ++dx) {
      // Each source pixel lands in exactly one box; a box holds rows × columns of them.
      const std::uint64_t n = static_cast<std::uint64_t>(rows) * columnCount[dx];
      for (int c = 0; c < 3; ++c)
        out[dx * 3 + c] = static_cast<std::uint8_t>((sums[dx * 3 + c] + n / 2) / n);
    }
  }
  return dst;
}

namespace {

// What walking a JPEG's markers tells: its frame size, and whether the data reaches the
// end-of-image marker. Walking skips each segment by its length and follows the scan data
// to the next marker, so data after the end marker (a phone's motion-photo video) is
// never read, and a file that stops early is told from one that does not.
struct JpegWalk {
  bool sized = false;
  std::int64_t width = 0, height = 0;
  int components = 0;
  bool complete = false;  // the end-of-image marker was reached
  Sint64 end = 0;         // offset just past it
};

// Reads src from its current position in blocks; next() gives the following byte or -1.
struct BlockReader {
  SDL_RWops* src;
  Sint64 offset;  // of buf[0] in the stream
  std::vector<std::uint8_t> buf = std::vector<std::uint8_t>(1 << 16);
  std::size_t pos = 0, size = 0;
  int next() {
    if (pos == size) {
      offset += static_cast<Sint64>(size);
      size = SDL_RWread(src, buf.data(), 1, buf.size());
      pos = 0;
      if (size == 0) return -1;
    }
    return buf[pos++];
  }
  // Moves to the next 0xFF byte, reading it; false at the end of the data.
  bool toNextFf() {
    for (;;) {
      const void* ff = std::memchr(buf.data() + pos, 0xFF, size - pos);
      if (ff) {
        pos = static_cast<const std::uint8_t*>(ff) - buf.data() + 1;
        return true;
      }
      pos = size;
      if (next() < 0) return false;
      --pos;
    }
  }
  bool skip(std::size_t n) {
    while (n > 0) {
      if (pos == size) {
        if (next() < 0) return false;
        --pos;  // next() took the block's first byte; it is skipped below like the rest
      }
      const std::size_t take = std::min(n, size - pos);
      pos += take;
      n -= take;
    }
    return true;
  }
  Sint64 tell() const { return offset + static_cast<Sint64>(pos); }
};

JpegWalk walkJpeg(SDL_RWops* src, Sint64 start) {
  JpegWalk w;
  SDL_RWseek(src, start, RW_SEEK_SET);
  BlockReader r{src, start};
  if (r.next() != 0xFF || r.next() != 0xD8) return w;
  int marker = -1;  // a marker already read by the scan-data walk
  for (;;) {
    if (marker < 0) {
      int c = r.next();
      if (c != 0xFF) return w;  // not a marker where one must stand
      while ((c = r.next()) == 0xFF) {
      }
      if (c < 0) return w;
      marker = c;
    }
    const int m = marker;
    marker = -1;
    if (m == 0xD9) {
      w.complete = true;
      w.end = r.tell();
      return w;
    }
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length follows
    const int hi = r.next(), lo = r.next();
    if (hi < 0 || lo < 0) return w;
    const std::size_t length = static_cast<std::size_t>(hi << 8 | lo);
    if (length < 2) return w;
    const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (frame && !w.sized && length >= 8) {
      int b[5];  // precision, height, width
      for (int& v : b)
        if ((v = r.next()) < 0) return w;
      w.height = b[1] << 8 | b[2];
      w.width = b[3] << 8 | b[4];
      w.sized = true;
      if ((w.components = r.next()) < 0 || !r.skip(length - 8)) return w;
    } else if (!r.skip(length - 2)) {
      return w;
    }
    if (m != 0xDA) continue;
    // Entropy-coded data: 0xFF 0x00 is a data byte, 0xFF 0xD0-D7 a restart, 0xFF fill
    // bytes may repeat; anything else is the next marker.
    for (;;) {
      if (!r.toNextFf()) return w;
      int c;
      while ((c = r.next()) == 0xFF) {
      }
      if (c < 0) return w;
      if (c == 0x00 || (c >= 0xD0 && c <= 0xD7)) continue;
      marker = c;
      break;
    }
  }
}

std::string sizeText(std::int64_t w, std::int64_t h) {
  return std::to_string(w) + " by " + std::to_string(h);
}

std::string decodedSizeText(std::uint64_t bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

// The size a w by h picture is fitted to when a side is over maxSide: the aspect kept,
// sides rounded to the nearest pixel.
void fitSize(std::int64_t w, std::int64_t h, int maxSide, int& fw, int& fh) {
  const double f = std::min(static_cast<double>(maxSide) / static_cast<double>(w),
                            static_cast<double>(maxSide) / static_cast<double>(h));
  fw = std::clamp(static_cast<int>(std::lround(static_cast<double>(w) * f)), 1, maxSide);
  fh = std::clamp(static_cast<int>(std::lround(static_cast<double>(h) * f)), 1, maxSide);
}

std::string scaledWarning(std::int64_t w, std::int64_t h, int maxSide, int fw, int fh) {
  return "picture is " + sizeText(w, h) + " pixels, over the texture limit of " +
         std::to_string(maxSide) + "; scaled down to " + sizeText(fw, fh);
}

// Ink bytes of an Adobe CMYK JPEG (stored inverted, as libjpeg hands them over) to RGB.
void cmykRowToRgb(const std::uint8_t* in, std::uint8_t* out, int width) {
  for (int x = 0; x < width; ++x, in += 4, out += 3) {
    out[0] = static_cast<std::uint8_t>((in[0] * in[3] + 127) / 255);
    out[1] = static_cast<std::uint8_t>((in[1] * in[3] + 127) / 255);
    out[2] = static_cast<std::uint8_t>((in[2] * in[3] + 127) / 255);
  }
}

// A JPEG over the texture limit: decoded by libjpeg-turbo at the smallest of its n/8 scales
// that still covers the fitted size, then box-filtered to that size, so memory follows the
// texture limit and not the picture. The JPEG's bytes run from start to end in src.
bool decodeLargeJpeg(SDL_RWops* src, Sint64 start, Sint64 end, const JpegWalk& walk, int maxSide,
                     RgbPicture& out, std::string& error, std::string& warning) {
  int fw = 0, fh = 0;
  fitSize(walk.width, walk.height, maxSide, fw, fh);
  int scaledW = 0, scaledH = 0;
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; i < count; ++i) {
    const tjscalingfactor f = factors[i];
    if (f.num > f.denom) continue;
    const int w = TJSCALED(static_cast<int>(walk.width), f);
    const int h = TJSCALED(static_cast<int>(walk.height), f);
    const bool covers = w >= fw && h >= fh;
    if (covers && (scaledW == 0 || static_cast<std::int64_t>(w) * h <
                                       static_cast<std::int64_t>(scaledW) * scaledH)) {
      scaledW = w;
      scaledH = h;
    }
  }
  const std::uint64_t rowBytes =
      static_cast<std::uint64_t>(rgbRowStride(scaledW)) * static_cast<std::uint64_t>(scaledH);
  if (rowBytes > kMaxDecodedBytes) {
    error = "picture too large: its header claims " + sizeText(walk.width, walk.height) +
            " pixels, which would take " + decodedSizeText(rowBytes) +
            " to decode even at 1/8 scale, over the limit of " + decodedSizeText(kMaxDecodedBytes);
    return false;
  }
  std::vector<unsigned char> jpeg(static_cast<std::size_t>(end - start));
  SDL_RWseek(src, start, RW_SEEK_SET);
  if (SDL_RWread(src, jpeg.data(), 1, jpeg.size()) != jpeg.size()) {
    error = std::string("cannot read picture: ") + SDL_GetError();
    return false;
  }
  tjhandle tj = tjInitDecompress();
  if (!tj) {
    error = tjGetErrorStr2(nullptr);
    return false;
  }
  int w = 0, h = 0, subsampling = 0, colourspace = 0;
  const bool cmyk =
      tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &subsampling, &colourspace) == 0 &&
      (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK);
  const std::size_t stride = cmyk ? static_cast<std::size_t>(scaledW) * 4 : rgbRowStride(scaledW);
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(scaledH));
  const int result =
      tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), rows.data(), scaledW,
                    static_cast<int>(stride), scaledH, cmyk ? TJPF_CMYK : TJPF_RGB, 0);
  // A warning (data cut short, a damaged block) still leaves a picture to show; the marker
  // walk has already said whether it is cut short.
  const bool failed = result != 0 && tjGetErrorCode(tj) != TJERR_WARNING;
  if (failed) error = tjGetErrorStr2(tj);
  if (!failed && result != 0 && walk.complete) {
    if (!warning.empty()) warning += "; ";
    warning += std::string("the JPEG's data is cut short or damaged (") + tjGetErrorStr2(tj) +
               "); what is missing shows grey";
  }
  tjDestroy(tj);
  jpeg = {};
  if (failed) return false;
  if (cmyk) {
    std::vector<std::uint8_t> rgb(rgbRowStride(scaledW) * static_cast<std::size_t>(scaledH));
    for (int y = 0; y < scaledH; ++y)
      cmykRowToRgb(rows.data() + y * stride, rgb.data() + y * rgbRowStride(scaledW), scaledW);
    rows = std::move(rgb);
  }
  if (!warning.empty()) warning += "; ";
  warning += scaledWarning(walk.width, walk.height, maxSide, fw, fh);
  if (scaledW != fw || scaledH != fh)
    out.scaled = scaleRgbDown(rows.data(), scaledW, scaledH, rgbRowStride(scaledW), fw, fh);
  else
    out.scaled = std::move(rows);
  out.width = fw;
  out.height = fh;
  out.pixels = out.scaled.data();
  return true;
}

}  // namespace

bool pictureHeaderSize(const std::uint8_t* bytes, std::size_t size, std::int64_t& width,
                       std::int64_t& height) {
  if (looksLikeJpeg(bytes, size)) {
    SDL_RWops* src =
        SDL_RWFromConstMem(bytes, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
    const JpegWalk walk = walkJpeg(src, 0);
    SDL_RWclose(src);
    width = walk.width;
    height = walk.height;
    return walk.sized;
  }
  if (size >= 24 && looksLikePng(bytes, size) &&
      std::equal(bytes + 12, bytes + 16, reinterpret_cast<const std::uint8_t*>("IHDR"))) {
    width = be32(bytes + 16);
    height = be32(bytes + 20);
    return true;
  }
  return false;
}

bool decodePicture(SDL_RWops* src, int maxSide, RgbPicture& out, std::string& error,
                   std::string& warning) {
  out = RgbPicture{};
  if (!src) {
    error = SDL_GetError();
    return false;
  }
  // Only JPEG and PNG are taken: the other readers of SDL2_image believe whatever size a
  // header claims (a 49-byte XCF file asks for 5 GB), and a tour holds JPEGs anyway.
  std::uint8_t head[64];
  const Sint64 start = SDL_RWtell(src);
  const std::size_t got = SDL_RWread(src, head, 1, sizeof head);
  const bool jpeg = looksLikeJpeg(head, got);
  const bool png = looksLikePng(head, got);
  if (!jpeg && !png) {
    SDL_RWclose(src);
    error = got == 0 ? "the file is empty" : "not a JPEG or PNG picture";
    return false;
  }
  std::int64_t claimedW = 0, claimedH = 0;
  JpegWalk walk;
  bool sized;
  if (jpeg) {
    walk = walkJpeg(src, start);
    sized = walk.sized;
    claimedW = walk.width;
    claimedH = walk.height;
    if (!walk.complete)
      warning =
          "the JPEG is cut short (its data stops before the end marker); what is "
          "missing shows grey";
  } else {
    sized = pictureHeaderSize(head, got, claimedW, claimedH);
  }
  const bool overLimit = sized && maxSide > 0 && (claimedW > maxSide || claimedH > maxSide);
  if (jpeg && overLimit) {
    const Sint64 end = walk.complete ? walk.end : SDL_RWsize(src);
    const bool ok = decodeLargeJpeg(src, start, end, walk, maxSide, out, error, warning);
    SDL_RWclose(src);
    return ok;
  }
  // Decoding takes up to 4 bytes a pixel; refuse a header whose claim would take more
  // memory than any picture worth showing, before decoding it. A PNG side can be up to
  // 2^32 - 1, so each side is tested alone first and the product cannot overflow.
  if (sized) {
    const std::int64_t kMaxSideForCost = std::int64_t{1} << 30;
    const bool huge = claimedW > kMaxSideForCost || claimedH > kMaxSideForCost;
    const std::uint64_t cost =
        huge ? ~std::uint64_t{0} : static_cast<std::uint64_t>(claimedW * claimedH) * 4;
    if (cost > kMaxDecodedBytes) {
      SDL_RWclose(src);
      error = "picture too large: its header claims " + sizeText(claimedW, claimedH) +
              " pixels, which would take " + (huge ? "terabytes" : decodedSizeText(cost)) +
              " to decode, over the limit of " + decodedSizeText(kMaxDecodedBytes);
      return false;
    }
  }
  SDL_RWseek(src, start, RW_SEEK_SET);
  SDL_Surface* surface = IMG_LoadTyped_RW(src, 1, jpeg ? "JPG" : "PNG");
  if (!surface) {
    error = IMG_GetError();
    if (error.empty()) error = "cannot decode picture";
    if (jpeg && !walk.complete) error = "the JPEG is cut short (" + error + ")";
    warning.clear();
    return false;
  }
  if (jpeg && walk.components == 4 && surface->format->BytesPerPixel == 4) {
    // SDL2_image hands a CMYK JPEG over as its raw ink bytes, C, M, Y, K in memory order and
    // stored inverted, as Adobe's programs write them.
    SDL_Surface* rgb =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 24, SDL_PIXELFORMAT_RGB24);
    if (!rgb) {
      SDL_FreeSurface(surface);
      error = std::string("cannot convert CMYK picture: ") + SDL_GetError();
      return false;
    }
    for (int y = 0; y < surface->h; ++y)
      cmykRowToRgb(static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch,
                   static_cast<std::uint8_t*>(rgb->pixels) + y * rgb->pitch, surface->w);
    SDL_FreeSurface(surface);
    surface = rgb;
  }
  if (surface->w <= 0 || surface->h <= 0) {
    SDL_FreeSurface(surface);
    error = "picture has no pixels";
    return false;
  }
  if (surface->format->format != SDL_PIXELFORMAT_RGB24 ||
      static_cast<std::size_t>(surface->pitch) != rgbRowStride(surface->w)) {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(surface);
    if (!rgb) {
      error = std::string("cannot convert picture to RGB: ") + SDL_GetError();
      return false;
    }
    surface = rgb;
  }
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  out.surface = surface;
  out.width = surface->w;
  out.height = surface->h;
  out.pixels = static_cast<const std::uint8_t*>(surface->pixels);
  if (maxSide > 0 && (out.width > maxSide || out.height > maxSide)) {
    int w = 0, h = 0;
    fitSize(out.width, out.height, maxSide, w, h);
    if (!warning.empty()) warning += "; ";
    warning += scaledWarning(out.width, out.height, maxSide, w, h);
    out.scaled = scaleRgbDown(out.pixels, out.width, out.height,
                              static_cast<std::size_t>(surface->pitch), w, h);
    releasePicture(out);
    out.width = w;
    out.height = h;
    out.pixels = out.scaled.data();
  }
  return true;
}

void releasePicture(RgbPicture& picture) {
  if (picture.surface) {
    if (SDL_MUSTLOCK(picture.surface)) SDL_UnlockSurface(picture.surface);
    SDL_FreeSurface(picture.surface);
    picture.surface = nullptr;
  }
  if (picture.scaled.empty()) picture.pixels = nullptr;
}

RgbPicture placeholderPicture() {
  // Magenta and black squares: the look every artist knows as "this picture is missing".
  constexpr int kSide = 64;  // pixels
  constexpr int kCell = 8;   // pixels
  RgbPicture p;
  p.width = p.height = kSide;
  p.scaled.resize(rgbRowStride(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const bool magenta = ((x / kCell) + (y / kCell)) % 2 == 0;
      std::uint8_t* px = &p.scaled[y * rgbRowStride(kSide) + x * 3];
      px[0] = magenta ? 255 : 0;
      px[1] = 0;
      px[2] = magenta ? 255 : 0;
    }
  p.pixels = p.scaled.data();
  return p;
}
