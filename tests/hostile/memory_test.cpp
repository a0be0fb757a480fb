// Memory across room changes: a room of large panoramas chosen and left again and again.
// Mesa's software renderer keeps textures in the process's own memory, so textures that a
// room change failed to delete show in its resident size.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "hostile/hostile_tour.h"
#include "hostile/jpeg_writer.h"

namespace {
// A field of the process's status in KiB (VmRSS: resident now, VmHWM: the most it has been
// resident), or -1 when it cannot be read.
long statusKiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}
long residentKiB(pid_t pid) { return statusKiB(pid, "VmRSS"); }

constexpr int kVisits = 50;
constexpr long kAllowedGrowthKiB = 8 * 1024;
}  // namespace

TEST_F(HostileTour, ResidentMemoryStaysFlatOverManyVisitsToARoomOfLargePictures) {
  const std::string room = tour + "/data/big/";
  writeSolidJpeg(room + "icon.jpg", 16, 8, {200, 200, 200});
  std::string info;
  for (int i = 0; i < 3; ++i) {
    writeFile(room + "p" + std::to_string(i) + ".jpg", encodeJpeg(4096, 2048, JpegKind::Rgb, 60));
    info += "p" + std::to_string(i) + ".jpg\n";
  }
  writeFile(room + "info.rm", info + "-\n0\n0\n0\n1\n0\n1\n2\n0\n2\n-\n0\n1\n1\n2\n");
  writeRoomList("big\n");
  ASSERT_TRUE(start());

  long afterFirst = -1, afterLast = -1;
  for (int visit = 1; visit <= kVisits; ++visit) {
    ASSERT_TRUE(chooseRoom(0)) << "visit " << visit;
    ASSERT_TRUE(returnToMenu()) << "visit " << visit;
    // Measured in the menu, where the room just left is still loaded.
    const long rss = residentKiB(session.program.pid);
    ASSERT_GT(rss, 0);
    if (visit == 1) afterFirst = rss;
    afterLast = rss;
  }
  closeAndExpectCleanExit();
  expectComplaints({});
  RecordProperty("rss_after_first_kib", std::to_string(afterFirst));
  RecordProperty("rss_after_last_kib", std::to_string(afterLast));
  std::printf("resident memory after visit 1: %ld KiB, after visit %d: %ld KiB\n", afterFirst,
              kVisits, afterLast);
#ifdef OSTRIVANE_SANITIZED
  // The address sanitizer holds freed blocks in its quarantine and keeps allocator pools of
  // its own, so resident size there is not the program's; the leak check at the orderly
  // shutdown above stands in for this assertion in that build.
  return;
#endif
  EXPECT_LE(afterLast - afterFirst, kAllowedGrowthKiB)
      << "resident memory grew by " << (afterLast - afterFirst) << " KiB over " << kVisits
      << " visits";
}

TEST_F(HostileTour, PicturesThatLieAboutTheirSizeAreRefusedWithinLittleMemory) {
  // The title, a room's icon and each of its panoramas claim 65280 by 65023 pixels in a few
  // hundred bytes (the picture fuzzer's find and its kin): each is named and refused from its
  // header, and the program's peak resident memory stays that of the same tour with small
  // pictures in their place (Mesa's software renderer alone takes most of it).
  const SizeLie lies[] = {SizeLie::Tem, SizeLie::Restart, SizeLie::FillBytes, SizeLie::Baseline,
                          SizeLie::AfterLargeComment};
  const std::string room = tour + "/data/lies/";
  auto writeTour = [&](bool lying) {
    auto picture = [&](const std::string& path, SizeLie lie) {
      if (lying)
        writeFile(path, sizeLieJpeg(lie));
      else
        writeSolidJpeg(path, 64, 32, kButtonColour);
    };
    picture(tour + "/data/title.jpg", SizeLie::Tem);
    picture(room + "icon.jpg", SizeLie::Baseline);
    std::string info, points;
    for (std::size_t i = 0; i < std::size(lies); ++i) {
      picture(room + "p" + std::to_string(i) + ".jpg", lies[i]);
      info += "p" + std::to_string(i) + ".jpg\n";
      points += std::to_string(i) + "\n0\n" + std::to_string(i) + "\n";
    }
    writeFile(room + "info.rm", info + "-\n" + points + "-\n");
    writeRoomList("lies\n");
  };
  // The peak resident memory of a run that loads every picture, in KiB.
  auto peakOfARun = [&]() -> long {
    std::string error;
    if (!startSession(session, tour, {}, error)) {
      ADD_FAILURE() << error;
      return -1;
    }
    if (!chooseRoom(0)) return -1;
    const long peak = statusKiB(session.program.pid, "VmHWM");
    closeAndExpectCleanExit();
    return peak;
  };
  writeTour(false);
  const long small = peakOfARun();
  ASSERT_GT(small, 0);
  expectComplaints({});
  endSession(session);
  session.program = Program{};

  writeTour(true);
  const long lying = peakOfARun();
  ASSERT_GT(lying, 0);
  std::vector<Complaint> complaints = {{"data/title.jpg", "picture too large"},
                                       {"data/lies/icon.jpg", "picture too large"}};
  for (std::size_t i = 0; i < std::size(lies); ++i)
    complaints.push_back({"data/lies/p" + std::to_string(i) + ".jpg", "picture too large"});
  expectComplaints(complaints);
  std::printf("peak resident memory: %ld KiB with small pictures, %ld KiB with lying ones\n", small,
              lying);
#ifndef OSTRIVANE_SANITIZED
  EXPECT_LT(lying - small, 8 * 1024) << "peak resident memory above the same tour's";
#endif
}
