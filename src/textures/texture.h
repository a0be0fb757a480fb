// Pictures into OpenGL textures, as load and unload pairs. Every picture the program shows
// passes through loadTexture: decodePicture (tour/picture.h) makes its rows, and
// textureFromPicture uploads them. A texture lives until unloadTexture or unloadTextures
// deletes it; the program's title, button and icons live to the end of the run.
#pragma once

#include <string>
#include <vector>

#include "tour/picture.h"
#include "tour/tour.h"

// Uploads picture's rows (8-bit RGB) into a new texture with linear filtering and leaves it
// bound to GL_TEXTURE_2D. The picture stays the caller's to release.
TextureId textureFromPicture(const RgbPicture& picture);

// Loads the picture at path into a new texture and leaves it bound to GL_TEXTURE_2D.
// Always yields exactly one new texture name: a picture that cannot be loaded gives a
// placeholder of its own, and one line on standard error names the path and the reason.
TextureId loadTexture(const std::string& path);

// A new texture name with no picture yet (it draws as the GL draws an empty texture), for
// loadTextureInto to fill later.
TextureId reserveTexture();

// Loads the picture at path into texture, as loadTexture would into a new one (the same
// placeholder and line on standard error when it cannot), and leaves texture bound.
void loadTextureInto(TextureId texture, const std::string& path);

// Loads the picture at path into a new texture for a part of a sphere, drawn shrunk as well
// as enlarged: mipmaps, and its edges clamped so that tiles side by side show no seam.
// Returns 0 with the reason in error when the picture cannot be loaded or is not width by
// height pixels; no placeholder is made.
TextureId loadTileTexture(const std::string& path, int width, int height, std::string& error);

// Deletes one texture; 0 is ignored, as glDeleteTextures ignores it.
void unloadTexture(TextureId texture);

// Deletes them all in one glDeleteTextures call; none, no call.
void unloadTextures(const std::vector<TextureId>& textures);
