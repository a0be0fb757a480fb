// Where the tour is and how it is started somewhere: a room of the list, a point and a
// heading, turned into the state the screens run on (the current Room, viewOffset) and back.
// The web page's address is read and written through these; the screens stay as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tour/tour.h"
#include "viewer_decisions/viewer_decisions.h"

// Whole degrees of heading are a view's name: heading 0 shows the panorama's column 0 at
// the window's centre, and the heading grows as the view turns right (the Right key), a
// full turn being 360. The window's centre shows column (1 - viewOffset) / 2 of the picture
// (one copy is 2 units wide), so viewOffset = 1 - heading / 180, wrapped into (-1, 1].
float offsetForHeading(double headingDegrees);
// The whole heading, 0 to 359, nearest the view at viewOffset (any value in [-1, 1]).
int headingForOffset(float viewOffset);

// The rooms the menu can choose: those whose icons lie in the window (the first kMenuIcons).
int choosableRooms(std::size_t roomCount);

// A whole window pixel where a press chooses room index's icon; false for an icon outside
// the window.
bool iconPressSpot(int index, std::size_t roomCount, std::int32_t& x, std::int32_t& y);

// A whole window pixel where a press on the mini-map makes point index the current one, as
// selectMiniMapPoint decides: the one nearest the point's hit position. False when there is
// none (its circle is off the map, or a lower point's circle covers all of its own).
bool pointPressSpot(const Room& room, int index, std::int32_t& x, std::int32_t& y);

// The room a menu frame that returned RoomChosen chose: the one icon it hovers (a choice is
// made only over the hovered icon, in the same frame). -1 when no icon is hovered.
int chosenRoom(const std::vector<std::uint8_t>& hoverFlags);

// A place to start the viewer at: room index into the room list, point index, offset.
struct Place {
  int room = 0;
  int point = 0;
  float viewOffset = 0;
};

enum class OpenResult { Opened, NoSuchRoom, RoomNotLoaded, NoSuchPoint };

// The program's one entry point into a place: loads the room through the menu's loader
// (loadRoom, after releasing the current room), makes the point current and sets the view
// offset (wrapped), ready for viewer frames; the menu is not drawn. A room the menu cannot
// choose, a room without points (its description could not be read) or a point outside the
// room opens nothing: the current Room is then left empty and the result says why.
OpenResult openPlace(const std::vector<std::string>& roomNames, const Place& place, Room& room,
                     ViewerState& viewer);
