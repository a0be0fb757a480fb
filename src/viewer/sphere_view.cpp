// The sphere room's drawing and frame.
#include "viewer/sphere_view.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cmath>

#include "tour/platform.h"
#include "tour/window_geometry.h"
#include "viewer/minimap.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kNear = 0.05, kFar = 100;  // eye units; the sphere lies between them
constexpr double kSphereRadius = 10;
// Segments of the whole sphere's grid, across and down; each tile takes its share.
constexpr int kSegmentsAround = 48, kSegmentsDown = 24;  // 7.5 degrees: a chord is within a pixel

void sphereVertex(double u, double v) {
  // Column u (0 to 1) faces (0.5 - u) turns counterclockwise from +x; row v from straight up.
  const double yaw = (0.5 - u) * 2 * kPi, pitch = (0.5 - v) * kPi;
  glVertex3f(static_cast<float>(-kSphereRadius * std::cos(pitch) * std::sin(yaw)),
             static_cast<float>(kSphereRadius * std::sin(pitch)),
             static_cast<float>(-kSphereRadius * std::cos(pitch) * std::cos(yaw)));
}

// The perspective of the view, on the model-view matrix.
void viewMatrix(float viewOffset, const SphereViewState& view) {
  glLoadIdentity();
  const double right = kNear * std::tan(view.fieldOfView / 2.0 * kPi / 180);
  const double top = right * kWindowHeight / kWindowWidth;
  glFrustum(-right, right, -top, top, kNear, kFar);
  glRotatef(-view.pitch, 1, 0, 0);
  glRotatef(static_cast<float>(-static_cast<double>(viewOffset) * 180), 0, 1, 0);
}

// A point on the floor, along the arrow's way and across it (to its right), in eye units.
void floorVertex(double yawDeg, double along, double across) {
  const double yaw = yawDeg * kPi / 180;
  const double fx = -std::sin(yaw), fz = -std::cos(yaw);  // along the way
  const double sx = -fz, sz = fx;                         // to its right
  const double d = kArrowDistance + along;
  glVertex3f(static_cast<float>(fx * d + sx * across), -1,
             static_cast<float>(fz * d + sz * across));
}

void arrowShape(double yaw, double grow) {
  const double l = kArrowLength / 2 + grow, w = kArrowWidth / 2 + grow;
  const double neck = 0.05, shaft = kArrowWidth / 5 + grow;
  glBegin(GL_TRIANGLES);
  floorVertex(yaw, l, 0);  // the head
  floorVertex(yaw, neck - grow, -w);
  floorVertex(yaw, neck - grow, w);
  floorVertex(yaw, neck, -shaft);  // the shaft, two triangles
  floorVertex(yaw, neck, shaft);
  floorVertex(yaw, -l, shaft);
  floorVertex(yaw, neck, -shaft);
  floorVertex(yaw, -l, shaft);
  floorVertex(yaw, -l, -shaft);
  glEnd();
}
}  // namespace

void drawSphere(const Sphere& sphere, const HeldSphere& textures, float viewOffset,
                const SphereViewState& view) {
  glViewport(0, 0, kWindowWidth, kWindowHeight);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  viewMatrix(viewOffset, view);
  glColor3f(1, 1, 1);
  const double width = sphere.width, height = sphere.height;
  for (std::size_t i = 0; i < sphere.tiles.size() && i < textures.tiles.size(); ++i) {
    const SphereTile& t = sphere.tiles[i];
    if (!textures.tiles[i] ||
        !tileInView(t, sphere.width, sphere.height, viewOffset, view.pitch, view.fieldOfView))
      continue;
    const int across = std::max(1, static_cast<int>(std::ceil(t.width / width * kSegmentsAround)));
    const int down = std::max(1, static_cast<int>(std::ceil(t.height / height * kSegmentsDown)));
    glBindTexture(GL_TEXTURE_2D, textures.tiles[i]);
    glBegin(GL_QUADS);
    for (int r = 0; r < down; ++r)
      for (int c = 0; c < across; ++c) {
        const float s0 = static_cast<float>(c) / across, s1 = static_cast<float>(c + 1) / across;
        const float t0 = static_cast<float>(r) / down, t1 = static_cast<float>(r + 1) / down;
        // Tile corners by exact pixel positions, so neighbouring tiles share their edges.
        const auto corner = [&](float s, float tt) {
          glTexCoord2f(s, tt);
          sphereVertex((t.x + s * t.width) / width, (t.y + tt * t.height) / height);
        };
        corner(s0, t0);
        corner(s1, t0);
        corner(s1, t1);
        corner(s0, t1);
      }
    glEnd();
  }
}

