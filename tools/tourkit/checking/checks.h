// The checks of `ostrivane-tour check`: from a read tour to findings, one function per
// concern, each testable on a tour made in a test.
#pragma once

#include <string>
#include <vector>

#include "tourkit/base/finding.h"
#include "tourkit/checking/reachability.h"
#include "tourkit/checking/tour_reader.h"

namespace tourkit {

// Every finding of the tour, in the order an author reads the tour: the room list (with the
// rooms' directories and icons, which its lines name), the title and the return button,
// then each room's description in line order (with the pictures its lines name).
std::vector<Finding> checkTour(const TourRead& tour);

// The findings of one room's description and of the pictures it names, in line order.
// When reach is given, it receives the room's reachability (empty for an unreadable room).
std::vector<Finding> checkRoom(const TourRead& tour, std::size_t room,
                               Reachability* reach = nullptr);

// What check says of a file read through a link that leads out of the tour.
std::string outsideMessage(const TourRead::Outside& outside);

// Turns every warning into an error (--werror).
void warningsAsErrors(std::vector<Finding>& findings);

}  // namespace tourkit
