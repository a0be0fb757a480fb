// The viewer's decisions, apart from its drawing so that they make no GL call: what a key
// and the mouse do, and which texture shows. The tools and the fuzzers ask them alone.
#include "viewer_decisions/viewer_decisions.h"

#include <SDL_keycode.h>

#include <cstddef>

#include "tour/window_geometry.h"
#include "viewer_decisions/minimap_geometry.h"

namespace {
constexpr double kKeyStep = 0.01;            // panorama units per key event
constexpr float kDragPixels = kWindowWidth;  // pixels of mouse movement per panorama unit
}  // namespace

float applyKeySymbol(float viewOffset, std::int32_t keySymbol) {
  if (keySymbol == SDLK_LEFT) return static_cast<float>(viewOffset + kKeyStep);
  if (keySymbol == SDLK_RIGHT) return static_cast<float>(viewOffset - kKeyStep);
  return viewOffset;
}

float wrapViewOffset(float viewOffset) {
  if (viewOffset > 1) viewOffset -= 2;
  if (viewOffset < -1) viewOffset += 2;
  return viewOffset;
}

MouseResult viewerMouse(Room& room, ViewerState& state, std::int32_t x, std::int32_t y,
                        bool buttonDown) {
  if (miniMapContains(x, y)) {
    if (buttonDown) selectMiniMapPoint(room, x, y);
    state.lastMouseX = x;
    return MouseResult::Stay;
  }
  if (x > kReturnLeft && y > kReturnTop && buttonDown) return MouseResult::ReturnToMenu;
  if (buttonDown) {
    const std::int32_t d = state.lastMouseX - x;
    state.lastMouseX = x;
    state.viewOffset = state.viewOffset - static_cast<float>(d) / kDragPixels;
  } else {
    state.lastMouseX = x;
  }
  return MouseResult::Stay;
}

TextureId currentPanorama(const Room& room) {
  if (room.currentPoint < 0 || static_cast<std::size_t>(room.currentPoint) >= room.points.size())
    return 0;
  const std::int32_t t = room.points[room.currentPoint].textureIndex;
  if (t < 0 || static_cast<std::size_t>(t) >= room.textures.size()) return 0;
  return room.textures[t];
}
