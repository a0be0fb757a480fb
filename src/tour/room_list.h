// The room list "data/rooms.inf": one room directory name per line.
#pragma once

#include <string>
#include <vector>

#include "tour/data_layout.h"
#include "tour/text.h"

// One name per line, empty lines included; a last line without LF counts if it is not empty.
std::vector<std::string> parseRoomNames(LineSource& lines);

// Reads "data/rooms.inf" from the working directory as it streams. A list that cannot be
// opened gives no rooms, with one line on standard error saying where it was looked for; a
// read error keeps the rooms read before it.
std::vector<std::string> loadRoomNames();

// The text of a room list naming these rooms, one per line.
std::string roomListText(const std::vector<std::string>& names);
