// Opening the tour's files. Every file the program reads (the room list, the descriptions,
// the pictures) is opened here, so that no file can stall the program: a named pipe or a
// device in place of a picture is refused, not waited on.
#pragma once

#include <string>

// Opens path for reading without blocking (O_NONBLOCK, then fstat) and takes only a regular
// file. Returns the descriptor, in blocking mode again, or -1 with the reason in error.
int openTourFile(const std::string& path, std::string& error);

// Makes the file at path readable where the platform keeps the tour elsewhere (the web
// build fetches it each time it is opened); on the desktop there is nothing to do.
// Called by openTourFile before it opens the file.
void fetchTourFile(const std::string& path);

// Lets the platform drop its copy of the file at path once it is open (the web build
// removes it from its in-memory file system, so memory does not grow with each room seen;
// what is open stays readable). On the desktop there is nothing to do.
void releaseTourFile(const std::string& path);
