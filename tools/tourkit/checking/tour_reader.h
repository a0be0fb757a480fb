// A whole tour read as the program reads it, for the authors' checks and plans: the room
// list, each room's description with the line of every entry, and every picture the program
// would open, with its size from its header (or, on request, from decoding it in full).
// Everything of the format is read through src/tour and src/menu; this file only walks the
// tree and notes what it finds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tour/data_layout.h"
#include "tour/files.h"
#include "tour/room_file.h"
#include "tour/room_list.h"
#include "tour/sphere_file.h"
#include "tour/text.h"

namespace tourkit {

enum class PictureRole { Title, Button, Icon, Panorama, SphereTile };

// One picture file the program opens, once per place that names it.
struct PictureRead {
  PictureRole role = PictureRole::Panorama;
  int room = -1;         // index into TourRead::rooms for icons and panoramas
  std::string name;      // as named: the line of "info.rm", or the fixed name ("icon.jpg")
  std::string path;      // as the program opens it, relative to the tour ("data/hall/a.jpg")
  std::string listedIn;  // the file whose line names it; "" for the fixed names
  int line = 0;          // that line, from 1; 0 for the fixed names

  bool opened = false;
  std::string openError;      // why it could not be opened (strerror or the opener's reason)
  std::string suggestion;     // an existing name the author may have meant, "" if none
  std::string suggestionWhy;  // what differs: "another case", "a blank at the end", ...

  bool sized = false;  // width and height are known (from the header or from decoding)
  std::int64_t width = 0, height = 0;
  std::string formatError;  // the header is neither JPEG nor PNG, cannot be read by its
                            // decoder, or claims more than the program decodes
  int orientation = 0;      // a JPEG's EXIF orientation tag, 1 to 8 (the program ignores it);
                            // 0 where there is none or it cannot be read

  bool decoded = false;       // with decoding on: it was decoded (successfully or not)
  std::string decodeError;    // it does not decode, and why
  std::string decodeWarning;  // it decodes, with damage (cut short)
};

struct RoomRead {
  std::string name;       // line of "data/rooms.inf", unchanged
  std::string shownName;  // the name build gave the room (its about file), or ""
  // From the about file too: each point's heading as build turned its panorama (degrees
  // counterclockwise from +x as the mini-map shows it), empty where unknown or where their
  // count is not the description's point count (a room edited since); and where compass
  // north lies on the plan, the same way, where the description said.
  std::vector<double> headings;
  double north = 0;
  bool northKnown = false;
  // The floor plan laid under the room's plan (the about file's): its picture's path, "" for
  // none, its top-left corner and width in plan units.
  std::string floorPlan;
  double floorPlanX = 0, floorPlanY = 0, floorPlanWidth = 0;
  int listLine = 0;       // that line, from 1
  std::string directory;  // "data/" + name + "/"
  bool directoryFound = false;
  std::string suggestion, suggestionWhy;  // for a directory that is not there

  std::string infoPath;  // directory + "info.rm"
  bool infoOpened = false;
  std::string infoError;
  std::string infoSuggestion, infoSuggestionWhy;
  RoomDescription description;  // read with the text of each number line kept
  int lastLine = 0;             // lines of the file, up to the end of all that is read
  int longLine = 0;             // first line of info.rm longer than kLongestLine, or 0
  int textAfterLine = 0;        // first line holding text after the end of section 3, or 0
  std::string textAfter;        // that line

  int icon = -1;               // index into TourRead::pictures
  std::vector<int> panoramas;  // index into TourRead::pictures of each listed picture

  // A sphere room's tile file (directory + "sphere.rm"), where there is one.
  bool sphereFound = false;
  std::string spherePath;
  std::string sphereError;  // it is there but cannot be opened
  SphereFile sphere;        // the blocks read whole
  int sphereFaultLine = 0;  // the first fault's line, 0 for none
  std::string sphereFault;
  int sphereLastLine = 0;
  std::vector<int> tiles;  // index into TourRead::pictures of each tile, block after block
};

// What build keeps in a tour's data/ beside the program's files, which the program never
// reads: its marker (what it wrote, with digests) and its about file (the tour's title, and by
// room folder each room's name, its points' headings and its north, TOML; about_file.h), which
// the tools read for the names they show and the plan's headings.
inline constexpr const char* kBuildMarker = ".ostrivane-tour-build";
inline constexpr const char* kAboutFile = ".ostrivane-tour.toml";

// Bytes of a line of rooms.inf or info.rm that the tools keep: the rest of a longer line is
// read past (and reported), so a file of one endless line costs neither memory nor pages of
// output.
inline constexpr std::size_t kLongestLine = 4096;

struct TourRead {
  std::string root;        // the directory that holds data/
  std::string builtTitle;  // the title build wrote the tour with (its about file), or ""
  bool listOpened = false;
  int listLongLine = 0;  // first line of the room list longer than kLongestLine, or 0
  std::string listError;
  std::string listSuggestion, listSuggestionWhy;
  // The rooms the menu shows (the first kMenuIcons lines); the lines after them are counted,
  // never kept, so a list of a million lines costs no more than one of ten.
  std::vector<RoomRead> rooms;
  std::size_t roomsPastMenu = 0;      // rooms listed after those
  std::string firstPastMenu;          // the first of them, as listed (up to kLongestLine bytes)
  std::vector<PictureRead> pictures;  // title, button, then per room its icon and panoramas
  int title = -1, button = -1;
  // Files read that lie outside the tour through a symbolic link: the path as the program
  // opens it, and where it really is. A site made with `web` leaves them out.
  struct Outside {
    std::string path, target;
  };
  std::vector<Outside> outside;
};

struct ReadOptions {
  bool decode = false;   // decode every picture in full, not only its header
  unsigned threads = 0;  // workers for decoding; 0 for one per core
};

// Reads the tour under root. Returns false only when root itself is not a readable
// directory (error says why); every fault inside the tour is left in the result.
bool readTour(const std::string& root, const ReadOptions& options, TourRead& out,
              std::string& error);

// Fills tour.builtTitle, and the shownName, headings and north of each room in tour.rooms
// (after their descriptions are read), from the file build keeps in tour.root's data/
// (.ostrivane-tour.toml); leaves them empty and unknown where the file is not there, not TOML
// or says nothing of them. readTour calls it; web asks it for the title alone.
void readAbout(TourRead& tour);

// Decodes the picture at path (relative to root) into 8-bit RGB rows, scaled down to at most
// maxWidth by maxHeight keeping its shape. Returns false with the reason in error.
struct SmallPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows of width * 3 bytes, rounded up to 4
};
bool decodeSmall(const std::string& root, const std::string& path, int maxWidth, int maxHeight,
                 SmallPicture& out, std::string& error);

}  // namespace tourkit
