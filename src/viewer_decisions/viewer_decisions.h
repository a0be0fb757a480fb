// The panorama viewer's decisions, as plain functions over plain values: what a key and the
// mouse do to the view, and which texture shows. No GL: the viewer's frame (viewer/viewer.h)
// calls them, and the tools and the fuzzers link them alone. viewOffset is in panorama
// units: one copy of the picture is 2 units wide, so [-1, 1] is one full turn.
#pragma once

#include <cstdint>

#include "tour/tour.h"

struct ViewerState {
  float viewOffset = 0;         // panorama units; 0 at every entry into the viewer
  std::int32_t lastMouseX = 0;  // window pixels; kept across visits
};

// One key event's effect: Left adds 0.01, Right subtracts it, anything else leaves it.
float applyKeySymbol(float viewOffset, std::int32_t keySymbol);

// Above 1: subtract 2; then below -1: add 2. Exactly 1 and -1 stay.
float wrapViewOffset(float viewOffset);

enum class MouseResult { Stay, ReturnToMenu };

// The frame's mouse step: the mini-map region first, then the return button, then dragging.
MouseResult viewerMouse(Room& room, ViewerState& state, std::int32_t x, std::int32_t y,
                        bool buttonDown);

// The texture the panorama pass shows, or 0 when the room has no such point or picture.
TextureId currentPanorama(const Room& room);
