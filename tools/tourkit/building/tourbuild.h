// Making a whole tour from a description: the pictures in parallel on every core, the text
// files, all written in a new data/ beside the tour's and exchanged with it at the end (see
// result_folder.h). The marker in data/ lists what the build wrote, with a digest of each
// file and the key it was made from (a digest of the photo's content and its settings), so a
// picture whose key is unchanged, and whose file is as it was written, is taken over without
// any picture work; a file in data/ that the build did not make is carried over.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tourkit/description/description.h"
#include "tourkit/base/finding.h"
#include "tourkit/publishing/result_folder.h"

namespace tourkit {

struct BuildSettings {
  std::string description;  // the TOML file
  std::string tour;         // the folder that gets data/ and the marker
  int jobs = 0;             // pictures made at once; 0 for one per core
  bool force = false;       // replace files of the tour edited since the last build
};

// The point's plan coordinate as the room file states it: the shortest decimal that reads
// back (with atof, as a 32-bit float) as the float nearest to v.
std::string planNumber(double v);

// Checks the photos of a description that reads well: each must be a picture libvips reads,
// and each panorama photo a full turn (at least 2:1). Appends one error (BadPhoto) per fault.
void checkPhotos(const std::string& path, const TourDescriptionFile& tour,
                 std::vector<Finding>& errors);

// Checks that every point of each room can be shown: the viewer opens a room at point 0
// and reaches the others only by presses on the mini-map (the viewer's own hit test says
// which). Appends one error (Unreachable) per point that no sequence of presses reaches, and
// to warnings, when given, one (CoveredPoint) per point whose circle is mostly under another's.
void checkReachable(const std::string& path, const TourDescriptionFile& tour,
                    std::vector<Finding>& errors, std::vector<Finding>* warnings = nullptr);

// Whether a build may write into the tour folder: it does not exist, is empty, or holds a
// data/ that an earlier build made (its marker is there, or the first form of the marker
// beside it, whose listing is returned). False with the reason when not.
bool mayBuildInto(const std::string& tour, std::set<std::string>& firstListing,
                  std::string& reason);

// Runs the whole build. Prints description errors, refusals and failures on standard error
// and returns the exit status (0 done, 1 refused or failed).
int runBuild(const BuildSettings& settings);

}  // namespace tourkit
