// The desktop has no address: its window shows what the mouse and keys chose, and nothing
// outside the run asks it to go anywhere (its command line is not read).
#include "app/address.h"

void offerRooms(const std::vector<std::string>&) {}

PlaceRequest startRequest() { return {}; }

PlaceRequest takeRequest() { return {}; }

void refuseRequest(const PlaceRequest&, OpenResult) {}

void showMenu() {}

void showViewer(int, const Room&, const ViewerState&, const SphereViewState*) {}
