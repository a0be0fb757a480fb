// The sample tour's flat pictures: the title screen with a drawn plan of the building, the
// room icons, the return button and the name plates that the panoramas show on the walls.
// All of them are drawn by tourkit's artwork, as every built tour's are; this file only says
// what the sample building looks like from above.
#pragma once

#include "sample_tour/image.h"
#include "sample_tour/plan.h"
#include "tourkit/artwork/artwork.h"

namespace sampletour {

using tourkit::artworkFontFound;
using tourkit::releaseArtwork;

RgbImage titlePicture(const Plan& plan);
RgbImage roomIcon(const Plan& plan, int room);
RgbImage menuButton();
// The name plate of a room, mapped over its plaques (1.9 by 0.38 metres) on the walls.
RgbImage namePlate(const RoomPlan& room);

}  // namespace sampletour
