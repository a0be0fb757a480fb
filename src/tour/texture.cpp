// Pictures into OpenGL textures: the upload half of loading a picture, over decodePicture.
#include "tour/texture.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tour/files.h"
#include "tour/text.h"

TextureId loadTexture(const std::string& path, std::uint32_t format) {
  GLint maxSide = 0;
  // The GL's largest texture side is passed on to decodePicture.
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  RgbPicture picture;
  std::string error, warning;
  bool ok;
  const int fd = openTourFile(path, error);
  std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
  // If fdopen fails, nothing owns the descriptor, so it is closed here.
  if (fd >= 0 && !file) {
    error = std::strerror(errno);
    close(fd);
  }
  if (!file) {
    ok = false;
  } else {
    // SDL_TRUE makes the RWops close the FILE when it is closed.
    ok = decodePicture(SDL_RWFromFP(file, SDL_TRUE), maxSide, picture, error, warning, path);
  }
  if (!warning.empty())
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, quoted(path).c_str(), warning.c_str());
  if (!ok) {
    std::fprintf(stderr, "%s: %s: cannot load picture: %s\n", kProgramName, quoted(path).c_str(),
                 error.c_str());
    // After a failure a placeholder is still uploaded, so exactly one texture name is always
    // returned.
    picture = placeholderPicture();
  }
  if (format != GL_RGB) {
    // The rows handed over are always RGB; another format would read past them.
    std::fprintf(stderr, "%s: %s: pixel format 0x%x taken as GL_RGB\n", kProgramName,
                 quoted(path).c_str(), static_cast<unsigned>(format));
    format = GL_RGB;
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Internal format 3 asks for three colour components.
  glTexImage2D(GL_TEXTURE_2D, 0, 3, picture.width, picture.height, 0, format, GL_UNSIGNED_BYTE,
               picture.pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // glTexImage2D has already copied the pixels into GL, so the decoded rows can be freed now.
  releasePicture(picture);
  // The texture is left bound to GL_TEXTURE_2D for the caller.
  return name;
}
