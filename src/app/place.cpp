// Places of the tour: headings as view offsets, where presses reach icons and mini-map
// points, and the entry point that opens a room at a point and heading.
#include "app/place.h"

#include <cmath>
#include <cstdlib>

#include "menu/menu.h"
#include "textures/room_loader.h"
#include "tour/data_layout.h"
#include "tour/platform.h"
#include "tour/window_geometry.h"
#include "viewer_decisions/minimap_geometry.h"

float offsetForHeading(double headingDegrees) {
  double h = std::fmod(headingDegrees, 360.0);
  if (h < 0) h += 360;
  return wrapViewOffset(static_cast<float>(1 - h / 180));
}

int headingForOffset(float viewOffset) {
  const long h = std::lround((1 - static_cast<double>(viewOffset)) * 180);
  return static_cast<int>(((h % 360) + 360) % 360);
}

int choosableRooms(std::size_t roomCount) {
  return roomCount < static_cast<std::size_t>(kMenuIcons) ? static_cast<int>(roomCount)
                                                          : kMenuIcons;
}

bool iconPressSpot(int index, std::size_t roomCount, std::int32_t& x, std::int32_t& y) {
  if (index < 0 || index >= choosableRooms(roomCount)) return false;
  const std::int32_t cx = static_cast<std::int32_t>(kMenuColumnRight / 2);
  const std::int32_t cy = static_cast<std::int32_t>(std::lround((index + 0.5) * kMenuIconPitch));
  if (iconAt(cx, cy, roomCount) != index) return false;
  x = cx;
  y = cy;
  return true;
}

namespace {
bool validPoint(const Room& room, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < room.points.size();
}

// Whether a press at (x, y) makes index current, asked of the viewer's own selection on
// probe, a copy of the room's points and current point. The spots asked lie within reach of
// index's hit position, so a selection that leaves the current point current picked it.
bool pressSelects(Room& probe, std::int32_t current, int index, std::int32_t x, std::int32_t y) {
  if (!miniMapContains(x, y)) return false;
  probe.currentPoint = current;
  selectMiniMapPoint(probe, x, y);
  return probe.currentPoint == index;
}
}  // namespace

bool pointPressSpot(const Room& room, int index, std::int32_t& x, std::int32_t& y) {
  if (!validPoint(room, index) || !validPoint(room, room.currentPoint)) return false;
  float sx = 0, sy = 0;
  miniMapHitPosition(room.points[index], room.points[room.currentPoint], sx, sy);
  // Whole pixels within reach of the hit position, nearest first; a hit position far off
  // the map has none inside it, and is not searched.
  const int reach = static_cast<int>(kMiniMapHitRadius);
  if (!(sx > kMiniMapHitLeft - reach && sx < kMiniMapHitRight + reach &&
        sy > kMiniMapHitTop - reach && sy < kMiniMapHitBottom + reach))
    return false;
  Room probe;
  probe.points = room.points;
  // The nearest whole pixel first: it is the answer unless a lower point covers it or it
  // lies outside the map's hit region.
  const std::int32_t cx = static_cast<std::int32_t>(std::lround(sx));
  const std::int32_t cy = static_cast<std::int32_t>(std::lround(sy));
  if (pressSelects(probe, room.currentPoint, index, cx, cy)) {
    x = cx;
    y = cy;
    return true;
  }
  bool found = false;
  float best = kMiniMapHitRadius;
  for (std::int32_t py = cy - reach; py <= cy + reach; ++py)
    for (std::int32_t px = cx - reach; px <= cx + reach; ++px) {
      const float d = distance(static_cast<float>(px), static_cast<float>(py), sx, sy);
      if (d >= best || !pressSelects(probe, room.currentPoint, index, px, py)) continue;
      best = d;
      x = px;
      y = py;
      found = true;
    }
  return found;
}

int chosenRoom(const std::vector<std::uint8_t>& hoverFlags) {
  for (std::size_t i = 0; i < hoverFlags.size(); ++i)
    if (hoverFlags[i]) return static_cast<int>(i);
  return -1;
}

OpenResult openPlace(const std::vector<std::string>& roomNames, const Place& place, Room& room,
                     ViewerState& viewer) {
  if (place.room < 0 || place.room >= choosableRooms(roomNames.size()))
    return OpenResult::NoSuchRoom;
  // The replaced room's textures go first, as at a choice in the menu.
  releaseRoom(room);
  room = loadRoom(roomDirectory(roomNames[place.room]));
  OpenResult result = OpenResult::Opened;
  if (room.points.empty())
    result = OpenResult::RoomNotLoaded;
  else if (!validPoint(room, place.point))
    result = OpenResult::NoSuchPoint;
  if (result != OpenResult::Opened) {
    releaseRoom(room);
    return result;
  }
  room.currentPoint = place.point;
  // Where the platform loads a room's other panoramas in the background, the one shown first
  // is this point's, not point 0's.
  const ViewPoint& shown = room.points[static_cast<std::size_t>(place.point)];
  if (shown.textureIndex >= 0 &&
      static_cast<std::size_t>(shown.textureIndex) < room.textures.size())
    platformLoadNow(room.textures[static_cast<std::size_t>(shown.textureIndex)]);
  viewer.viewOffset = wrapViewOffset(place.viewOffset);
  return OpenResult::Opened;
}
