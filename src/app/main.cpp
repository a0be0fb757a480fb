// Ostrivane: start-up, the alternation of the room menu and the panorama viewer, shutdown.
// Everything of one run is held here; the one global is the screen flag. Some SDL calls
// made here and by the screens are wrapped at link time (ld --wrap): on every platform
// SDL_GetMouseState, by the pointer that makes touch a mouse (pointer.cpp); on the web also
// SDL_Init, SDL_CreateWindow, SDL_GL_CreateContext and SDL_GL_SwapWindow, by the platform
// layer (web/platform.cpp; the list is in web/web.cmake). Where the platform has an address
// (the web page's), the run tells it where it is after each frame and goes where it asks
// (app/address.h); on the desktop nothing ever asks.
#include <SDL.h>
#include <SDL_opengl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/address.h"
#include "app/place.h"
#include "app/pointer.h"
#include "menu/menu.h"
#include "textures/texture.h"
#include "tour/data_layout.h"
#include "tour/platform.h"
#include "tour/tour.h"
#include "tour/window_geometry.h"
#include "viewer/sphere_view.h"
#include "viewer/viewer.h"

bool screenRunning = true;

namespace {
int setUpFailed(const char* what) {
  std::fprintf(stderr, "%s: cannot %s: %s\n", kProgramName, what, SDL_GetError());
  SDL_Quit();
  return 1;
}

// Menu frames until a room is chosen (RoomChosen), the window closes (Closed) or the platform
// asks for a room (Stay, with the request in request).
MenuOutcome runMenu(SDL_Window* window, const std::vector<std::string>& roomNames,
                    const std::vector<TextureId>& roomIcons, std::vector<std::uint8_t>& hoverFlags,
                    TextureId titleTexture, Room& room, PlaceRequest& request) {
  screenRunning = true;
  MenuOutcome menu = MenuOutcome::Stay;
  while (screenRunning) {
    menu = menuFrame(window, roomNames, roomIcons, hoverFlags, titleTexture, room);
    if (menu == MenuOutcome::Closed) return menu;
    showMenu();
    if (menu != MenuOutcome::Stay) {
      screenRunning = false;
      continue;
    }
    request = takeRequest();
    if (request.kind == PlaceRequest::Kind::Room) return menu;
  }
  return menu;
}

// Viewer frames until the return button or the platform asks for the menu (ReturnToMenu),
// the window closes (Closed) or the platform asks for a room (Stay, with the request in
// request). A heading the platform asks for turns the view between two frames.
// A sphere room (its spheres active) runs the sphere's frames, every other room the band's.
// A sphere room starts level at 90 degrees across, or as the place it was opened at asks.
ViewerOutcome runViewer(SDL_Window* window, int roomIndex, Room& room, ViewerState& viewer,
                        SphereRoom& spheres, TextureId menuButtonTexture,
                        const PlaceRequest& opened, PlaceRequest& request) {
  screenRunning = true;
  ViewerOutcome outcome = ViewerOutcome::Stay;
  SphereViewState sphereView;
  sphereView.buttonWasDown = true;  // the press that chose the room is no press in it
  lookAt(sphereView, opened.pitch, opened.fieldOfView);
  while (screenRunning && outcome != ViewerOutcome::ReturnToMenu) {
    touchFollowsOneToOne(spheres.active);
    outcome = spheres.active
                  ? sphereViewerFrame(window, room, viewer, sphereView, spheres, menuButtonTexture)
                  : viewerFrame(window, room, viewer, menuButtonTexture);
    if (outcome == ViewerOutcome::Closed) screenRunning = false;
    if (outcome != ViewerOutcome::Stay) continue;
    showViewer(roomIndex, room, viewer, spheres.active ? &sphereView : nullptr);
    request = takeRequest();
    if (request.kind == PlaceRequest::Kind::Heading) {
      viewer.viewOffset = offsetForHeading(request.heading);
      if (spheres.active) lookAt(sphereView, request.pitch, std::nan(""));
    }
    if (request.kind == PlaceRequest::Kind::Walk && spheres.active)
      walkTo(room, sphereView, request.walkTo);
    if (request.kind == PlaceRequest::Kind::Menu) outcome = ViewerOutcome::ReturnToMenu;
    if (request.kind == PlaceRequest::Kind::Room) return outcome;
  }
  return outcome;
}
}  // namespace

