// The menu's first frame drawn with cairo (pixman's bilinear filter samples between texel
// centres, as GL_LINEAR does, and CAIRO_EXTEND_REPEAT wraps as GL_REPEAT does), handed to
// libvips to be written as a JPEG.
#include "tourkit/publishing/poster.h"

#include <SDL.h>
#include <cairo.h>

#include <cstdint>
#include <vector>
#include <vips/vips8>

#include "tour/data_layout.h"
#include "tour/picture.h"
#include "tour/room_list.h"
#include "tour/text.h"
#include "tour/window_geometry.h"

namespace fs = std::filesystem;

namespace tourkit {
namespace {

struct Surface {
  cairo_surface_t* surface;
  ~Surface() { cairo_surface_destroy(surface); }
};

// The picture at path as the program loads it: decoded, or its placeholder.
RgbPicture loadPicture(const fs::path& path) {
  RgbPicture picture;
  std::string error, warning;
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (!file || !decodePicture(file, 0, picture, error, warning)) picture = placeholderPicture();
  return picture;
}

// The picture's rows as a cairo surface of its own size.
cairo_surface_t* surfaceOf(const RgbPicture& picture) {
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.pixels + y * rgbRowStride(picture.width) + x * 3;
      reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
          (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
  cairo_surface_mark_dirty(s);
  return s;
}

// Draws the picture stretched over the window rectangle (left, top, width, height), as a
// textured quad: the picture's first row at the top.
void drawQuad(cairo_t* cr, const RgbPicture& picture, double left, double top, double width,
              double height) {
  Surface source{surfaceOf(picture)};
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source.surface);
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, picture.width / width, picture.height / height);
  cairo_matrix_translate(&matrix, -left, -top);
  cairo_pattern_set_matrix(pattern, &matrix);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, left, top, width, height);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

}  // namespace

bool writePoster(const fs::path& site, std::string& error) {
  if (VIPS_INIT("ostrivane-tour") != 0) {  // once per run; later calls return at once
    error = std::string("libvips cannot start: ") + vips_error_buffer();
    vips_error_clear();
    return false;
  }
  std::vector<std::string> rooms;
  LineSource lines;
  std::string why;
  if (openLines((site / kRoomListPath).string(), lines, why)) {
    rooms = parseRoomNames(lines);
    closeLines(lines);
  }
  Surface poster{cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWindowWidth, kWindowHeight)};
  cairo_t* cr = cairo_create(poster.surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);  // a pixel is drawn when its centre is covered
  RgbPicture title = loadPicture(site / kTitlePath);
  drawQuad(cr, title, 0, 0, kWindowWidth, kWindowHeight);
  releasePicture(title);
  // The icons past the window's bottom edge draw nothing.
  for (std::size_t i = 0; i < rooms.size() && i < static_cast<std::size_t>(kMenuIcons); ++i) {
    RgbPicture icon = loadPicture(site / roomIconPath(rooms[i]));
    const double top = static_cast<float>(i) * kMenuIconHeight * kWindowHeight;
    drawQuad(cr, icon, 0, top, static_cast<double>(kMenuIconWidth) * kWindowWidth,
             static_cast<double>(kMenuIconHeight) * kWindowHeight);
    releasePicture(icon);
  }
  cairo_destroy(cr);
  cairo_surface_flush(poster.surface);

  // xRGB words to RGB bytes for libvips.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWindowWidth) * kWindowHeight * 3);
  const unsigned char* data = cairo_image_surface_get_data(poster.surface);
  const int stride = cairo_image_surface_get_stride(poster.surface);
  for (int y = 0; y < kWindowHeight; ++y)
    for (int x = 0; x < kWindowWidth; ++x) {
      const std::uint32_t word = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
      std::uint8_t* out = &rgb[(static_cast<std::size_t>(y) * kWindowWidth + x) * 3];
      out[0] = static_cast<std::uint8_t>(word >> 16);
      out[1] = static_cast<std::uint8_t>(word >> 8);
      out[2] = static_cast<std::uint8_t>(word);
    }
  const fs::path path = site / kPosterName;
  try {
    vips::VImage::new_from_memory(rgb.data(), rgb.size(), kWindowWidth, kWindowHeight, 3,
                                  VIPS_FORMAT_UCHAR)
        .jpegsave(path.c_str(), vips::VImage::option()
                                    ->set("Q", 92)
                                    ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF)
                                    ->set("optimize_coding", true)
                                    ->set("strip", true));
  } catch (const vips::VError& e) {
    error = ::quoted(path.string()) + ": cannot write it: " + e.what();
    return false;
  }
  return true;
}

}  // namespace tourkit
