// The panorama viewer's drawing and its frame: the panorama, the return button, and one
// frame from the event drain to the swap. Its decisions (keys, mouse, wrap) are
// viewer_decisions/viewer_decisions.h. viewOffset is in panorama units: one copy of the
// picture is 2 units wide, so [-1, 1] is one full turn.
#pragma once

#include "tour/tour.h"
#include "viewer_decisions/viewer_decisions.h"

struct SDL_Window;

// The four corners of a textured quad, clockwise from the top left, for the caller's
// glBegin(GL_QUADS): x from left to right, y from 1 down to -1, showing the texture's
// columns u0 to u1 and all its rows, the top row (t = 0) at the top.
void texturedQuadCorners(float left, float right, float u0, float u1);

void drawPanorama(const Room& room, float viewOffset);
void drawReturnButton(TextureId menuButtonTexture);

enum class ViewerOutcome { Stay, Closed, ReturnToMenu };

// One viewer frame, from the event drain to the swap. A press on the return button ends it
// before anything is drawn; a window close lets it draw and swap first.
ViewerOutcome viewerFrame(SDL_Window* window, Room& room, ViewerState& state,
                          TextureId menuButtonTexture);
