// Pictures into RGB rows. A JPEG is read by libjpeg-turbo: its header, the guard's decision on
// it, and its rows, at full size or at the smallest of libjpeg's eighths that covers the
// texture limit, with libjpeg's memory capped. A PNG's header is read by libpng and its rows
// by SDL2_image, which decodes with libpng too. Any layout becomes 8-bit RGB rows with GL's
// default alignment, scaled down where the driver cannot hold them. No GL here: the tools
// link this alone.
#include "tour/picture.h"

#include <SDL.h>
#include <SDL_image.h>

// clang-format off
#include <cstdio>   // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "tour/platform.h"

namespace {

const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool looksLikeJpeg(const std::uint8_t* b, std::size_t n) {
  return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}
bool looksLikePng(const std::uint8_t* b, std::size_t n) {
  return n >= 8 && std::equal(kPngSignature, kPngSignature + 8, b);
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

bool overLimit(std::int64_t w, std::int64_t h, int maxSide) {
  return maxSide > 0 && (w > maxSide || h > maxSide);
}

std::string scaledWarning(std::int64_t w, std::int64_t h, int maxSide, int fw, int fh) {
  return "picture is " + sizeText(w, h) + " pixels, over the texture limit of " +
         std::to_string(maxSide) + "; scaled down to " + sizeText(fw, fh);
}

// The platform's own decoder (platformDecodePicture) for a named picture whose header has
// passed the guard: out at the size it is shown, fitted to maxSide where it is over, with the
// scaling warning. False leaves the picture to the decoders here.
bool decodeOnPlatform(const std::string& name, const PictureHeader& header, int maxSide,
                      RgbPicture& out, std::string& scaling) {
  if (name.empty()) return false;
  // The guard has bounded both sides, so they fit an int.
  int fw = static_cast<int>(header.width), fh = static_cast<int>(header.height);
  const bool over = overLimit(header.width, header.height, maxSide);
  if (over) fitSize(header.width, header.height, maxSide, fw, fh);
  if (!platformDecodePicture(name, header, fw, fh, out)) return false;
  if (over) scaling = scaledWarning(header.width, header.height, maxSide, fw, fh);
  return true;
}

void appendWarning(std::string& warning, const std::string& more) {
  if (!warning.empty()) warning += "; ";
  warning += more;
}

// Ink bytes of an Adobe CMYK JPEG (stored inverted, as libjpeg hands them over) to RGB.
void cmykRowToRgb(const std::uint8_t* in, std::uint8_t* out, int width) {
  for (int x = 0; x < width; ++x, in += 4, out += 3) {
    out[0] = static_cast<std::uint8_t>((in[0] * in[3] + 127) / 255);
    out[1] = static_cast<std::uint8_t>((in[1] * in[3] + 127) / 255);
    out[2] = static_cast<std::uint8_t>((in[2] * in[3] + 127) / 255);
  }
}

// ---- JPEG, through libjpeg ----

// libjpeg reports through these: an error jumps back to the setjmp of the step that is
// running, with its code and message kept; a warning of damaged data is counted and the first
// one's message kept. Nothing is printed.
struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  int code;
  char message[JMSG_LENGTH_MAX];
  char firstWarning[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  e->code = cinfo->err->msg_code;
  cinfo->err->format_message(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

void jpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  const int code = cinfo->err->msg_code;
  // The data's end is told by the source, which knows it first: the picture is cut short.
  // Odd metadata (an unknown JFIF revision or Adobe transform, a bad ICC profile) leaves the
  // pixels whole: no damage.
  if (code == JWRN_JPEG_EOF || code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM ||
      code == JWRN_BOGUS_ICC)
    return;
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  if (cinfo->err->num_warnings++ == 0) cinfo->err->format_message(cinfo, e->firstWarning);
}

// The JPEG's bytes from an SDL_RWops, read in blocks as libjpeg asks for them. Data that ends
// before libjpeg has seen the end-of-image marker is given one, as libjpeg's own file reader
// does, and the picture is cut short. Nothing past the end marker is asked for, so data after
// it (a phone's motion-photo video) is never read beyond the block that holds the marker.
struct JpegSource {
  jpeg_source_mgr mgr;
  SDL_RWops* src;
  bool cutShort;
  JOCTET block[1 << 16];
};

void jpegInitSource(j_decompress_ptr) {}
void jpegTermSource(j_decompress_ptr) {}

boolean jpegFillInput(j_decompress_ptr cinfo) {
  auto* s = reinterpret_cast<JpegSource*>(cinfo->src);
  std::size_t n = SDL_RWread(s->src, s->block, 1, sizeof s->block);
  if (n == 0) {
    s->cutShort = true;
    s->block[0] = 0xFF;
    s->block[1] = JPEG_EOI;
    n = 2;
  }
  s->mgr.next_input_byte = s->block;
  s->mgr.bytes_in_buffer = n;
  return TRUE;
}

void jpegSkipInput(j_decompress_ptr cinfo, long count) {
  auto* s = reinterpret_cast<JpegSource*>(cinfo->src);
  if (count <= 0) return;
  std::size_t rest = static_cast<std::size_t>(count);
  if (rest <= s->mgr.bytes_in_buffer) {
    s->mgr.next_input_byte += rest;
    s->mgr.bytes_in_buffer -= rest;
    return;
  }
  rest -= s->mgr.bytes_in_buffer;
  s->mgr.bytes_in_buffer = 0;
  // Past the end of a file the next read finds nothing: the picture is cut short there.
  if (SDL_RWseek(s->src, static_cast<Sint64>(rest), RW_SEEK_CUR) >= 0) return;
  while (rest > 0) {
    const std::size_t got = SDL_RWread(s->src, s->block, 1, std::min(rest, sizeof s->block));
    if (got == 0) return;
    rest -= got;
  }
}

// One JPEG being read; libjpeg's state is released with it.
struct JpegDecoder {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  JpegSource source;
  bool created;
  ~JpegDecoder() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// What libjpeg keeps while decoding a JPEG in several scans (progressive, or components in
// scans of their own): every block's coefficients, over the whole picture, at full size.
std::uint64_t keptCoefficientBytes(const jpeg_decompress_struct& c) {
  if (!c.progressive_mode && c.comps_in_scan >= c.num_components) return 0;
  int maxH = 1, maxV = 1;
  for (int i = 0; i < c.num_components; ++i) {
    maxH = std::max(maxH, c.comp_info[i].h_samp_factor);
    maxV = std::max(maxV, c.comp_info[i].v_samp_factor);
  }
  auto ceilDiv = [](std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; };
  std::uint64_t total = 0;
  for (int i = 0; i < c.num_components; ++i) {
    const std::uint64_t h = static_cast<std::uint64_t>(c.comp_info[i].h_samp_factor);
    const std::uint64_t v = static_cast<std::uint64_t>(c.comp_info[i].v_samp_factor);
    const std::uint64_t across = ceilDiv(c.image_width * h, maxH * DCTSIZE);
    const std::uint64_t down = ceilDiv(c.image_height * v, maxV * DCTSIZE);
    total += ceilDiv(across, h) * h * ceilDiv(down, v) * v * DCTSIZE2 * sizeof(JCOEF);
  }
  return total;
}

// Reads the header with jpeg_read_header. False with the reason in error.
bool jpegReadHeader(JpegDecoder& d, SDL_RWops* src, PictureHeader& header, std::string& error) {
  d.cinfo.err = jpeg_std_error(&d.errors.mgr);
  d.errors.mgr.error_exit = jpegErrorExit;
  d.errors.mgr.emit_message = jpegEmitMessage;
  if (setjmp(d.errors.jump)) {
    error = d.source.cutShort
                ? std::string("the JPEG is cut short before its picture begins (") +
                      d.errors.message + ")"
                : std::string("the JPEG's header cannot be read: ") + d.errors.message;
    return false;
  }
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  d.cinfo.mem->max_memory_to_use = static_cast<long>(kMaxDecodedBytes);
  d.source.mgr.init_source = jpegInitSource;
  d.source.mgr.fill_input_buffer = jpegFillInput;
  d.source.mgr.skip_input_data = jpegSkipInput;
  d.source.mgr.resync_to_restart = jpeg_resync_to_restart;
  d.source.mgr.term_source = jpegTermSource;
  d.source.src = src;
  d.cinfo.src = &d.source.mgr;
  jpeg_read_header(&d.cinfo, TRUE);
  header.kind = PictureKind::Jpeg;
  header.width = d.cinfo.image_width;
  header.height = d.cinfo.image_height;
  header.cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
  header.keptCoefficients = keptCoefficientBytes(d.cinfo);
  return true;
}

// The eighths of full size a JPEG is decoded at under the texture limit: 8 when it fits,
// else the smallest that still covers the fitted size (fw by fh).
int jpegEighths(const PictureHeader& h, int maxSide, int& fw, int& fh) {
  fw = static_cast<int>(h.width);
  fh = static_cast<int>(h.height);
  if (!overLimit(h.width, h.height, maxSide)) return 8;
  fitSize(h.width, h.height, maxSide, fw, fh);
  for (int n = 1; n < 8; ++n)
    if ((h.width * n + 7) / 8 >= fw && (h.height * n + 7) / 8 >= fh) return n;
  return 8;
}

// Decodes the rows of the JPEG whose header d has read, at eighths/8 of full size, into rows
// (RGB, rgbRowStride apart). False with the reason in error; a failed allocation inside
// libjpeg is "too large to decode", as one of ours throws std::bad_alloc.
bool jpegDecodeRows(JpegDecoder& d, bool cmyk, int eighths, std::vector<std::uint8_t>& rows,
                    std::vector<std::uint8_t>& ink, int& width, int& height, std::string& error) {
  jpeg_decompress_struct& c = d.cinfo;
  if (setjmp(d.errors.jump)) {
    if (d.errors.code == JERR_OUT_OF_MEMORY || d.errors.code == JERR_NO_BACKING_STORE)
      error = "picture too large to decode: it needs more memory than the limit of " +
              decodedSizeText(kMaxDecodedBytes) + " (" + d.errors.message + ")";
    else if (d.source.cutShort)
      error = std::string("the JPEG is cut short (") + d.errors.message + ")";
    else
      error = d.errors.message;
    return false;
  }
  c.scale_num = static_cast<unsigned>(eighths);
  c.scale_denom = 8;
  c.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_calc_output_dimensions(&c);
  width = static_cast<int>(c.output_width);
  height = static_cast<int>(c.output_height);
  const std::size_t stride = rgbRowStride(width);
  rows.resize(stride * static_cast<std::size_t>(height));
  if (cmyk) ink.resize(static_cast<std::size_t>(width) * 4);
  jpeg_start_decompress(&c);
  while (c.output_scanline < c.output_height) {
    std::uint8_t* row = rows.data() + static_cast<std::size_t>(c.output_scanline) * stride;
    JSAMPROW target = cmyk ? ink.data() : row;
    if (jpeg_read_scanlines(&c, &target, 1) != 1) break;
    if (cmyk) cmykRowToRgb(ink.data(), row, width);
  }
  jpeg_finish_decompress(&c);
  return true;
}

bool decodeJpeg(SDL_RWops* src, int maxSide, RgbPicture& out, std::string& error,
                std::string& damage, std::string& scaling, const std::string& name) {
  auto d = std::make_unique<JpegDecoder>();
  PictureHeader header;
  if (!jpegReadHeader(*d, src, header, error)) return false;
  error = pictureRefusal(header, maxSide);
  if (!error.empty()) return false;
  int fw = 0, fh = 0;
  const int eighths = jpegEighths(header, maxSide, fw, fh);
  if (decodeOnPlatform(name, header, maxSide, out, scaling)) return true;
  std::vector<std::uint8_t> rows, ink;
  int w = 0, h = 0;
  if (!jpegDecodeRows(*d, header.cmyk, eighths, rows, ink, w, h, error)) return false;
  if (d->source.cutShort)
    damage =
        "the JPEG is cut short (its data stops before the end marker); what is missing shows "
        "grey";
  else if (d->cinfo.err->num_warnings > 0)
    damage = std::string("the JPEG's data is cut short or damaged (") + d->errors.firstWarning +
             "); what is missing shows grey";
  if (overLimit(header.width, header.height, maxSide)) {
    scaling = scaledWarning(header.width, header.height, maxSide, fw, fh);
    if (w != fw || h != fh) rows = scaleRgbDown(rows.data(), w, h, rgbRowStride(w), fw, fh);
    w = fw;
    h = fh;
  }
  out.scaled = std::move(rows);
  out.width = w;
  out.height = h;
  out.pixels = out.scaled.data();
  return true;
}

// ---- PNG: the header through libpng, the rows through SDL2_image ----

struct PngErrors {
  char message[200];
};

[[noreturn]] void pngError(png_structp png, png_const_charp message) {
  auto* e = static_cast<PngErrors*>(png_get_error_ptr(png));
  std::snprintf(e->message, sizeof e->message, "%s", message);
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngReadFromRw(png_structp png, png_bytep data, png_size_t length) {
  auto* src = static_cast<SDL_RWops*>(png_get_io_ptr(png));
  if (SDL_RWread(src, data, 1, length) != length) png_error(png, "the file is cut short");
}

bool pngReadHeader(SDL_RWops* src, PictureHeader& header, std::string& error) {
  PngErrors errors{};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "the PNG's header cannot be read: out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = std::string("the PNG's header cannot be read: ") + errors.message;
    return false;
  }
  png_set_read_fn(png, src, pngReadFromRw);
  png_read_info(png, info);
  header.kind = PictureKind::Png;
  header.width = png_get_image_width(png, info);
  header.height = png_get_image_height(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// A PNG through SDL2_image, its header read and judged first; src is left open.
bool decodePng(SDL_RWops* src, Sint64 start, int maxSide, RgbPicture& out, std::string& error,
               std::string& scaling, const std::string& name) {
  PictureHeader header;
  if (!pngReadHeader(src, header, error)) return false;
  error = pictureRefusal(header, maxSide);
  if (!error.empty()) return false;
  if (decodeOnPlatform(name, header, maxSide, out, scaling)) return true;
  SDL_RWseek(src, start, RW_SEEK_SET);
  SDL_Surface* surface = IMG_LoadTyped_RW(src, 0, "PNG");
  if (!surface) {
    error = IMG_GetError();
    if (error.empty()) error = "cannot decode picture";
    return false;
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
  if (overLimit(out.width, out.height, maxSide)) {
    int w = 0, h = 0;
    fitSize(out.width, out.height, maxSide, w, h);
    scaling = scaledWarning(out.width, out.height, maxSide, w, h);
    out.scaled = scaleRgbDown(out.pixels, out.width, out.height,
                              static_cast<std::size_t>(surface->pitch), w, h);
    releasePicture(out);
    out.width = w;
    out.height = h;
    out.pixels = out.scaled.data();
  }
  return true;
}

// The picture's kind from its first bytes; src is left where it was.
bool sniffKind(SDL_RWops* src, PictureKind& kind, std::string& error) {
  std::uint8_t head[8];
  const Sint64 start = SDL_RWtell(src);
  const std::size_t got = SDL_RWread(src, head, 1, sizeof head);
  SDL_RWseek(src, start, RW_SEEK_SET);
  // Only JPEG and PNG are taken: the other readers of SDL2_image believe whatever size a
  // header claims (a 49-byte XCF file asks for 5 GB), and a tour holds JPEGs anyway.
  if (looksLikeJpeg(head, got)) {
    kind = PictureKind::Jpeg;
    return true;
  }
  if (looksLikePng(head, got)) {
    kind = PictureKind::Png;
    return true;
  }
  error = got == 0 ? "the file is empty" : "not a JPEG or PNG picture";
  return false;
}

const char kOutOfMemory[] = "picture too large to decode: out of memory";

}  // namespace

bool readPictureHeader(SDL_RWops* src, PictureHeader& header, std::string& error) {
  if (!src) {
    error = SDL_GetError();
    return false;
  }
  PictureKind kind;
  if (!sniffKind(src, kind, error)) return false;
  if (kind == PictureKind::Png) return pngReadHeader(src, header, error);
  try {
    auto d = std::make_unique<JpegDecoder>();
    return jpegReadHeader(*d, src, header, error);
  } catch (const std::bad_alloc&) {
    error = kOutOfMemory;
    return false;
  }
}

bool pictureHeaderSize(const std::uint8_t* bytes, std::size_t size, std::int64_t& width,
                       std::int64_t& height) {
  if (size == 0) return false;
  SDL_RWops* src =
      SDL_RWFromConstMem(bytes, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
  PictureHeader header;
  std::string error;
  const bool ok = readPictureHeader(src, header, error);
  if (src) SDL_RWclose(src);
  if (ok) {
    width = header.width;
    height = header.height;
  }
  return ok;
}

std::string pictureRefusal(const PictureHeader& header, int maxSide) {
  const std::string claims =
      "picture too large: its header claims " + sizeText(header.width, header.height) + " pixels";
  const std::string limit = ", over the limit of " + decodedSizeText(kMaxDecodedBytes);
  if (header.kind == PictureKind::Jpeg) {
    // Sides of a JPEG are 16-bit, so none of this overflows.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height);
    if (pixels > kMaxJpegPixels)
      return claims + " (" + std::to_string(pixels / 1000000) + " megapixels), over the limit of " +
             std::to_string(kMaxJpegPixels / 1000000) +
             " megapixels that decoding walks through even at a reduced scale";
    int fw = 0, fh = 0;
    const int eighths = jpegEighths(header, maxSide, fw, fh);
    const std::int64_t w = (header.width * eighths + 7) / 8;
    const std::int64_t h = (header.height * eighths + 7) / 8;
    const std::uint64_t cost =
        rgbRowStride(static_cast<int>(w)) * static_cast<std::uint64_t>(h) + header.keptCoefficients;
    if (cost > kMaxDecodedBytes)
      return claims + ", which would take " + decodedSizeText(cost) + " to decode" +
             (eighths < 8 ? " even at " + std::to_string(eighths) + "/8 scale" : "") + limit;
    return "";
  }
  // SDL2_image decodes a PNG into up to 4 bytes a pixel. A PNG side can be up to 2^31 - 1, so
  // each side is tested alone first and the product cannot overflow.
  const std::int64_t kMaxSideForCost = std::int64_t{1} << 30;
  const bool huge = header.width > kMaxSideForCost || header.height > kMaxSideForCost;
  const std::uint64_t cost =
      huge ? ~std::uint64_t{0} : static_cast<std::uint64_t>(header.width * header.height) * 4;
  if (cost > kMaxDecodedBytes)
    return claims + ", which would take " + (huge ? "terabytes" : decodedSizeText(cost)) +
           " to decode" + limit;
  return "";
}

bool decodePictureSplitWarnings(SDL_RWops* src, int maxSide, RgbPicture& out, std::string& error,
                                std::string& damage, std::string& scaling,
                                const std::string& name) {
  out = RgbPicture{};
  damage.clear();
  scaling.clear();
  if (!src) {
    error = SDL_GetError();
    return false;
  }
  const Sint64 start = SDL_RWtell(src);
  PictureKind kind;
  bool ok = sniffKind(src, kind, error);
  try {
    if (ok && kind == PictureKind::Jpeg)
      ok = decodeJpeg(src, maxSide, out, error, damage, scaling, name);
    else if (ok)
      ok = decodePng(src, start, maxSide, out, error, scaling, name);
  } catch (const std::bad_alloc&) {
    ok = false;
    error = kOutOfMemory;
  }
  SDL_RWclose(src);
  if (!ok) {
    releasePicture(out);
    out = RgbPicture{};
    damage.clear();
    scaling.clear();
  }
  return ok;
}

bool decodePicture(SDL_RWops* src, int maxSide, RgbPicture& out, std::string& error,
                   std::string& warning, const std::string& name) {
  std::string damage, scaling;
  const bool ok = decodePictureSplitWarnings(src, maxSide, out, error, damage, scaling, name);
  warning = damage;
  if (!scaling.empty()) appendWarning(warning, scaling);
  return ok;
}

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
