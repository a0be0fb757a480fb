// The folder of plan pictures that `ostrivane-tour plan` writes: one PNG per room the menu
// shows (checking/plan_picture.h draws each), put in place as a result folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tour/window_geometry.h"
#include "tourkit/checking/tour_reader.h"

namespace tourkit {

// Rooms the menu shows, and so the rooms that get a plan: icons 0 to 9 lie in the window.
inline constexpr std::size_t kMenuRooms = kMenuIcons;

// The file name of the picture of each room the menu shows, in the output directory: the
// room's name with '/' and control bytes replaced by '_' (cut to 200 bytes), + ".png"; names
// that would clash, be empty or were cut get the room's number in front.
std::vector<std::string> planFileNames(const TourRead& tour);

// Writes the plan of every room the menu shows into outDir, all or nothing, as a result folder
// (result_folder.h): an outDir that exists must be one this command made (it holds the
// marker file) or be empty, and must not lie inside the tour's data/; files the author put
// there are carried over; a plan edited since is replaced only when forced.
// progress, when set, is called with each file written. Returns false with the reason.
bool writePlans(const TourRead& tour, const std::string& outDir, bool force, std::string& error,
                const std::function<void(const std::string&)>& progress = {});

}  // namespace tourkit
