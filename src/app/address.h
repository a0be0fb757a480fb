// The tour's address where the platform has one (the web page's: its #room=&point=&heading=):
// what the run tells it after each frame, and the places it asks the run to go to. On the
// desktop (address_local.cpp) there is none: nothing is told and nothing is ever asked.
// The web page's side is web/address.cpp. Nothing here draws.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "app/place.h"
#include "tour/tour.h"
#include "viewer_decisions/sphere_decisions.h"
#include "viewer_decisions/viewer_decisions.h"

struct PlaceRequest {
  enum class Kind { None, Menu, Room, Heading, Walk };
  Kind kind = Kind::None;
  Place place;         // Kind::Room: the room, point and offset to open
  double heading = 0;  // Kind::Heading: degrees to turn the view to (offsetForHeading)
  // Kind::Room and Kind::Heading in a sphere room: degrees of pitch and of the view across
  // (lookAt); not a number where the request gives none.
  double pitch = std::nan(""), fieldOfView = std::nan("");
  int walkTo = -1;  // Kind::Walk: the point an arrow of the current point walks to
};

// Once, after start-up has read the room list: the rooms the menu can choose, by name, with
// the spots where presses choose them.
void offerRooms(const std::vector<std::string>& roomNames);

// Where the run starts: the menu (Kind::None) or a room; waits for the platform to settle it.
PlaceRequest startRequest();

// A request made since the last one was taken, or Kind::None.
PlaceRequest takeRequest();

// A requested room that did not open (the run shows the menu).
void refuseRequest(const PlaceRequest& request, OpenResult result);

// After each frame: the menu was shown, or the viewer in room roomIndex (of the list) with
// its current point and offset, and in a sphere room (sphere not null) its pitch, field of
// view and the arrows that walk from the current point.
void showMenu();
void showViewer(int roomIndex, const Room& room, const ViewerState& viewer,
                const SphereViewState* sphere);
