// Reading a sphere room's tile file: the blocks, the tiles' places, and each fault at its line.
#include "tour/sphere_file.h"

#include <gtest/gtest.h>

namespace {
// Gathers the parser's result with its out-parameters: the sphere file, the line of a fault and
// the fault's text.
struct Parsed {
  bool ok = false;
  SphereFile file;
  int line = 0;
  std::string fault;
};

Parsed parse(const std::string& bytes) {
  LineSource lines = linesFromBytes(bytes);
  Parsed p;
  p.ok = parseSphereFile(lines, p.file, p.line, p.fault);
  return p;
}

// Yields count lines stem0.jpg, stem1.jpg and so on, each ending in LF.
std::string names(int count, const std::string& stem = "t") {
  std::string text;
  for (int i = 0; i < count; ++i) text += stem + std::to_string(i) + ".jpg\n";
  return text;
}
}  // namespace

TEST(SphereFile, BlocksGiveEachTileItsPlaceAndTheTextReadsBack) {
  const Parsed p = parse("8192\n4096\n2048\n" + names(8) + "-\r\n3000\n1500\n1024\n" +
                         names(6, "u") + "-\neof\nanything after the end\n");
  ASSERT_TRUE(p.ok) << p.line << ": " << p.fault;
  ASSERT_EQ(p.file.spheres.size(), 2u);
  const Sphere& a = p.file.spheres[0];
  EXPECT_EQ(a.line, 1);
  ASSERT_EQ(a.tiles.size(), 8u);
  EXPECT_EQ(a.tiles[5].name, "t5.jpg");
  EXPECT_EQ(a.tiles[5].line, 9);
  EXPECT_EQ(a.tiles[5].x, 2048);
  EXPECT_EQ(a.tiles[5].y, 2048);
  // The last column and row take what is left of the side.
  const Sphere& b = p.file.spheres[1];
  ASSERT_EQ(b.tiles.size(), 6u);
  EXPECT_EQ(b.tiles[2].x, 2048);
  EXPECT_EQ(b.tiles[2].width, 952);
  EXPECT_EQ(b.tiles[5].height, 476);
  // The text written back ends its lines in LF and stops at "eof", so the "-\r\n" and the line
  // after "eof" do not come back.
  EXPECT_EQ(sphereFileText(p.file),
            "8192\n4096\n2048\n" + names(8) + "-\n3000\n1500\n1024\n" + names(6, "u") + "-\neof\n");
  EXPECT_TRUE(parse("").ok);
  EXPECT_TRUE(parse("2\n1\n1\na\nb\n-").ok);  // no "eof": the end of the file ends it too
}

TEST(SphereFile, EachFaultIsNamedAtItsLine) {
  struct Case {
    std::string text;
    int line;
    std::string fault;
  };
  const std::string head = "8192\n4096\n2048\n";
  const Case cases[] = {
      {"8192x\n4096\n2048\n", 1,
       "the sphere's width must be a whole number of pixels, not '8192x'"},
      {"-5\n", 1, "the sphere's width must be a whole number of pixels, not '-5'"},
      {"99999999999999999999\n", 1, "not '99999999999999999999'"},
      {"0\n", 1, "the sphere's width of 0 pixels is out of range (1 to 16384)"},
      {"32768\n16384\n", 1, "the sphere's width of 32768 pixels is out of range"},
      {"8192\n4000\n2048\n", 3, "a sphere of 8192 by 4000 pixels is not twice as wide"},
      {"8192\n4096\n8192\n", 3, "the tile side of 8192 pixels is out of range (1 to 4096)"},
      {"8192\n4096\n16\n", 3, "cuts the sphere into 131072 tiles, more than 256"},
      {head + names(3), 7, "the file ends inside a sphere's block"},
      {head + names(3) + "-\n", 7, "the sphere's block ends after 3 of its 8 tiles"},
      {head + names(8) + "t8.jpg\n", 12, "ends here with a line \"-\", not 't8.jpg'"},
      {head + std::string("a\0b.jpg\n", 8), 4, "not 'a\\x00b.jpg'"},
      {head + "../../title.jpg\n", 4, "must stay in the room's folder"},
      {head + "/etc/passwd\n", 4, "must be a file name in the room's folder"},
      {head + "\n", 4, "must be a file name in the room's folder, not ''"},
      {head + std::string(5000, 'a') + "\n", 4, "longer than 4096 bytes"},
      {head + names(8) + "-\n" + std::string(100000, '9'), 13, "longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    const Parsed p = parse(c.text);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.line, c.line);
    EXPECT_NE(p.fault.find(c.fault), std::string::npos) << p.fault;
  }
}

TEST(SphereFile, AMillionLinesEndAtTheFirstFault) {
  std::string text = "8192\n4096\n2048\n";
  for (int i = 0; i < 1000000; ++i) text += "x.jpg\n";
  const Parsed p = parse(text);
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.line, 12);
}
