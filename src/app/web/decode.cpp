// The web build's picture decoder: the browser's own. The page asks the browser to decode a
// picture (createImageBitmap, off the main thread) as soon as its bytes arrive, while the
// program still reads and checks the picture's header as on the desktop. Once the header has
// passed the guard, the program takes the browser's bitmap, fitted to the texture limit where
// the picture is over it, and hands the GL layer (gl.cpp) a token in place of the rows: its
// glTexImage2D uploads the bitmap itself. A picture the browser could not decode, or decoded
// to another size than its header says (turned by its EXIF orientation, which the desktop
// does not apply), is decoded here by libjpeg or libpng as on the desktop, with the same
// messages.
#include <emscripten.h>

#include "tour/picture.h"
#include "tour/platform.h"

namespace {
// Waits for the browser's decoding of the picture at path; 1 when its bitmap, width by
// height pixels and fitted to fitWidth by fitHeight, is waiting for the next upload.
// clang-format off
EM_ASYNC_JS(int, takeBrowserBitmap,
            (const char* pathText, int width, int height, int fitWidth, int fitHeight), {
  const path = UTF8ToString(pathText);
  const decoding = Module.decoded && Module.decoded.get(path);
  if (!decoding) return 0;
  Module.decoded.delete(path);
  let bitmap = await decoding;
  if (!bitmap) return 0;
  try {
    if (bitmap.width !== width || bitmap.height !== height) throw new Error("another size");
    if (fitWidth !== width || fitHeight !== height) {
      const fitted = await createImageBitmap(bitmap, {
        resizeWidth: fitWidth, resizeHeight: fitHeight, resizeQuality: "high",
        premultiplyAlpha: "none", colorSpaceConversion: "none",
      });
                  // clang-format on
                  bitmap.close();
                  bitmap = fitted;
                }
              } catch (e) {
                bitmap.close();
                return 0;
              }
              if (Module.pendingBitmap) Module.pendingBitmap.bitmap.close();
              Module.pendingBitmap = {bitmap : bitmap, at : 0};
              return 1;
            });

// clang-format off
EM_JS(void, markPendingBitmap, (const void* at), {
  if (Module.pendingBitmap) Module.pendingBitmap.at = at;
});
// clang-format on
}  // namespace

bool platformDecodePicture(const std::string& name, const PictureHeader& header, int width,
                           int height, RgbPicture& out) {
  if (!takeBrowserBitmap(name.c_str(), static_cast<int>(header.width),
                         static_cast<int>(header.height), width, height))
    return false;
  out = RgbPicture{};
  out.width = width;
  out.height = height;
  // The token: the rows stay in the browser, and this address tells the GL layer which
  // bitmap to upload.
  out.scaled.assign(4, 0);
  out.pixels = out.scaled.data();
  markPendingBitmap(out.pixels);
  return true;
}
