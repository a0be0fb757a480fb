// What the viewer decides in a sphere room, as plain functions over plain values: the
// direction under the pointer, the drag that keeps it there, the keys, the wheel and the
// pitch's limits, and the arrows on the floor that walk to the linked points. No GL: the
// sphere frame (viewer/sphere_view.h) draws what these decide.
//
// Directions are in degrees. The heading (yaw) is the band's: viewOffset × 180, counted
// counterclockwise on the mini-map from the plan's +x, so the mini-map's cone, the Left and
// Right keys and the web page's heading mean the same in both kinds of room. Pitch is above
// the horizon, -90 (straight down) to 90 (straight up). The field of view is the angle across
// the window's width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tour/sphere_file.h"
#include "tour/tour.h"
#include "viewer_decisions/viewer_decisions.h"

inline constexpr float kSphereStartFieldOfView = 90;  // degrees across the window
inline constexpr float kSphereWidestView = 110;
inline constexpr float kSphereNarrowestView = 30;
inline constexpr float kSphereZoomStep = 5;    // degrees a wheel notch or a + or - press
inline constexpr float kSphereKeyStep = 1.8f;  // degrees of pitch an Up or Down event

// Where an arrow lies on the floor of a sphere, in units of the eye's height over it: its
// centre kArrowDistance away, at 22.5 degrees below the horizon.
inline constexpr double kArrowDistance = 2.414213562373095;  // 1 / tan(22.5°)
inline constexpr double kArrowLength = 0.7;                  // along its way
inline constexpr double kArrowWidth = 0.8;                   // across it

// The sphere's view beside the band's ViewerState, which keeps its heading (viewOffset).
struct SphereViewState {
  float pitch = 0;                              // degrees above the horizon
  float fieldOfView = kSphereStartFieldOfView;  // degrees across the window
  bool buttonWasDown = false;                   // in the last frame's mouse step
  bool dragging = false;                        // a press began on the panorama and holds
  double grabbedYaw = 0, grabbedPitch = 0;      // the direction the drag holds under the pointer
  int hoveredArrow = -1;                        // index into the frame's arrows, or -1
  int frames = 0;                               // frames shown in this visit
};

// A direction: heading (degrees counterclockwise from the plan's +x) and pitch.
struct SphereDirection {
  double yaw = 0, pitch = 0;
};

// The direction that the window pixel (x, y), at its centre, shows.
SphereDirection directionAt(float viewOffset, float pitch, float fieldOfView, double x, double y);

// The heading and pitch that put direction under the window pixel (x, y): a drag keeps what
// it grabbed under the pointer. The pitch stops at the poles; where the direction cannot lie
// under that pixel with the centre between them, the nearest pitch that can is taken.
void lookWith(SphereDirection direction, float fieldOfView, double x, double y, float& viewOffset,
              float& pitch);

// -90 to 90.
float clampPitch(float pitch);

// One event's effect: Left and Right turn as in a band room (any key event of theirs), Up and
// Down look up and down by kSphereKeyStep (any key event of theirs), + and - (keypad too, and
// '=' where '+' shares its key) zoom in and out by kSphereZoomStep on a press and each repeat.
// pressed: the event is a key press (or repeat); else a release.
void applySphereKey(float& viewOffset, SphereViewState& view, std::int32_t keySymbol, bool pressed);

// Wheel notches away from the visitor (positive) narrow the view, toward widen it, within
// kSphereNarrowestView to kSphereWidestView.
float zoomed(float fieldOfView, int notches);

// One arrow: the linked point it walks to and the heading it lies at.
struct FloorArrow {
  int point = 0;
  double yaw = 0;
};

// The arrows of the current point: one for each point linked to it, in link order, at the
// heading of that point on the plan; arrows nearer each other than their width are set apart
// so that each can be pressed. None when the current point is not in the room.
std::vector<FloorArrow> floorArrows(const Room& room);

// Walks to point as a press on its arrow does, keeping the heading, pitch and zoom; false (and
// nothing changed) when no arrow of the current point walks there.
bool walkTo(Room& room, SphereViewState& view, int point);

// The view a place asks for, within the sphere's limits: the pitch clamped to the poles and
// the field of view to kSphereNarrowestView to kSphereWidestView; not a number leaves it.
void lookAt(SphereViewState& view, double pitch, double fieldOfView);

// The angle an arrow takes across, seen from the eye: two arrows are set at least this far apart.
double arrowSpan();

// The arrow that a pointer over direction lies on, or -1.
int arrowAt(const std::vector<FloorArrow>& arrows, SphereDirection direction);

// The frame's mouse step in a sphere room: the mini-map region first and the return button,
// as in a band room; then a press that goes down on an arrow walks to its point (the view
// keeps its heading, pitch and zoom); a press elsewhere drags the panorama under the pointer.
// hoveredArrow follows the pointer.
MouseResult sphereMouse(Room& room, ViewerState& viewer, SphereViewState& view,
                        const std::vector<FloorArrow>& arrows, std::int32_t x, std::int32_t y,
                        bool buttonDown);

// Whether any of tile (of a sphere width by height pixels) can show in the window at that
// heading, pitch and field of view: false only for a tile wholly outside the view, which the
// sphere pass then leaves out.
bool tileInView(const SphereTile& tile, int width, int height, float viewOffset, float pitch,
                float fieldOfView);

// The tiles of sphere in the order they are wanted at that heading, pitch and field of view:
// those that can show in the window first, then the rest, each part by how far its centre
// lies from the centre of the view.
TileOrder tilesFacing(const Sphere& sphere, float viewOffset, float pitch, float fieldOfView);

// The cone's half-angle on the mini-map: half the view across (45 at the start).
float coneHalfAngle(float fieldOfView);
