// Where a tour's files lie, relative to the tour's folder (the program's working directory):
// every path the program opens and the tools read or write is made here.
//   data/rooms.inf          the room list, one room folder name per line
//   data/title.jpg          the title screen
//   data/menu.jpg           the viewer's return button
//   data/NAME/icon.jpg      a room's icon on the title screen
//   data/NAME/info.rm       a room's description (pictures, points, links)
//   data/NAME/...           the pictures its description names
#pragma once

#include <string>

inline constexpr char kDataFolder[] = "data";
inline constexpr char kRoomListName[] = "rooms.inf";
inline constexpr char kTitleName[] = "title.jpg";
inline constexpr char kMenuButtonName[] = "menu.jpg";
inline constexpr char kIconName[] = "icon.jpg";
inline constexpr char kRoomFileName[] = "info.rm";

inline constexpr char kRoomListPath[] = "data/rooms.inf";
inline constexpr char kTitlePath[] = "data/title.jpg";
inline constexpr char kMenuButtonPath[] = "data/menu.jpg";

// "data/" + name + "/": the folder of the room listed as name, ending in "/".
inline std::string roomDirectory(const std::string& name) {
  return std::string(kDataFolder) + "/" + name + "/";
}
inline std::string roomIconPath(const std::string& name) { return roomDirectory(name) + kIconName; }
inline std::string roomFilePath(const std::string& name) {
  return roomDirectory(name) + kRoomFileName;
}
