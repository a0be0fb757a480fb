// libvips does all the picture work; this file only decides the geometry.
#include "tourkit/building/photo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <vips/vips8>

using vips::VImage;

namespace tourkit {

namespace {

constexpr double kSphereAspect = 2.0;
constexpr double kSphereTolerance = 0.01;  // a fraction of the aspect
constexpr double kPanoramaAspect = 40.0 / 3.0;
constexpr int kThumbnailQuality = 80;  // JPEG quality: a list's small pictures, seen briefly

// The alpha of a fully opaque pixel of the image as decoded.
double fullAlpha(const VImage& image) {
  return image.format() == VIPS_FORMAT_USHORT ? 65535.0 : 255.0;
}

// sRGB, 8 bits, three bands, no alpha, whatever the photo was; transparent pixels composited
// over background (0xRRGGBB).
VImage toSrgb(VImage image, std::uint32_t background) {
  if (image.interpretation() == VIPS_INTERPRETATION_CMYK ||
      image.get_typeof(VIPS_META_ICC_NAME) != 0) {
    // The photo's own profile where it has one; for CMYK without one, libvips' own CMYK.
    image = image.icc_transform(
        "srgb", VImage::option()
                    ->set("embedded", true)
                    ->set("input_profile",
                          image.interpretation() == VIPS_INTERPRETATION_CMYK ? "cmyk" : "srgb")
                    ->set("intent", VIPS_INTENT_PERCEPTUAL));
  }
  if (image.has_alpha()) {
    // In 8-bit sRGB first (libvips scales the alpha with the colour), so that the background
    // is a colour in the same units whether the photo was grey, 16-bit or sRGB.
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.format() != VIPS_FORMAT_UCHAR)
      image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    const std::vector<double> colour = {static_cast<double>((background >> 16) & 0xff),
                                        static_cast<double>((background >> 8) & 0xff),
                                        static_cast<double>(background & 0xff)};
    image = image.flatten(VImage::option()->set("background", colour)->set("max_alpha", 255.0));
  }
  if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.bands() != 3)
    image = image.colourspace(VIPS_INTERPRETATION_sRGB);
  if (image.bands() > 3) image = image.extract_band(0, VImage::option()->set("n", 3));
  if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
  return image;
}

// The photo's file as a source: its name is only a name (libvips would read "pano[1]" as
// the file "pano" with options).
vips::VSource sourceOf(const std::string& path) {
  return vips::VSource::new_from_file(path.c_str());
}

// What the loaders are told: a photo that does not decode in full (cut short, corrupt data)
// is an error, never a picture part grey.
const char kLoadOptions[] = "fail_on=error";

// The photo at most width wide (never wider than it is), oriented as EXIF says.
VImage loadShrunk(const std::string& path, int width) {
  return VImage::thumbnail_source(sourceOf(path), width,
                                  VImage::option()
                                      ->set("height", VIPS_MAX_COORD)
                                      ->set("size", VIPS_SIZE_DOWN)
                                      ->set("no_rotate", false)
                                      ->set("option_string", kLoadOptions));
}

// libvips' message, first line only: the rest repeats it from further down.
std::string firstLine(std::string message) {
  message = message.substr(0, message.find('\n'));
  while (!message.empty() && message.back() == ' ') message.pop_back();
  return message.empty() ? "the picture library gave no reason" : message;
}

// Runs work, which calls libvips: false, with libvips' reason in error, when libvips fails.
template <typename Work>
bool withVips(std::string& error, Work work) {
  try {
    work();
    return true;
  } catch (const vips::VError& e) {
    error = firstLine(e.what());
    vips_error_clear();
    return false;
  }
}

// libvips' warnings, kept off the terminal: counted, the first one kept for a message.
std::mutex gWarningLock;
std::size_t gWarnings = 0;
std::string gFirstWarning;

void keepWarning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  std::lock_guard<std::mutex> hold(gWarningLock);
  if (gWarnings++ == 0 && message) gFirstWarning = message;
}

