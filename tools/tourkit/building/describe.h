// `ostrivane-tour init`: a first description of a tour from a folder of photos, for the
// author to adjust. One room per subfolder (one room when the photos lie at the top), named
// after its folder; one point per photo, in name order, with an id from its name, in a row 2
// plan units apart and linked in a chain by id; heading from the photos' compass where they
// have one; a comment on each point saying what build will make of its photo. What it writes
// builds as it stands: a photo build would refuse is left in as a comment that says why, in a
// row of its own, with the turn its EXIF focal length gives; taken in and reordered, the
// points keep their places and links.
#pragma once

#include <string>

namespace tourkit {

struct DescribeCounts {
  int rooms = 0, points = 0, setAside = 0;  // set aside: photos left as comments
};

// The description of the photos under folder, with paths relative to the folder the
// description is written in. False with the reason when the folder holds no photo.
bool describePhotos(const std::string& folder, const std::string& descriptionFolder,
                    std::string& text, DescribeCounts& counts, std::string& error);

}  // namespace tourkit
