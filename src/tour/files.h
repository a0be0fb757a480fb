// Opening the tour's files. Every file the program reads (the room list, the descriptions,
// the pictures) is opened here, so that no file can stall the program: a named pipe or a
// device in place of a picture is refused, not waited on.
#pragma once

#include <string>

// Opens path for reading without blocking (O_NONBLOCK, then fstat) and takes only a regular
// file. Returns the descriptor, in blocking mode again, or -1 with the reason in error.
int openTourFile(const std::string& path, std::string& error);