int main(int, char**) {
#if defined(__GLIBC__)
  // Pictures pass through in buffers of megabytes (a sphere's tiles, one after another, as
  // the visitor walks): each is given back to the system when freed, rather than left to
  // split the heap, so memory stays flat over a long visit.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK |
               SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    // The tour needs only the window and its events; a machine without sound or
    // controller support still gets it, with a word about what is missing.
    std::fprintf(stderr, "%s: SDL could not start all its subsystems (%s); going on without them\n",
                 kProgramName, SDL_GetError());
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
      return setUpFailed("initialise SDL");
  }
  // Without a reachable display SDL falls back to drivers that show nothing; a tour that
  // runs where nobody can see it is no use, so say so unless that driver was asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!SDL_getenv("SDL_VIDEODRIVER") && driver &&
      (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
    const char* display = SDL_getenv("DISPLAY");
    std::fprintf(
        stderr,
        "%s: no display to open the window on (%s%s); SDL could only offer its '%s' driver\n",
        kProgramName, display ? "cannot reach DISPLAY=" : "DISPLAY is not set",
        display ? display : "", driver);
    SDL_Quit();
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Ostrivane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kWindowWidth, kWindowHeight, SDL_WINDOW_OPENGL);
  if (!window) return setUpFailed("open the window");
  if (!SDL_GL_CreateContext(window)) return setUpFailed("create the OpenGL context");
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  Room room;
  const std::vector<std::string> roomNames = loadRoomNames();
  const std::vector<TextureId> roomIcons = loadRoomIcons(roomNames);
  std::vector<std::uint8_t> hoverFlags(roomNames.size());
  const TextureId titleTexture = loadTexture(kTitlePath);
  const TextureId menuButtonTexture = loadTexture(kMenuButtonPath);
  ViewerState viewer;  // lastMouseX starts at 0 and is kept across visits
  offerRooms(roomNames);

  // A window close in either screen leaves the loop for the one shutdown below. Texture names
  // live to the end of the run; SDL_Quit takes the context and the window down with them.
  // The menu is skipped where the platform asks for a room that opens.
  PlaceRequest request = startRequest();
  int roomIndex = -1;  // which room of the list the current Room is
  SphereRoom spheres;  // the current room's spheres, where it is a sphere room
  for (;;) {
    releaseSphereRoom(spheres);
    OpenResult opened = OpenResult::NoSuchRoom;
    const PlaceRequest asked = request;
    if (request.kind == PlaceRequest::Kind::Room) {
      opened = openPlace(roomNames, request.place, room, viewer);
      if (opened == OpenResult::Opened)
        roomIndex = request.place.room;
      else
        refuseRequest(request, opened);
    }
    request = PlaceRequest{};
    if (opened != OpenResult::Opened) {
      platformMenuShown(true);  // the web build may fetch the rooms' first files meanwhile
      const MenuOutcome menu =
          runMenu(window, roomNames, roomIcons, hoverFlags, titleTexture, room, request);
      platformMenuShown(false);
      if (menu == MenuOutcome::Closed) break;
      if (menu == MenuOutcome::Stay) continue;  // a room asked for, opened above
      roomIndex = chosenRoom(hoverFlags);
      viewer.viewOffset = 0;
    }
    const PlaceRequest openedAt = opened == OpenResult::Opened ? asked : PlaceRequest{};
    if (roomIndex >= 0 && static_cast<std::size_t>(roomIndex) < roomNames.size())
      spheres = openSphereRoom(roomDirectory(roomNames[static_cast<std::size_t>(roomIndex)]), room);
    const ViewerOutcome outcome =
        runViewer(window, roomIndex, room, viewer, spheres, menuButtonTexture, openedAt, request);
    touchFollowsOneToOne(false);
    if (outcome == ViewerOutcome::Closed) break;
  }

  SDL_Quit();
  return 0;
}
