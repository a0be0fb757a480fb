// Making a whole tour from a description: the pictures in parallel on every core, the text
// files, all written in a new data/ beside the tour's and exchanged with it at the end (see
// publishing/result_folder.h). The marker in data/ lists what the build wrote, with a digest of
// each file and the key it was made from (a digest of the photo's content and its settings),
// so a picture whose key is unchanged, and whose file is as it was written, is taken over
// without any picture work; a file in data/ that the build did not make is carried over.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tourkit/base/finding.h"

namespace tourkit {

struct BuildSettings {
  std::string description;  // the TOML file
  std::string tour;         // the folder that gets data/, as given
  int jobs = 0;             // pictures made at once; 0 for one per core
  bool force = false;       // replace files of the tour edited since the last build
  // A tour made only to be looked at (plan of a description): points that no press reaches
  // do not stop it, and it is neither shown in progress nor summed up.
  bool preview = false;
  // Where the build's lines go, each without its line end: what it says on standard error
  // (findings, refusals, failures) and its closing summary (standard output). Unset, they are
  // printed there; with a message sink, progress is not shown at all.
  std::function<void(const std::string&)> message;
  std::function<void(const std::string&)> summary;
};

// What build says of the description, with nothing written: every error and warning it
// would give before making a picture, in the order of their places. Needs startPictures.
std::vector<Finding> checkDescription(const std::string& description);

// Runs the whole build. Says description errors, refusals and failures (on standard error
// unless settings.message takes them) and returns the exit status (0 done, 1 refused or failed).
int runBuild(const BuildSettings& settings);

}  // namespace tourkit