void drawFloorArrows(const std::vector<FloorArrow>& arrows, float viewOffset,
                     const SphereViewState& view) {
  viewMatrix(viewOffset, view);
  glBindTexture(GL_TEXTURE_2D, 0);
  for (std::size_t i = 0; i < arrows.size(); ++i) {
    glColor4f(0, 0, 0, 0.45f);  // a dark rim, so that an arrow shows on a light floor too
    arrowShape(arrows[i].yaw, 0.04);
    if (static_cast<int>(i) == view.hoveredArrow)
      glColor4f(1, 0.8f, 0.2f, 0.95f);
    else
      glColor4f(1, 1, 1, 0.8f);
    arrowShape(arrows[i].yaw, 0);
  }
}

ViewerOutcome sphereViewerFrame(SDL_Window* window, Room& room, ViewerState& state,
                                SphereViewState& view, SphereRoom& spheres,
                                TextureId menuButtonTexture) {
  // The tiles are wanted as the view looks when each is asked for.
  const TileWant want = [&](const Sphere& sphere) {
    return tilesFacing(sphere, state.viewOffset, view.pitch, view.fieldOfView);
  };
  if (!holdCurrentSphere(spheres, room, want))
    return viewerFrame(window, room, state, menuButtonTexture);
  bool closed = false;
  int wheel = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) closed = true;
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
      applySphereKey(state.viewOffset, view, event.key.keysym.sym, event.type == SDL_KEYDOWN);
    if (event.type == SDL_MOUSEWHEEL)
      wheel += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
  }
  view.fieldOfView = zoomed(view.fieldOfView, wheel);
  SDL_PumpEvents();
  int x = 0, y = 0;
  const bool buttonDown = SDL_GetMouseState(&x, &y) != 0;
  const std::vector<FloorArrow> arrows = floorArrows(room);
  if (sphereMouse(room, state, view, arrows, x, y, buttonDown) == MouseResult::ReturnToMenu)
    return ViewerOutcome::ReturnToMenu;
  state.viewOffset = wrapViewOffset(state.viewOffset);
  // A walk (by an arrow or a circle) may have made another point current: its sphere first.
  if (!holdCurrentSphere(spheres, room, want)) {
    drawPanorama(room, state.viewOffset);
  } else {
    drawSphere(*currentSphereFile(spheres, room), *currentSphere(spheres, room), state.viewOffset,
               view);
    // The arrows of the point now current, under the pointer as it is now.
    const std::vector<FloorArrow> shown = floorArrows(room);
    if (shown.size() != arrows.size()) view.hoveredArrow = -1;
    drawFloorArrows(shown, state.viewOffset, view);
  }
  drawMiniMap(room, state.viewOffset, coneHalfAngle(view.fieldOfView));
  drawReturnButton(menuButtonTexture);
  SDL_GL_SwapWindow(window);
  // The visit's first frame is shown as soon as its own sphere is in; the rest follows, a step
  // after each frame, for as long as there is a step to take now.
  if (view.frames++ == 0 || loadNextTile(spheres, room, want)) platformAskForFrames();
  return closed ? ViewerOutcome::Closed : ViewerOutcome::Stay;
}
