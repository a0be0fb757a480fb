// The room list "data/rooms.inf": one room directory name per line, and where each room's
// files lie under data/.
#pragma once

#include <string>
#include <vector>

#include "tour/text.h"

// One name per line, empty lines included; a last line without LF counts if it is not empty.
std::vector<std::string> parseRoomNames(LineSource& lines);

// Reads "data/rooms.inf" from the working directory as it streams. A list that cannot be
// opened gives no rooms, with one line on standard error saying where it was looked for; a
// read error keeps the rooms read before it.
std::vector<std::string> loadRoomNames();

inline std::string roomIconPath(const std::string& name) { return "data/" + name + "/icon.jpg"; }
inline std::string roomDirectory(const std::string& name) { return "data/" + name + "/"; }

