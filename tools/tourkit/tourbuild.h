// Making a whole tour from a description: the pictures in parallel on every core, the text
// files, all written in a new folder beside the tour and renamed into place at the end.
// The previous build's marker file lists what it wrote and under which key (a digest of each
// photo's content and its settings), so a picture whose key is unchanged is taken over
// without any picture work, and a folder holding anything else is never replaced.
#pragma once

#include <string>
#include <vector>

#include "tourkit/description.h"

inline constexpr const char* kBuildMarker = ".ostrivane-tour-build";

struct BuildSettings {
  std::string description;  // the TOML file
  std::string tour;         // the folder that gets data/ and the marker
  int jobs = 0;             // pictures made at once; 0 for one per core
};

// The point's plan coordinate as the room file states it: the shortest decimal that reads
// back (with atof, as a 32-bit float) as the float nearest to v.
std::string planNumber(double v);

// The room file that build writes for a room whose pictures are named by pictures (one per
// point, in point order; equal names are one picture).
std::string roomFileText(const RoomDescriptionEntry& room,
                         const std::vector<std::string>& pictures);

// Checks the photos of a description that reads well: each must be a picture libvips reads,
// and each panorama photo a full turn (at least 2:1). Appends one error per fault.
void checkPhotos(const std::string& path, const TourDescriptionFile& tour,
                 std::vector<DescriptionError>& errors);

// Checks that every point of each room can be shown: the viewer opens a room at point 0
// and reaches the others only by presses on the mini-map (the viewer's own hit test says
// which). Appends one error per point that no sequence of presses reaches.
void checkReachable(const std::string& path, const TourDescriptionFile& tour,
                    std::vector<DescriptionError>& errors);

// Whether the folder may be replaced by a build: it does not exist, is empty, or holds only
// what the previous build's marker lists. False with the reason when not.
bool mayReplace(const std::string& tour, std::string& reason);

// Takes SIGINT, SIGTERM and SIGHUP on a thread of their own, so that an interrupted build
// removes its unfinished folder before it ends (status 128 + the signal). Call before any
// other thread starts (libvips' included): the threads started later inherit the mask.
void catchInterrupts();

// The unfinished folder that an interrupt caught by catchInterrupts removes before the program
// ends; "" for none.
void setUnfinishedFolder(const std::string& path);

// Runs the whole build. Prints description errors, refusals and failures on standard error
// and returns the exit status (0 done, 1 refused or failed).
int runBuild(const BuildSettings& settings);
