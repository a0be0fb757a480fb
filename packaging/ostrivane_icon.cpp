// Draws the application icon for the hicolor theme with cairo: a scalable SVG and PNGs at the
// sizes desktops ask for, the same drawing at every size. ostrivane_icon OUTPUT_DIR writes
// OUTPUT_DIR/hicolor/NxN/apps/ostrivane.png and OUTPUT_DIR/hicolor/scalable/apps/ostrivane.svg,
// each written beside its place and renamed into it, so no half-written icon is left.
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kPngSizes[] = {16, 24, 32, 48, 64, 128, 256};  // pixels
constexpr double kDesign = 256;                              // units the drawing is made in

void roundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Half of the panorama's ring, from angle a0 to a1 (radians, clockwise from the right).
void ring(cairo_t* cr, double a0, double a1) {
  cairo_save(cr);
  cairo_translate(cr, 128, 150);
  cairo_scale(cr, 1, 0.42);
  cairo_new_path(cr);
  cairo_arc(cr, 0, 0, 92, a0, a1);
  cairo_restore(cr);
  cairo_set_line_width(cr, 14);
  cairo_set_source_rgb(cr, 0.96, 0.78, 0.30);
  cairo_stroke(cr);
}

// The icon on a kDesign square: a library's front (pediment, columns, steps) standing inside
// the ring of a panorama, and on the ring the cone of a view as the mini-map draws it.
void drawIcon(cairo_t* cr, double size) {
  cairo_scale(cr, size / kDesign, size / kDesign);

  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 16, 0, 240);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.36, 0.42);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.07, 0.18, 0.24);
  roundedRectangle(cr, 16, 16, 224, 224, 40);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_pattern_destroy(sky);

  // The panorama's ring, a band seen from a little above: its far half behind the building.
  ring(cr, M_PI, 2 * M_PI);

  // The front of the building.
  cairo_set_source_rgb(cr, 0.95, 0.93, 0.86);
  cairo_move_to(cr, 72, 96);
  cairo_line_to(cr, 128, 58);
  cairo_line_to(cr, 184, 96);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_rectangle(cr, 76, 100, 104, 10);
  cairo_fill(cr);
  for (int i = 0; i < 4; ++i) cairo_rectangle(cr, 82 + i * 26, 114, 14, 48);
  cairo_fill(cr);
  cairo_rectangle(cr, 70, 164, 116, 9);
  cairo_rectangle(cr, 62, 175, 132, 9);
  cairo_fill(cr);

  ring(cr, 0, M_PI);

  // The view cone and its point, in front of the ring.
  const double px = 128, py = 188;  // the point, on the ring's near side
  cairo_move_to(cr, px, py);
  cairo_arc(cr, px, py, 46, -M_PI / 2 - 0.45, -M_PI / 2 + 0.45);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0.55, 0.90, 0.55, 0.55);
  cairo_fill(cr);
  cairo_arc(cr, px, py, 13, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.98, 0.86, 0.20);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 4);
  cairo_set_source_rgb(cr, 0.07, 0.18, 0.24);
  cairo_stroke(cr);
}

bool finish(const fs::path& temporary, const fs::path& target, cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "ostrivane_icon: %s: cannot write: %s\n", target.c_str(),
                 cairo_status_to_string(status));
    fs::remove(temporary);
    return false;
  }
  std::error_code error;
  fs::rename(temporary, target, error);
  if (error) {
    std::fprintf(stderr, "ostrivane_icon: %s: cannot rename into place: %s\n", target.c_str(),
                 error.message().c_str());
    return false;
  }
  return true;
}

bool makeDirectory(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (!error) return true;
  std::fprintf(stderr, "ostrivane_icon: %s: cannot make the folder: %s\n", dir.c_str(),
               error.message().c_str());
  return false;
}

bool writePng(const fs::path& dir, int size) {
  const fs::path folder = dir / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
  if (!makeDirectory(folder)) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  drawIcon(cr, size);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  const fs::path target = folder / "ostrivane.png";
  const fs::path temporary = folder / ".ostrivane.png.part";
  if (status == CAIRO_STATUS_SUCCESS)
    status = cairo_surface_write_to_png(surface, temporary.c_str());
  cairo_surface_destroy(surface);
  return finish(temporary, target, status);
}

bool writeSvg(const fs::path& dir) {
  const fs::path folder = dir / "scalable" / "apps";
  if (!makeDirectory(folder)) return false;
  const fs::path target = folder / "ostrivane.svg";
  const fs::path temporary = folder / ".ostrivane.svg.part";
  cairo_surface_t* surface = cairo_svg_surface_create(temporary.c_str(), kDesign, kDesign);
  cairo_t* cr = cairo_create(surface);
  drawIcon(cr, kDesign);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);  // the SVG is complete on disk only now
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  return finish(temporary, target, status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ostrivane_icon OUTPUT_DIR\n");
    return 2;
  }
  const fs::path dir = fs::path(argv[1]) / "hicolor";
  bool ok = writeSvg(dir);
  for (int size : kPngSizes) ok = writePng(dir, size) && ok;
  return ok ? 0 : 1;
}
