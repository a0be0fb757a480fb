// The panorama frame, its return button and its input handling.
#include "viewer/viewer.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstddef>

#include "tour/window_geometry.h"
#include "viewer/minimap.h"
#include "viewer_decisions/viewer_decisions.h"

namespace {
// Every event is read as a key event; its key symbol is the 32-bit field at byte 20.
static_assert(offsetof(SDL_Event, key.keysym.sym) == 20, "key symbol field moved");
}  // namespace

void texturedQuadCorners(float left, float right, float u0, float u1) {
  glTexCoord2f(u0, 0);
  glVertex2f(left, 1);
  glTexCoord2f(u1, 0);
  glVertex2f(right, 1);
  glTexCoord2f(u1, 1);
  glVertex2f(right, -1);
  glTexCoord2f(u0, 1);
  glVertex2f(left, -1);
}

void drawPanorama(const Room& room, float viewOffset) {
  glViewport(0, 0, kWindowWidth, kWindowHeight);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  const TextureId texture = currentPanorama(room);
  // Without a picture to show the panorama area stays black rather than a white quad.
  if (texture == 0) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  glLoadIdentity();
  glOrtho(-0.1, 0.1, -1, 1, 0, -1);
  glTranslatef(viewOffset, 0, 0);
  glColor3f(1, 1, 1);
  glBegin(GL_QUADS);
  // The centre copy, then the ones to its left and right, so the seam is always covered.
  const float lefts[3] = {-1, -3, 1};
  for (float left : lefts) texturedQuadCorners(left, left + 2, 0, 1);
  glEnd();
}

void drawReturnButton(TextureId menuButtonTexture) {
  glLoadIdentity();
  glViewport(kReturnLeft, 0, kReturnSide, kReturnSide);
  glBindTexture(GL_TEXTURE_2D, menuButtonTexture);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  texturedQuadCorners(-1, 1, 0, 1);
  glEnd();
}

ViewerOutcome viewerFrame(SDL_Window* window, Room& room, ViewerState& state,
                          TextureId menuButtonTexture) {
  bool closed = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) closed = true;
    // Every event is looked at as a key event, whatever its type: a press, each auto-repeat
    // and the release of an arrow key each turn the view one step.
    state.viewOffset = applyKeySymbol(state.viewOffset, event.key.keysym.sym);
  }
  SDL_PumpEvents();
  int x = 0, y = 0;
  const bool buttonDown = SDL_GetMouseState(&x, &y) != 0;
  if (viewerMouse(room, state, x, y, buttonDown) == MouseResult::ReturnToMenu)
    return ViewerOutcome::ReturnToMenu;
  state.viewOffset = wrapViewOffset(state.viewOffset);
  drawPanorama(room, state.viewOffset);
  drawMiniMap(room, state.viewOffset);
  drawReturnButton(menuButtonTexture);
  SDL_GL_SwapWindow(window);
  return closed ? ViewerOutcome::Closed : ViewerOutcome::Stay;
}
