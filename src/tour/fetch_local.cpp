// On the desktop the tour's files are where the program opens them.
#include "tour/files.h"

void fetchTourFile(const std::string&) {}