void saveTo(VImage image, const std::string& out) {
  image.jpegsave(
      out.c_str(),
      VImage::option()->set("Q", kJpegQuality)->set("strip", true)->set("optimize_coding", true));
}

}  // namespace

bool startPictures(const char* program, std::string& error) {
  if (VIPS_INIT(program) != 0) {
    error = vips_error_buffer();
    vips_error_clear();
    return false;
  }
  g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                    keepWarning, nullptr);
  return true;
}

std::size_t pictureWarnings(std::string& first) {
  std::lock_guard<std::mutex> hold(gWarningLock);
  first = gFirstWarning;
  return gWarnings;
}

void stopPictures() { vips_shutdown(); }

bool probePhoto(const std::string& path, PhotoShape& shape, std::string& error) {
  return withVips(error, [&] {
    VImage image = VImage::new_from_source(sourceOf(path), "",
                                           VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    shape = {image.width(), image.height()};
    if (image.get_typeof(VIPS_META_ORIENTATION) != 0) {
      const int orientation = image.get_int(VIPS_META_ORIENTATION);
      if (orientation >= 5 && orientation <= 8) std::swap(shape.width, shape.height);
    }
  });
}

PhotoKind photoKind(PhotoShape shape) {
  if (shape.width < kLeastPhotoWidth || shape.height < 1) return PhotoKind::TooSmall;
  const double aspect = static_cast<double>(shape.width) / shape.height;
  if (aspect < kSphereAspect * (1 - kSphereTolerance)) return PhotoKind::TooNarrow;
  if (aspect <= kSphereAspect * (1 + kSphereTolerance)) return PhotoKind::Sphere;
  return PhotoKind::Cylinder;
}

PhotoShape panoramaShape(PhotoShape photo) {
  const int width = std::min(photo.width, kMostPanoramaWidth);
  return {width, std::max(1, static_cast<int>(std::lround(width / kPanoramaAspect)))};
}

double centreColumnAt(double headingDegrees) {
  double s = 0.5 - headingDegrees / 360.0;
  s -= std::floor(s);
  return s;
}

TurnCanvas canvasFor(PhotoShape photo, double turn) {
  TurnCanvas c;
  c.photoWidth = c.width = photo.width;
  c.photoHeight = c.height = photo.height;
  if (turn > 0 && turn < 360) {
    c.width = photo.width * 360.0 / turn;
    c.left = (c.width - photo.width) / 2;
  }
  return c;
}

namespace {

// Opens the photo's metadata with exiv2 and hands it to read; false when exiv2 cannot read it
// (which is no error: the photo then says nothing). exiv2's own warnings about a damaged block
// name no file, so they are muted; what is wrong with the pixels is libvips' to say. exiv2's
// XMP parser is not safe on two threads at once (edit's requests and its build), so one
// photo's metadata is read at a time.
template <class Read>
bool withMetadata(const std::string& path, Read read) {
  static std::mutex oneAtATime;
  std::lock_guard<std::mutex> hold(oneAtATime);
  try {
    static const bool registered = [] {
      Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
      Exiv2::XmpParser::initialize();
      Exiv2::XmpProperties::registerNs("http://ns.google.com/photos/1.0/panorama/", "GPano");
      return true;
    }();
    (void)registered;
    const auto image = Exiv2::ImageFactory::open(path);  // exiv2 0.27 hands out an auto_ptr
    if (!image.get()) return false;
    image->readMetadata();
    read(*image);
    return true;
  } catch (const Exiv2::AnyError&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

// A number of the metadata, when it is there and finite.
template <class Data, class Key>
bool metadataNumber(const Data& data, const Key& key, double& value) {
  const auto it = data.findKey(key);
  if (it == data.end() || it->count() == 0) return false;
  value = static_cast<double>(it->toFloat());
  return std::isfinite(value);
}

std::string shortNumber(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3g", v);
  return buffer;
}

}  // namespace

PhotoSphere readPhotoSphere(const std::string& path) {
  PhotoSphere out;
  const bool read = withMetadata(path, [&](Exiv2::Image& image) {
    const Exiv2::XmpData& xmp = image.xmpData();
    auto number = [&](const char* name, double& value) {
      return metadataNumber(xmp, Exiv2::XmpKey(std::string("Xmp.GPano.") + name), value);
    };
    if (const auto it = xmp.findKey(Exiv2::XmpKey("Xmp.GPano.ProjectionType")); it != xmp.end())
      out.projection = it->toString();
    out.placed = number("FullPanoWidthPixels", out.fullWidth) &&
                 number("FullPanoHeightPixels", out.fullHeight) &&
                 number("CroppedAreaImageWidthPixels", out.cropWidth) &&
                 number("CroppedAreaImageHeightPixels", out.cropHeight);
    number("CroppedAreaLeftPixels", out.cropLeft);
    number("CroppedAreaTopPixels", out.cropTop);
    // Sizes that do not add up place nothing: the photo is taken by its own shape.
    out.placed = out.placed && out.cropWidth >= 1 && out.cropHeight >= 1 &&
                 out.fullWidth >= out.cropWidth && out.fullHeight >= out.cropHeight &&
                 out.fullWidth <= 1e6 && out.fullHeight <= 1e6 && out.cropLeft >= 0 &&
                 out.cropTop >= 0 && out.cropLeft + out.cropWidth <= out.fullWidth + 1 &&
                 out.cropTop + out.cropHeight <= out.fullHeight + 1;
    out.headed = number("PoseHeadingDegrees", out.poseHeading);
  });
  return read ? out : PhotoSphere{};
}

PhotoLens readPhotoLens(const std::string& path) {
  PhotoLens out;
  withMetadata(path, [&](Exiv2::Image& image) {
    const Exiv2::ExifData& exif = image.exifData();
    auto number = [&](const char* key, double& value) {
      return metadataNumber(exif, Exiv2::ExifKey(key), value) && value > 0;
    };
    double orientation = 1;
    metadataNumber(exif, Exiv2::ExifKey("Exif.Image.Orientation"), orientation);
    const bool turned = orientation >= 5 && orientation <= 8;  // a quarter turn: sides swap
    double width = image.pixelWidth(), height = image.pixelHeight();
    number("Exif.Photo.PixelXDimension", width);
    number("Exif.Photo.PixelYDimension", height);
    if (!(width > 0 && height > 0)) return;
    const bool landscape = (turned ? height : width) >= (turned ? width : height);
    double focal = 0, across = 0;  // across: the frame's side across the photo as seen, mm
    if (number("Exif.Photo.FocalLengthIn35mmFilm", focal)) {
      across = landscape ? 36 : 24;
      out.from = "a " + shortNumber(focal) + " mm focal length (35 mm equivalent)";
    } else if (double x = 0, y = 0, unit = 2; number("Exif.Photo.FocalLength", focal) &&
                                              number("Exif.Photo.FocalPlaneXResolution", x)) {
      if (!number("Exif.Photo.FocalPlaneYResolution", y)) y = x;
      number("Exif.Photo.FocalPlaneResolutionUnit", unit);
      // Pixels per inch (2), per centimetre (3), per millimetre (4) or per micrometre (5).
      const double mm = unit == 3 ? 10 : unit == 4 ? 1 : unit == 5 ? 0.001 : 25.4;
      across = turned ? height / y * mm : width / x * mm;
      out.from = "a " + shortNumber(focal) + " mm focal length on a sensor " + shortNumber(across) +
                 " mm across";
    }
    if (!(focal > 0 && across > 0)) return;
    out.turn = 2 * std::atan(across / 2 / focal) * 180 / M_PI;
    // Wider than a fisheye or narrower than a telescope: the tags are wrong.
    out.known = std::isfinite(out.turn) && out.turn >= 1 && out.turn <= 180;
  });
  if (!out.known) out = PhotoLens{};
  return out;
}

TurnCanvas canvasFor(PhotoShape photo, const PhotoSphere& sphere) {
  if (!sphere.placed) return canvasFor(photo, 360);
  const double k = photo.width / sphere.cropWidth;  // the photo may have been resized since
  TurnCanvas c;
  c.photoWidth = photo.width;
  c.photoHeight = photo.height;
  c.width = sphere.fullWidth * k;
  c.height = sphere.fullHeight * k;
  c.left = sphere.cropLeft * k;
  c.top = sphere.cropTop * k;
  return c;
}

double sphereTurn(const PhotoSphere& sphere) { return 360 * sphere.cropWidth / sphere.fullWidth; }

double sphereCentreTurn(const PhotoSphere& sphere) {
  return (0.5 - (sphere.cropLeft + sphere.cropWidth / 2) / sphere.fullWidth) * 360;
}

TurnCanvas canvasFor(PhotoShape photo, const PhotoSphere& sphere, double turn) {
  TurnCanvas c = canvasFor(photo, turn);
  if (!sphere.placed) return c;
  const TurnCanvas placed = canvasFor(photo, sphere);
  c.height = placed.height;
  c.top = placed.top;
  return c;
}

bool transparentShare(const std::string& photo, double& share, std::string& error) {
  share = 0;
  return withVips(error, [&] {
    VImage image = VImage::new_from_source(sourceOf(photo), "",
                                           VImage::option()
                                               ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                               ->set("fail_on", VIPS_FAIL_ON_ERROR));
    if (!image.has_alpha()) return;
    const VImage alpha = image.extract_band(image.bands() - 1);
    share = (alpha < fullAlpha(image)).avg() / 255.0;  // the relation is 255 where it holds
  });
}

bool makePanorama(const std::string& photo, const TurnCanvas& canvas, double heading,
                  double horizon, std::uint32_t background, const std::string& out,
                  std::string& error, int mostWidth) {
  return withVips(error, [&] {
    // The canvas at most mostWidth wide; the photo loaded at the same scale.
    const double scale = std::min(1.0, mostWidth / canvas.width);
    const bool whole = canvas.width == canvas.photoWidth && canvas.height == canvas.photoHeight;
    VImage image = toSrgb(
        loadShrunk(photo,
                   whole ? mostWidth
                         : std::max(1, static_cast<int>(std::lround(canvas.photoWidth * scale)))),
        background);
    if (!whole) {
      const double k = image.width() / canvas.photoWidth;  // as loaded, after rounding
      const int width = std::min(
          mostWidth, std::max(image.width(), static_cast<int>(std::lround(canvas.width * k))));
      const int height = std::max(image.height(), static_cast<int>(std::lround(canvas.height * k)));
      image = image.embed(static_cast<int>(std::lround(canvas.left * k)),
                          static_cast<int>(std::lround(canvas.top * k)), width, height,
                          VImage::option()->set("extend", VIPS_EXTEND_BLACK));
    }
    const PhotoShape shape = panoramaShape({image.width(), image.height()});
    // One embed cuts the band where the canvas is tall enough and pads it where it is not,
    // so the horizon lands on the middle row in every case.
    const double horizonRow = horizon * image.height();
    const int top = static_cast<int>(std::lround(horizonRow - shape.height / 2.0));
    image = image.embed(0, -top, shape.width, shape.height,
                        VImage::option()->set("extend", VIPS_EXTEND_BLACK));
    // The canvas's centre column, at width/2, moves to where its heading puts it.
    const int centre = static_cast<int>(std::lround(centreColumnAt(heading) * shape.width));
    int shift = (centre - shape.width / 2) % shape.width;
    if (shift < 0) shift += shape.width;
    if (shift != 0) image = image.wrap(VImage::option()->set("x", shift)->set("y", 0));
    saveTo(image, out);
  });
}

int sphereWidthFor(double canvasWidth, int mostWidth) {
  int width = kLeastSphereWidth;
  while (width < mostWidth && canvasWidth >= width * 1.5) width *= 2;
  return std::min(width, mostWidth);
}

int sphereTileSide(int sphereWidth) { return std::min(kMostTileBuildSide, sphereWidth / 2); }

bool makeSphereTile(const std::string& photo, const TurnCanvas& canvas, double heading,
                    double horizon, std::uint32_t background, int sphereWidth, int x, int y,
                    int width, int height, const std::string& out, std::string& error) {
  return withVips(error, [&] {
    // The photo at the sphere's scale, or whole when the sphere enlarges it.
    const double scale = sphereWidth / canvas.width;
    const int loadWidth =
        std::max(1, static_cast<int>(std::lround(canvas.photoWidth * std::min(1.0, scale))));
    VImage image = toSrgb(loadShrunk(photo, loadWidth), background);
    const double k = image.width() / canvas.photoWidth;  // as loaded, after rounding
    const std::vector<double> fill = {double(background >> 16 & 0xff),
                                      double(background >> 8 & 0xff), double(background & 0xff)};
    // The full turn at this scale, twice as wide as high, the canvas's horizon row on its
    // middle row.
    const int around = std::max(2, static_cast<int>(std::lround(canvas.width * k)));
    const int high = std::max(1, around / 2);
    const double horizonRow = horizon * canvas.height * k;
    const int left = static_cast<int>(std::lround(canvas.left * k));
    const int top = static_cast<int>(std::lround(high / 2.0 - horizonRow + canvas.top * k));
    image = image.embed(
        left, top, around, high,
        VImage::option()->set("extend", VIPS_EXTEND_BACKGROUND)->set("background", fill));
    if (around != sphereWidth || high != sphereWidth / 2)
      image = image.resize(static_cast<double>(sphereWidth) / around,
                           VImage::option()->set("vscale", (sphereWidth / 2.0) / high));
    if (image.width() != sphereWidth || image.height() != sphereWidth / 2)
      image = image.embed(0, 0, sphereWidth, sphereWidth / 2,
                          VImage::option()->set("extend", VIPS_EXTEND_COPY));
    // The canvas's centre column, at width/2, moves to where its heading puts it.
    const int centre = static_cast<int>(std::lround(centreColumnAt(heading) * sphereWidth));
    int shift = (centre - sphereWidth / 2) % sphereWidth;
    if (shift < 0) shift += sphereWidth;
    if (shift != 0) image = image.wrap(VImage::option()->set("x", shift)->set("y", 0));
    saveTo(image.crop(x, y, width, height), out);
  });
}

bool coverPicture(const std::string& photo, int width, int height, std::uint32_t background,
                  RgbImage& out, std::string& error) {
  return withVips(error, [&] {
    VImage image = toSrgb(VImage::thumbnail_source(sourceOf(photo), width,
                                                   VImage::option()
                                                       ->set("height", height)
                                                       ->set("crop", VIPS_INTERESTING_CENTRE)
                                                       ->set("option_string", kLoadOptions)),
                          background);
    if (image.width() != width || image.height() != height)
      image = image.embed(0, 0, width, height, VImage::option()->set("extend", VIPS_EXTEND_COPY));
    std::size_t size = 0;
    void* bytes = image.write_to_memory(&size);
    out.width = width;
    out.height = height;
    out.rgb.assign(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + size);
    g_free(bytes);
  });
}

bool saveJpeg(const RgbImage& picture, const std::string& out, std::string& error) {
  return withVips(error, [&] {
    VImage image =
        VImage::new_from_memory(const_cast<std::uint8_t*>(picture.rgb.data()), picture.rgb.size(),
                                picture.width, picture.height, 3, VIPS_FORMAT_UCHAR);
    image = image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    saveTo(image, out);
  });
}

bool photoThumbnail(const std::string& photo, int width, int height, std::string& jpeg,
                    std::string& error) {
  return withVips(error, [&] {
    VImage image = VImage::thumbnail_source(sourceOf(photo), width,
                                            VImage::option()
                                                ->set("height", height)
                                                ->set("size", VIPS_SIZE_DOWN)
                                                ->set("no_rotate", false)
                                                ->set("option_string", kLoadOptions));
    image = toSrgb(image, 0xffffff);
    void* bytes = nullptr;
    std::size_t size = 0;
    image.write_to_buffer(".jpg", &bytes, &size,
                          VImage::option()->set("Q", kThumbnailQuality)->set("strip", true));
    jpeg.assign(static_cast<const char*>(bytes), size);
    g_free(bytes);
  });
}

}  // namespace tourkit
