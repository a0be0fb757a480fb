// What the benchmark's sections share (sections.h).
#include "sections.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tour/window_geometry.h"
#include "viewer/viewer.h"

void progress(const char* what) { std::fprintf(stderr, "ostrivane_bench: %s\n", what); }

bool enterTour(const std::string& tourDir) {
  // On success the working directory stays changed for the rest of the process, and every later
  // relative path is read from the tour.
  if (chdir(tourDir.c_str()) == 0) return true;
  std::fprintf(stderr, "ostrivane_bench: %s: %s\n", tourDir.c_str(), std::strerror(errno));
  return false;
}

// The white colour leaves the texture's colours unchanged, and texturedQuadCorners runs between
// glBegin and glEnd, so its calls give the quad's corners.
void bareFrame(SDL_Window* window, TextureId texture) {
  glViewport(0, 0, kWindowWidth, kWindowHeight);
  glLoadIdentity();
  glBindTexture(GL_TEXTURE_2D, texture);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  texturedQuadCorners(-1, 1, 0.45f, 0.55f);
  glEnd();
  SDL_GL_SwapWindow(window);
}
