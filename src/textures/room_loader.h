// Loading a whole room: its description (tour/room_file.h) read as it streams, each panorama
// it names made a texture (textures/texture.h) as soon as its line is read; and letting the
// room go again.
#pragma once

#include <string>

#include "tour/tour.h"

// Reads directory + "info.rm" (directory ends in "/") as it streams and loads every picture
// it names through loadTexture as soon as its line is read. A file that cannot be opened
// reads as empty. Problems that would keep the room from being shown are named on standard
// error, once. Where the platform loads in the background (tour/platform.h), only the
// panorama point 0 shows is loaded here, after the whole file is read; the others get
// reserved texture names, filled by the platform as they arrive, nearest first.
Room loadRoom(const std::string& directory);

// Stops the platform's loading of the room's panoramas, deletes the room's textures, all in one
// call (unloadTextures), and empties it (currentPoint 0).
void releaseRoom(Room& room);
