// The web GL layer (gl.cpp) as the platform layer sees it.
#pragma once

// Sets the layer up as soon as the GL context exists: its shader, and the texture size limit
// the picture loader asks for.
void prepareFixedFunction();

// The texture bound to GL_TEXTURE_2D now, as the screens last bound it.
unsigned boundTexture();
