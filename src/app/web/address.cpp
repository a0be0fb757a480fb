// The web page's address (app/address.h): after each frame the run tells the page where it
// is (the page's Module.address writes it into the address bar, the keyboard's buttons and
// the screen reader's status line), and takes the places the page asks for (an address
// opened or gone back to, a heading from the phone's compass). The page names rooms by their
// folders; the program gives it the room list and the window spots where presses choose
// icons and mini-map points, so the page only routes input where the program says it lands.
#include "app/address.h"

#include <emscripten.h>

#include <cmath>
#include <string>

#include "loading.h"
#include "tour/window_geometry.h"

namespace {
// clang-format off
EM_JS(void, pageOfferRoom, (int index, const char* name, int x, int y), {
  Module.address.offerRoom(index, UTF8ToString(name), x, y);
});
EM_JS(void, pageOfferReturn, (int x, int y), { Module.address.offerReturn(x, y); });
// The page settles the address it was opened at (it asks the site for the room's
// description first), then holds it as the request taken.
EM_ASYNC_JS(void, pageSettleStart, (), { await Module.address.settleStart(); });
// Fields of the request the page holds since pageTake: 0 kind (0 none, 1 menu, 2 room,
// 3 heading, 4 walk), 1 room, 2 point (also the point a walk goes to), 3 heading in degrees,
// 4 pitch and 5 field of view in degrees (not a number where the request gives none).
EM_JS(int, pageTake, (), { return Module.address.take(); });
EM_JS(double, pageTakenField, (int field), { return Module.address.takenField(field); });
EM_JS(void, pageRefused, (int why), { Module.address.refused(why); });
EM_JS(void, pagePointSpot, (int index, int x, int y), { Module.address.pointSpot(index, x, y); });
// sphere: 1 in a sphere room, with its pitch and field of view in whole degrees.
EM_JS(void, pageShow, (int screen, int room, int point, int pointCount, int heading,
                       float offset, int sphere, int pitch, int fieldOfView), {
  Module.address.show(screen, room, point, pointCount, heading, offset,
                      sphere ? {pitch: pitch, fov: fieldOfView} : null);
});
// The points the arrows of the current point walk to, as "2,5" (empty: none).
EM_JS(void, pageWalks, (const char* points), {
  if (Module.address.walks) Module.address.walks(UTF8ToString(points));
});
// clang-format on

// What the page last learnt of the mini-map: the room and current point its spots are for;
// and of the arrows: the points they walk to.
int spotsRoom = -1, spotsPoint = -1;
std::string walksTold;

PlaceRequest takenRequest() {
  PlaceRequest request;
  const int kind = static_cast<int>(pageTakenField(0));
  if (kind == 1) request.kind = PlaceRequest::Kind::Menu;
  if (kind == 2) {
    request.kind = PlaceRequest::Kind::Room;
    request.place.room = static_cast<int>(pageTakenField(1));
    request.place.point = static_cast<int>(pageTakenField(2));
    request.place.viewOffset = offsetForHeading(pageTakenField(3));
  }
  if (kind == 3) {
    request.kind = PlaceRequest::Kind::Heading;
    request.heading = pageTakenField(3);
  }
  if (kind == 2 || kind == 3) {
    request.pitch = pageTakenField(4);
    request.fieldOfView = pageTakenField(5);
  }
  if (kind == 4) {
    request.kind = PlaceRequest::Kind::Walk;
    request.walkTo = static_cast<int>(pageTakenField(2));
  }
  return request;
}
}  // namespace

void offerRooms(const std::vector<std::string>& roomNames) {
  for (int i = 0; i < choosableRooms(roomNames.size()); ++i) {
    std::int32_t x = 0, y = 0;
    if (iconPressSpot(i, roomNames.size(), x, y)) pageOfferRoom(i, roomNames[i].c_str(), x, y);
  }
  pageOfferReturn(kReturnLeft + kReturnSide / 2, kReturnTop + kReturnSide / 2);
}

PlaceRequest startRequest() {
  pageSettleStart();
  return takeRequest();
}

PlaceRequest takeRequest() { return pageTake() ? takenRequest() : PlaceRequest{}; }

void refuseRequest(const PlaceRequest&, OpenResult result) {
  pageRefused(static_cast<int>(result));
}

void showMenu() {
  spotsRoom = spotsPoint = -1;
  if (!walksTold.empty()) pageWalks("");
  walksTold.clear();
  pageShow(0, -1, 0, 0, 0, 0, 0, 0, 0);
}

void showViewer(int roomIndex, const Room& room, const ViewerState& viewer,
                const SphereViewState* sphere) {
  const int count = static_cast<int>(room.points.size());
  if (roomIndex != spotsRoom || room.currentPoint != spotsPoint) {
    for (int i = 0; i < count; ++i) {
      std::int32_t x = -1, y = -1;
      if (!pointPressSpot(room, i, x, y)) x = y = -1;
      pagePointSpot(i, x, y);
    }
    spotsRoom = roomIndex;
    spotsPoint = room.currentPoint;
  }
  std::string walks;
  if (sphere)
    for (const FloorArrow& arrow : floorArrows(room))
      walks += (walks.empty() ? "" : ",") + std::to_string(arrow.point);
  if (walks != walksTold) pageWalks(walks.c_str());
  walksTold = walks;
  pageShow(1, roomIndex, room.currentPoint, count, headingForOffset(viewer.viewOffset),
           viewer.viewOffset, sphere ? 1 : 0,
           sphere ? static_cast<int>(std::lround(sphere->pitch)) : 0,
           sphere ? static_cast<int>(std::lround(sphere->fieldOfView)) : 0);
  // What is shown is what the page must fetch first, where it fetches nothing ahead; a sphere
  // room shows no band.
  if (!sphere && room.currentPoint >= 0 && room.currentPoint < count) {
    const std::int32_t picture = room.points[room.currentPoint].textureIndex;
    if (picture >= 0 && static_cast<std::size_t>(picture) < room.textures.size())
      panoramaShown(room.textures[picture]);
  }
}
