// The viewer in a sphere room: the whole sphere of the current point in perspective, the
// arrows on its floor, the mini-map with a cone as wide as the view, the return button; and
// the frame that runs them. Its decisions are viewer_decisions/sphere_decisions.h; its
// textures, textures/sphere_loader.h. Everything is drawn with the fixed-function pipeline:
// the perspective is a glFrustum on the model-view matrix, as the other passes set their
// projections there.
#pragma once

#include <vector>

#include "textures/sphere_loader.h"
#include "tour/tour.h"
#include "viewer/viewer.h"
#include "viewer_decisions/sphere_decisions.h"

// Clears the window and draws the sphere's tiles seen from its centre, heading viewOffset ×
// 180 degrees, at view's pitch and field of view.
void drawSphere(const Sphere& sphere, const HeldSphere& textures, float viewOffset,
                const SphereViewState& view);

// The arrows on the floor, over the sphere drawn with the same matrix; the hovered one tinted.
void drawFloorArrows(const std::vector<FloorArrow>& arrows, float viewOffset,
                     const SphereViewState& view);

// One viewer frame in a sphere room, from the event drain to the swap, as viewerFrame is in a
// band room. The current point's sphere is made whole before it is drawn, and one more tile of
// a sphere nearby is loaded after the swap. Where the room is no longer shown as spheres (a
// tile could not be loaded), the frame is the band's.
ViewerOutcome sphereViewerFrame(SDL_Window* window, Room& room, ViewerState& state,
                                SphereViewState& view, SphereRoom& spheres,
                                TextureId menuButtonTexture);
