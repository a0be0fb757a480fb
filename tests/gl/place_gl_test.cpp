// The program's entry point into a place (app/place.h) against the same place reached by
// input: the menu and viewer frames run with a mouse (SDL_GetMouseState is wrapped at link
// time, as the program's pointer wraps it) and arrow-key events, then the same room, point
// and heading opened at once; both views, drawn by the viewer's passes, must match.
#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/place.h"
#include "gl_context.h"
#include "menu/menu.h"
#include "textures/room_loader.h"
#include "textures/texture.h"
#include "tour/data_layout.h"
#include "viewer/minimap.h"
#include "viewer/viewer.h"

namespace {
struct Mouse {
  int x = 0, y = 0;
  bool down = false;
} mouse;
}  // namespace

extern "C" Uint32 __wrap_SDL_GetMouseState(int* x, int* y) {
  if (x) *x = mouse.x;
  if (y) *y = mouse.y;
  return mouse.down ? SDL_BUTTON_LMASK : 0;
}

namespace {
// A panorama of 64 coloured stripes, 20 columns each, so that any turn or another picture
// shows as a different view.
void writeStripes(const std::string& path, int seed) {
  writePng(path, 1280, 64, [seed](int x, int y) {
    const int s = x / 20 + seed;
    return Rgb{static_cast<std::uint8_t>(s * 37 % 256), static_cast<std::uint8_t>(s * 91 % 256),
               static_cast<std::uint8_t>((s * 53 + y) % 256)};
  });
}

// A tour in the working directory (the program's paths are relative to it): the hall
// without a description, the study with three points on two striped panoramas.
struct TourHere {
  std::string before;
  explicit TourHere(const std::string& dir) {
    char cwd[4096];
    before = getcwd(cwd, sizeof cwd) ? cwd : ".";
    writeFile(dir + "/data/rooms.inf", "hall\nstudy\n");
    writePng(dir + "/data/title.jpg", 16, 16, [](int, int) { return Rgb{90, 40, 130}; });
    writePng(dir + "/data/menu.jpg", 16, 16, [](int, int) { return Rgb{230, 230, 230}; });
    for (const char* room : {"hall", "study"})
      writePng(dir + "/data/" + room + "/icon.jpg", 16, 8, [](int, int) { return Rgb{}; });
    writeStripes(dir + "/data/study/a.png", 0);
    writeStripes(dir + "/data/study/b.png", 7);
    writeFile(dir + "/data/study/info.rm",
              "a.png\nb.png\n-\n0\n0\n0\n1.5\n0\n1\n0\n2\n0\n-\n0\n1\neof\n");
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~TourHere() { EXPECT_EQ(chdir(before.c_str()), 0); }
};

Image drawView(const Room& room, const ViewerState& viewer, TextureId button) {
  fillWindow(Rgb{0, 90, 200});
  drawPanorama(room, viewer.viewOffset);
  drawMiniMap(room, viewer.viewOffset);
  drawReturnButton(button);
  return readWindow();
}

int differingPixels(const Image& a, const Image& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const Rgb p = a.pixels[i], q = b.pixels[i];
    if (p.r != q.r || p.g != q.g || p.b != q.b) ++n;
  }
  return n;
}

void pushKey(SDL_Keycode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

using PlaceGlTest = GlTest;

TEST_F(PlaceGlTest, TheEntryPointShowsWhatClicksAndKeysReach) {
  TourHere tour(dir);
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ASSERT_NE(window, nullptr);
  const std::vector<std::string> names = loadRoomNames();
  const std::vector<TextureId> icons = loadRoomIcons(names);
  std::vector<std::uint8_t> hover(names.size());
  const TextureId title = loadTexture(kTitlePath), button = loadTexture(kMenuButtonPath);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  // By input: a press on the study's icon, a press on point 1's circle, a drag of 256
  // pixels to the right (45 degrees to the left) and ten Right key events (18 degrees back).
  Room walked;
  ViewerState viewer;
  mouse = {100, 115, true};
  ASSERT_EQ(menuFrame(window, names, icons, hover, title, walked), MenuOutcome::RoomChosen);
  ASSERT_EQ(chosenRoom(hover), 1);
  viewer.viewOffset = 0;
  const Mouse steps[] = {{600, 400, false}, {195, 126, true}, {500, 400, false},
                         {500, 400, true},  {756, 400, true}, {756, 400, false}};
  for (const Mouse& m : steps) {
    mouse = m;
    ASSERT_EQ(viewerFrame(window, walked, viewer, button), ViewerOutcome::Stay);
  }
  for (int i = 0; i < 10; ++i) pushKey(SDLK_RIGHT);
  ASSERT_EQ(viewerFrame(window, walked, viewer, button), ViewerOutcome::Stay);
  ASSERT_EQ(walked.currentPoint, 1);
  const int heading = headingForOffset(viewer.viewOffset);
  EXPECT_EQ(heading, 153);  // 180 - 45 + 18
  const Image byInput = drawView(walked, viewer, button);

  // At once: the same room, point and heading through the entry point, nothing drawn by it.
  Room opened;
  ViewerState entered;
  entered.lastMouseX = viewer.lastMouseX;
  fillWindow(Rgb{10, 200, 30});
  ASSERT_EQ(openPlace(names, Place{1, 1, offsetForHeading(heading)}, opened, entered),
            OpenResult::Opened);
  EXPECT_TRUE(colourNear(readWindow().at(512, 384), Rgb{10, 200, 30}, 0)) << "the entry drew";
  EXPECT_EQ(opened.currentPoint, 1);
  EXPECT_EQ(opened.points.size(), walked.points.size());
  EXPECT_EQ(differingPixels(drawView(opened, entered, button), byInput), 0);

  // Another heading is another view.
  entered.viewOffset = offsetForHeading(heading + 1);
  EXPECT_GT(differingPixels(drawView(opened, entered, button), byInput), 10000);
  releaseRoom(walked);
  releaseRoom(opened);
}

TEST_F(PlaceGlTest, PlacesThatAreNotThereOpenNothing) {
  TourHere tour(dir);
  const std::vector<std::string> names = loadRoomNames();
  struct Case {
    Place place;
    OpenResult result;
  };
  const Case cases[] = {
      {{2, 0, 0}, OpenResult::NoSuchRoom},    {{-1, 0, 0}, OpenResult::NoSuchRoom},
      {{0, 0, 0}, OpenResult::RoomNotLoaded},  // the hall has no info.rm
      {{1, 3, 0}, OpenResult::NoSuchPoint},   {{1, -1, 0}, OpenResult::NoSuchPoint},
      {{1, 2, 0.5f}, OpenResult::Opened}};
  for (const Case& c : cases) {
    Room room;
    ViewerState viewer;
    viewer.viewOffset = 0.25f;
    EXPECT_EQ(openPlace(names, c.place, room, viewer), c.result)
        << "room " << c.place.room << ", point " << c.place.point;
    if (c.result != OpenResult::Opened) {
      EXPECT_TRUE(room.points.empty() && room.textures.empty());
      EXPECT_EQ(viewer.viewOffset, 0.25f);
    } else {
      EXPECT_EQ(room.currentPoint, 2);
      EXPECT_EQ(viewer.viewOffset, 0.5f);
    }
    releaseRoom(room);
  }
}
}  // namespace
