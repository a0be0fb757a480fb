// Photos into the pictures a tour shows, through libvips: shrink-on-load, EXIF orientation,
// colour to sRGB, alpha flattened, the band around the horizon cut (or padded) to the
// viewer's 40:3, rolled to the plan's heading, written as JPEG.
//
// Alpha: the pictures are JPEG, so a photo's transparency is composited over a background
// colour (0xRRGGBB, the description's 'background'): a transparent pixel takes the colour, a
// semi-transparent one blends over it. That happens to the photo's own pixels only: what a
// photo of less than a full turn leaves uncovered, and the padding of a flat strip, stay black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tourkit/artwork/rgb_image.h"

namespace tourkit {

inline constexpr int kMostPanoramaWidth = 8192;  // pixels: the largest texture side we ask for
inline constexpr int kLeastPhotoWidth = 40;      // pixels: below this the band has no height

// Starts libvips once for the process (threads on every core); false with the reason.
bool startPictures(const char* program, std::string& error);
// Shuts libvips down (its threads and caches), at the end of the process.
void stopPictures();
// libvips' warnings since startPictures, which are kept off the terminal: how many, and the
// first one's text.
std::size_t pictureWarnings(std::string& first);

// The photo's size as it is seen, after its EXIF orientation.
struct PhotoShape {
  int width = 0;
  int height = 0;
};
// Photos are read by their file name alone (no libvips options in it). A photo that does not
// decode in full is an error (its reason, one line), never a picture part grey.

// Reads the photo's header only. False with libvips' reason when it is no picture it reads.
bool probePhoto(const std::string& path, PhotoShape& shape, std::string& error);

// How a photo of that shape is taken: a full sphere (2:1, within 1%) or a cylinder (wider).
// A photo narrower than that is no full turn.
enum class PhotoKind { Sphere, Cylinder, TooNarrow, TooSmall };
PhotoKind photoKind(PhotoShape shape);

// The panorama's size for a photo of that shape: its width, at most kMostPanoramaWidth, and
// 3/40 of that, rounded.
PhotoShape panoramaShape(PhotoShape photo);

// Where the photo's centre column goes, as a fraction of the width from the left edge: the
// panorama's column s looks along (0.5 - s)·360° counterclockwise from +x.
double centreColumnAt(double headingDegrees);

// Where a photo lies in the full turn it is part of, in the photo's own pixels (after its
// EXIF orientation): the full turn's width and height, and the photo's left and top edges in
// it. What the photo does not cover is black.
struct TurnCanvas {
  double photoWidth = 0, photoHeight = 0;
  double width = 0, height = 0, left = 0, top = 0;
};
// A photo that covers turn degrees across (360: a full turn, the photo is its own canvas)
// lies in the middle of a canvas 360 / turn times its width and as high as it is.
TurnCanvas canvasFor(PhotoShape photo, double turn);

// What a photo's Photo Sphere metadata (XMP in the GPano namespace, as phones and 360°
// cameras write it) says: where the photo lies in its full panorama, and where the full
// panorama's centre column looks.
struct PhotoSphere {
  bool placed = false;     // the full panorama's size and the crop all given, and consistent
  std::string projection;  // ProjectionType: "equirectangular", "cylindrical", ...
  double fullWidth = 0, fullHeight = 0;  // FullPanoWidthPixels, FullPanoHeightPixels
  double cropLeft = 0, cropTop = 0;      // CroppedAreaLeftPixels, CroppedAreaTopPixels
  double cropWidth = 0, cropHeight = 0;  // CroppedAreaImageWidthPixels, ...HeightPixels
  bool headed = false;
  double poseHeading = 0;  // PoseHeadingDegrees: compass bearing, clockwise from north
};
// Reads it with exiv2; a photo without it (or one exiv2 cannot read) has none, which is no
// error. Any thread may call it: metadata is read one photo at a time.
PhotoSphere readPhotoSphere(const std::string& path);
// The photo placed in its full panorama as the metadata says, at the photo's own scale.
TurnCanvas canvasFor(PhotoShape photo, const PhotoSphere& sphere);
// The angle across that a placed photo covers, as its metadata says: degrees.
double sphereTurn(const PhotoSphere& sphere);
// How far a placed photo's centre column looks from its full panorama's centre column:
// degrees counterclockwise (a crop left of the middle looks to the left of it).
double sphereCentreTurn(const PhotoSphere& sphere);
// A placed photo whose angle across is written ('turn'): the angle is taken from turn alone,
// the rest from the metadata. The photo is centred on a canvas 360 / turn times its width and
// as high and as far down as the metadata places it, so the full panorama's horizon stays
// on the canvas's middle row; its heading takes sphereCentreTurn more, so the crop keeps its
// place in the turn. An unplaced photo gets canvasFor(photo, turn).
TurnCanvas canvasFor(PhotoShape photo, const PhotoSphere& sphere, double turn);

// What a photo's EXIF says of the angle it covers across as it is seen (after its
// orientation): from FocalLengthIn35mmFilm, else from FocalLength with the sensor's size
// (FocalPlaneXResolution, FocalPlaneYResolution and their unit, at the photo's stored size).
// A 35 mm frame is 36 by 24 mm, so a landscape photo covers 2·atan(18 / f).
struct PhotoLens {
  bool known = false;
  double turn = 0;   // degrees across
  std::string from;  // what it was worked out from, for a comment: "a 26 mm focal length
                     // (35 mm equivalent)"
};
// Read with exiv2; a photo without the tags, or with tags that make no sense, has none.
// Any thread may call it.
PhotoLens readPhotoLens(const std::string& path);

// The share of the photo's pixels (0 to 1) whose alpha is below full (255; 65535 for 16-bit
// alpha), counted on its whole decoded alpha band; 0 for a photo without one, which only its
// header says. False with libvips' reason when it does not decode.
bool transparentShare(const std::string& photo, double& share, std::string& error);

// Writes the panorama of the photo at path to out (JPEG): its canvas at most mostWidth
// wide, the band around the horizon (a fraction of the canvas's height) cut or padded to
// 40:3, rolled so that the canvas's centre column looks along heading. The photo's
// transparent pixels are filled with background (0xRRGGBB).
bool makePanorama(const std::string& photo, const TurnCanvas& canvas, double heading,
                  double horizon, std::uint32_t background, const std::string& out,
                  std::string& error, int mostWidth = kMostPanoramaWidth);

// A sphere room's sphere: its width for a canvas (a full turn) that wide: the power of two
// nearest the canvas's width (from kLeastSphereWidth to kMostSphereBuildWidth; a canvas of
// at least one and a half times a power of two takes the next), so that every driver can
// take its tiles and make their mipmaps.
inline constexpr int kMostSphereBuildWidth = 8192;
inline constexpr int kLeastSphereWidth = 256;
inline constexpr int kMostTileBuildSide = 2048;
int sphereWidthFor(double canvasWidth, int mostWidth = kMostSphereBuildWidth);
// Tiles are square, as large as the sphere is high but at most kMostTileBuildSide.
int sphereTileSide(int sphereWidth);

// Writes one tile of the photo's whole sphere to out (JPEG): the canvas (its full turn)
// scaled to sphereWidth around and sphereWidth / 2 from straight up to straight down, its
// horizon (a fraction of the canvas's height) on the middle row, rolled so that the canvas's
// centre column looks along heading, and cut at x, y, width by height. What the photo does not
// cover, and its transparent pixels, are background (0xRRGGBB).
bool makeSphereTile(const std::string& photo, const TurnCanvas& canvas, double heading,
                    double horizon, std::uint32_t background, int sphereWidth, int x, int y,
                    int width, int height, const std::string& out, std::string& error);

// The photo cut to fill width by height around its centre (as an icon's background, or the
// title), its transparent pixels filled with background (0xRRGGBB).
bool coverPicture(const std::string& photo, int width, int height, std::uint32_t background,
                  RgbImage& out, std::string& error);
bool saveJpeg(const RgbImage& picture, const std::string& out, std::string& error);

// A small picture of the photo for a list (as an editor shows it): JPEG bytes, at most width
// by height (never enlarged), its aspect kept and its EXIF orientation applied, in sRGB.
// False with libvips' reason when the photo does not decode.
bool photoThumbnail(const std::string& photo, int width, int height, std::string& jpeg,
                    std::string& error);

}  // namespace tourkit
