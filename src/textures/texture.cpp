// Pictures into OpenGL textures: the upload half of loading a picture, over decodePicture.
#include "textures/texture.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tour/files.h"
#include "tour/text.h"

namespace {
// Opens the picture at path as every tour file is opened (tour/files.h) and decodes it
// fitted to maxSide. Returns false with the reason in error; a warning (a damaged JPEG, a
// picture scaled down) goes to standard error either way.
bool decodeTourPicture(const std::string& path, int maxSide, RgbPicture& picture,
                       std::string& error) {
  const int fd = openTourFile(path, error);
  if (fd < 0) return false;
  // On success the FILE owns fd; on failure fd is still ours to close.
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    error = std::strerror(errno);
    close(fd);
    return false;
  }
  std::string warning;
  // SDL_TRUE makes the RWops close the FILE when the RWops itself is closed.
  const bool ok =
      decodePicture(SDL_RWFromFP(file, SDL_TRUE), maxSide, picture, error, warning, path);
  // A warning is printed whether or not decoding succeeded.
  if (!warning.empty())
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, quoted(path).c_str(), warning.c_str());
  return ok;
}

void fillTexture(TextureId texture, const RgbPicture& picture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  // Internal format 3 is the legacy way to ask for three components, RGB.
  glTexImage2D(GL_TEXTURE_2D, 0, 3, picture.width, picture.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
               picture.pixels);
  // The GL's default minifying filter uses mipmaps, which this texture lacks; without GL_LINEAR
  // the texture would be incomplete and would not draw.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// The picture at path, or the placeholder with its line on standard error.
RgbPicture loadPicture(const std::string& path) {
  GLint maxSide = 0;
  // Fitting to the largest side the GL accepts scales a bigger picture down instead of failing the
  // upload; a current GL context is needed.
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  RgbPicture picture;
  std::string error;
  if (!decodeTourPicture(path, maxSide, picture, error)) {
    std::fprintf(stderr, "%s: %s: cannot load picture: %s\n", kProgramName, quoted(path).c_str(),
                 error.c_str());
    // The placeholder keeps every caller's texture count at one per path.
    picture = placeholderPicture();
  }
  return picture;
}
}  // namespace

TextureId textureFromPicture(const RgbPicture& picture) {
  GLuint name = 0;
  glGenTextures(1, &name);
  fillTexture(name, picture);
  return name;
}

TextureId loadTexture(const std::string& path) {
  RgbPicture picture = loadPicture(path);
  const TextureId name = textureFromPicture(picture);
  releasePicture(picture);
  return name;
}

TextureId reserveTexture() {
  GLuint name = 0;
  // Only a name: no storage until loadTextureInto fills it.
  glGenTextures(1, &name);
  return name;
}

void loadTextureInto(TextureId texture, const std::string& path) {
  RgbPicture picture = loadPicture(path);
  // Binding the reserved name and uploading gives it storage in place, so holders of the name see
  // the picture once it is filled.
  fillTexture(texture, picture);
  releasePicture(picture);
}

TextureId loadTileTexture(const std::string& path, int width, int height, std::string& error) {
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  RgbPicture picture;
  if (!decodeTourPicture(path, maxSide, picture, error)) return 0;
  // The size is checked before any GL name is made, so a mismatch leaves nothing to delete.
  if (picture.width != width || picture.height != height) {
    error = "it is " + std::to_string(picture.width) + " by " + std::to_string(picture.height) +
            " pixels, not the " + std::to_string(width) + " by " + std::to_string(height) +
            " of its place in the sphere";
    releasePicture(picture);
    return 0;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Clamping keeps the linear filter from blending in the tile's opposite edge, as repeat wrapping
  // would.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // GL_GENERATE_MIPMAP is set before glTexImage2D so that the GL builds the mipmaps during that
  // upload.
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, picture.width, picture.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
               picture.pixels);
  releasePicture(picture);
  return name;
}

void unloadTexture(TextureId texture) { glDeleteTextures(1, &texture); }

void unloadTextures(const std::vector<TextureId>& textures) {
  if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
}
