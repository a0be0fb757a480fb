// The sample tour as an author's photos would be: a folder per room holding its panoramas as
// JPEG photos, and library.toml describing them in the form `ostrivane-tour init` writes, with
// the plan's own places and links, so that `ostrivane-tour build` makes the sample again and
// `ostrivane-tour edit` opens it.
#pragma once

#include <string>

#include "sample_tour/plan.h"

namespace sampletour {

inline constexpr char kPhotosDescription[] = "library.toml";

// A point's photo, relative to the description's folder: ROOM/viewN.jpg.
std::string photoPath(const RoomPlan& room, std::size_t point);

// The description of the photos: title, north, and per room its name, its links by point id
// and each point's id, photo and place.
std::string photosDescription(const Plan& plan);

}  // namespace sampletour
