// Naming the plan pictures and writing them all, or none, as a result folder.
#include "tourkit/publishing/plan_folder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "tour/data_layout.h"
#include "tour/text.h"
#include "tourkit/checking/plan_picture.h"
#include "tourkit/publishing/result_folder.h"

namespace fs = std::filesystem;

namespace tourkit {

namespace {
const char kMarker[] = ".ostrivane-plan";  // in every directory of plans this command made
}  // namespace

std::vector<std::string> planFileNames(const TourRead& tour) {
  // Bytes of a room's name kept in its file name: with "room N-" before it and ".png" after,
  // well within the 255 bytes a file name may have.
  constexpr std::size_t kMaxNameBytes = 200;
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < std::min(tour.rooms.size(), kMenuRooms); ++i) {
    std::string n = tour.rooms[i].name;
    for (char& c : n)
      if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    std::string lowered = n;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A name longer than a file name may be is cut (at a character's start) to leave room.
    if (n.size() > kMaxNameBytes) {
      std::size_t cut = kMaxNameBytes;
      while (cut > 0 && (static_cast<unsigned char>(n[cut]) & 0xC0) == 0x80) --cut;
      n = "room" + std::to_string(i) + "-" + n.substr(0, cut);
    }
    if (n.empty() || n == "." || n == ".." || n[0] == '.' || taken.count(lowered))
      n = "room" + std::to_string(i) + "-" + n;
    lowered = n;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    taken.insert(lowered);
    names.push_back(n + ".png");
  }
  return names;
}

bool writePlans(const TourRead& tour, const std::string& outDir, bool force, std::string& error,
                const std::function<void(const std::string&)>& progress) {
  std::error_code ec;
  const fs::path target = plainFolder(outDir);
  if (target.empty()) {
    error = ::quoted(outDir) + ": not a folder to write plans in";
    return false;
  }
  // The plans never go inside the tour's data/, which the program reads.
  const fs::path data =
      fs::weakly_canonical(fs::path(tour.root.empty() ? "." : tour.root) / kDataFolder, ec);
  const fs::path realTarget = fs::weakly_canonical(target, ec);
  if (!ec && liesInside(realTarget, data)) {
    error = ::quoted(outDir) + ": lies inside the tour's " + kDataFolder +
            "/; write the plans elsewhere";
    return false;
  }
  ResultFolder result({"ostrivane-tour plan",
                       kMarker,
                       {"made by ostrivane-tour plan; it replaces this directory when run again"}});
  if (!result.open(target, "", force, error)) return false;
  const std::vector<std::string> names = planFileNames(tour);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!writeRoomPlan(tour, i, (result.staging() / names[i]).string(), error)) return false;
    if (progress) progress((target / names[i]).string());
  }
  return result.finish(error);
}

}  // namespace tourkit
