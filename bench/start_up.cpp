// 3. Start-up to the first menu frame: main's start-up replicated in this process, round
// after round from nothing (SDL, the window and the context are taken down after each),
// against the same set-up and the decoding of the same pictures alone.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_opengl.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "menu/menu.h"
#include "sections.h"
#include "textures/texture.h"
#include "tour/data_layout.h"
#include "tour/tour.h"

namespace {

struct StartUpTimes {
  double setUp = 0, loads = 0, total = 0;
  double firstFrame = 0;  // the floor's extra: the least first frame on a new context
};

// main's start-up up to the first menu frame on screen, with the same library calls in the
// same order; the window is then taken down again so the next round starts from nothing.
bool startUpToFirstMenu(StartUpTimes& times) {
  const double t0 = nowSeconds();
  ProgramWindow w;
  if (!openProgramWindow(w)) return false;
  const double t1 = nowSeconds();
  Room room;
  const std::vector<std::string> roomNames = loadRoomNames();
  const std::vector<TextureId> roomIcons = loadRoomIcons(roomNames);
  std::vector<std::uint8_t> hoverFlags(roomNames.size());
  const TextureId titleTexture = loadTexture(kTitlePath);
  loadTexture(kMenuButtonPath);
  const double loaded = nowSeconds();
  const MenuOutcome outcome =
      menuFrame(w.window, roomNames, roomIcons, hoverFlags, titleTexture, room);
  glFinish();
  const double t2 = nowSeconds();
  closeProgramWindow(w);
  times.setUp = t1 - t0;
  times.loads = loaded - t1;
  times.total = t2 - t0;
  return outcome == MenuOutcome::Stay && roomNames.size() == kBenchRooms;
}

// The floor: the same SDL and window set-up, and decoding the same pictures, nothing else.
bool setUpAndDecode(StartUpTimes& times) {
  const double t0 = nowSeconds();
  ProgramWindow w;
  if (!openProgramWindow(w)) return false;
  const double t1 = nowSeconds();
  for (const std::string& p : startUpPicturePaths()) SDL_FreeSurface(IMG_Load(p.c_str()));
  const double t2 = nowSeconds();
  // Outside the floor: what the first frame of any program costs on a new context, one
  // textured quad and a swap, for comparison with the menu's first frame.
  SDL_Surface* s = IMG_Load(kMenuButtonPath);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, s->w, s->h, 0, GL_RGB, GL_UNSIGNED_BYTE, s->pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  SDL_FreeSurface(s);
  const double t3 = nowSeconds();
  bareFrame(w.window, name);
  glFinish();
  times.firstFrame = nowSeconds() - t3;
  closeProgramWindow(w);
  times.setUp = t1 - t0;
  times.total = t2 - t0;
  return true;
}

}  // namespace

bool benchStartUp(const Options& o, const std::string& tourDir, Table& t) {
  if (!enterTour(tourDir)) return false;
  const int rounds = o.rounds ? o.rounds : (o.small ? 2 : 21);
  StartUpTimes x, y;
  if (!startUpToFirstMenu(x) || !setUpAndDecode(y)) return false;  // warm-up
  std::vector<double> full, floor, fullSetUp, floorSetUp, decode, loads, menuFrames, bareFirst;
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 2; ++k) {
      if ((r + k) % 2 == 0) {
        if (!startUpToFirstMenu(x)) return false;
        full.push_back(x.total);
        fullSetUp.push_back(x.setUp);
        loads.push_back(x.loads);
        menuFrames.push_back(x.total - x.setUp - x.loads);
      } else {
        if (!setUpAndDecode(y)) return false;
        floor.push_back(y.total);
        floorSetUp.push_back(y.setUp);
        decode.push_back(y.total - y.setUp);
        bareFirst.push_back(y.firstFrame);
      }
    }
  }
  heading(t, "3. Start-up to the first menu frame: " + std::to_string(kBenchRooms) +
                 " rooms (10 icons, title, button), " + std::to_string(rounds) +
                 " rounds (median [min-max])");
  row(t, "start-up to first menu frame (+ glFinish)", milliseconds(spreadOf(full)));
  row(t, "  of which SDL + window + context + GL state", milliseconds(spreadOf(fullSetUp)));
  row(t, "  of which loads (decode + upload, 12 pictures)", milliseconds(spreadOf(loads)));
  row(t, "  of which first menuFrame (+ glFinish)", milliseconds(spreadOf(menuFrames)));
  row(t, "floor: set-up + IMG_Load of the 12 pictures", milliseconds(spreadOf(floor)));
  row(t, "  of which SDL + window + context + GL state", milliseconds(spreadOf(floorSetUp)));
  row(t, "  of which decoding", milliseconds(spreadOf(decode)));
  row(t, "outside the floor: least first frame (quad + swap)", milliseconds(spreadOf(bareFirst)),
      "on the floor's new context");
  ratioRow(t, "start-up / floor", spreadOf(ratios(full, floor)), 1.20);
  ratioRow(t, "start-up / (floor + least first frame)",
           spreadOf(ratios(full, sums(floor, bareFirst))), 0);
  return true;
}
