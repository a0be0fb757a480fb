// The benchmark's sections, one file each (room_load.cpp, frame.cpp, start_up.cpp,
// memory.cpp), and what they share: the run's options and a few steps more than one of
// them takes. Each section adds its heading and rows to the table and returns false when a
// measurement could not be made or came out wrong; the table then says so.
#pragma once

#include <set>
#include <string>

#include "statistics.h"
#include "tour/tour.h"

struct SDL_Window;

#ifndef OSTRIVANE_GLRECORD
#define OSTRIVANE_GLRECORD "ostrivane_glrecord"
#endif

struct Options {
  bool small = false;  // the small tour and few rounds: keeps the code running, no more
  std::string cacheDir;
  std::string recorder = OSTRIVANE_GLRECORD;  // the GL call recorder the frame section runs
  std::set<std::string> only;                 // sections to run; empty: all
  int rounds = 0;                             // 0: the size's default
};

// 1. loadRoom against decoding alone and decoding with a bare upload.
bool benchRoomLoad(const Options& o, const std::string& tourDir, Table& t);
// 2. viewerFrame against the replay of its own GL calls and against one bare quad; needs
// the program's window open.
bool benchFrame(const Options& o, const std::string& tourDir, SDL_Window* window, Table& t);
// 3. start-up to the first menu frame against set-up and decoding alone; opens and closes
// its own windows, so it runs while no other window is open.
bool benchStartUp(const Options& o, const std::string& tourDir, Table& t);
// 4. resident memory over 100 choices of the benchmark room.
bool benchMemory(const Options& o, const std::string& tourDir, Table& t);

// 5. a sphere room: its frame against the bare frame, its first frame against decoding and
// uploading its tiles, and resident memory over walks between its points; needs the program's
// window open, and makes its own tour in the cache.
bool benchSphere(const Options& o, SDL_Window* window, Table& t);

// "ostrivane_bench: what" on standard error.
void progress(const char* what);
// chdir into the tour (the program reads its files from the working directory); says why
// on standard error when it cannot.
bool enterTour(const std::string& tourDir);
// One full-window quad of the texture, the part of a panorama the viewer shows at offset 0,
// then the swap: the least frame.
void bareFrame(SDL_Window* window, TextureId texture);
