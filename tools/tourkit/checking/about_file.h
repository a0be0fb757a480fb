// The about file build keeps in a tour's data/ beside the program's files (kAboutFile, TOML),
// which the program never reads: what the tools show of a built tour that its files do not say.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tourkit {

struct AboutRoom {
  std::string name;  // as the description names the room; "" where unknown
  // Each point's heading as build turned its panorama, in point order: degrees
  // counterclockwise from +x as the mini-map shows it (the written one, else from the photo's
  // compass and the room's north, else 0).
  std::vector<double> headings;
  double north = 0;  // where compass north lies on the plan, counterclockwise from +x
  bool northKnown = false;
  // The room's floor plan: the picture's path as build found it (absolute), its top-left
  // corner and its width in plan units; no picture for none.
  std::string floorPlan;
  double floorPlanX = 0, floorPlanY = 0, floorPlanWidth = 0;
};

struct About {
  std::string title;
  std::map<std::string, AboutRoom> rooms;  // by the room's folder under data/
};

// The file's text:
//
//   title = "The Mill"
//
//   [headings]         # per room folder, one per point in point order
//   hall = [0.0, 90.0, 225.0]
//
//   [north]            # per room folder, only where the description says
//   hall = 90.0
//
//   [rooms]            # the rooms' names, per room folder
//   hall = "The Hall"
//
//   [floor-plans]      # per room folder, only where the description gives one
//   hall = { picture = "/home/me/mill/plans/ground.png", at = [-2.0, -3.0], width = 20.0 }
std::string aboutText(const About& about);

// Reads the about file at path. False, with about empty, where the file is not there, is
// over 1 MiB, breaks the parser's limits (toml_limits.h) or is not TOML. A value of another
// type is left out, never an error (the file may be older than this reader, or edited by
// hand): a name that is not a string, a list of headings holding anything but finite numbers,
// a north that is not one, a floor plan without a picture, a place of two finite numbers and
// a width of one above 0.
bool readAboutFile(const std::string& path, About& about);

}  // namespace tourkit
