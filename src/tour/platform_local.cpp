// On the desktop the tour's files are where the program opens them, and pictures are
// decoded here (tour/picture.cpp), and a room loads whole: the platform hooks of
// tour/platform.h do nothing.
#include "tour/platform.h"

void fetchTourFile(const std::string&) {}

void releaseTourFile(const std::string&) {}

bool platformDecodePicture(const std::string&, const PictureHeader&, int, int, RgbPicture&) {
  return false;
}

bool platformLoadsInBackground() { return false; }

bool platformMayHaveSphereFile(const std::string&) { return true; }

bool platformShowsSpheresByView() { return false; }

void platformFetchAhead(const std::vector<std::string>&, std::size_t) {}

bool platformFileArrived(const std::string&) { return true; }

void platformAskForFrames() {}

void platformLoadInBackground(const std::vector<std::pair<std::uint32_t, std::string>>&, bool) {}

void platformForgetBackground() {}

void platformLoadNow(std::uint32_t) {}

void platformMenuShown(bool) {}
