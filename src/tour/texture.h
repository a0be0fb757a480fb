// Pictures into OpenGL textures. Every picture the program shows passes through loadTexture,
// which decodes with decodePicture (tour/picture.h) and uploads the rows.
#pragma once

#include <cstdint>
#include <string>

#include "tour/picture.h"
#include "tour/tour.h"

// Loads the picture at path into a new texture and leaves it bound to GL_TEXTURE_2D.
// Always yields exactly one new texture name: a picture that cannot be loaded gives a
// placeholder of its own, and one line on standard error names the path and the reason.
// format is the glTexImage2D format of the pixels handed over (GL_RGB by every caller).
TextureId loadTexture(const std::string& path, std::uint32_t format);
