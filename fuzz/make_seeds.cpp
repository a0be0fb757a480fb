// Writes the fuzzers' seed corpora: a few small files per target that reach the readers'
// branches (CR LF, 0x1A, cut-short sections, huge indices; JPEG kinds, PNG layouts, lying
// headers). Run once and commit the result:
//   build-asan/fuzz/fuzz_make_seeds tests/fuzz-corpus
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "jpeg_writer.h"

namespace fs = std::filesystem;

namespace {
// Makes the target's folder, with any parents, before each write, then writes the bytes in binary
// mode so CR, LF, NUL and 0x1A reach the file exactly as given; a file already there is truncated
// and overwritten.
void put(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

// PNG bytes of a small surface in the given SDL layout, through SDL2_image's writer.
std::string png(int width, int height, Uint32 format) {
  // Only the palette layout gets a palette, and its four colours have alphas of 255, 128 and 0, so
  // palette seeds carry transparency too.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format);
  if (s->format->palette) {
    SDL_Color colours[4] = {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}};
    SDL_SetPaletteColors(s->format->palette, colours, 0, 4);
  }
  // Every byte up to the pitch is set, row padding included; (x * 37 + y * 11) & 3 is always 0 to
  // 3, e.g. x = 1, y = 0 gives 37 & 3 = 1, so in the palette layout each byte names one of the
  // four colours set above.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < s->pitch; ++x)
      static_cast<Uint8*>(s->pixels)[y * s->pitch + x] = static_cast<Uint8>((x * 37 + y * 11) & 3);
  std::string out;
  // IMG_SavePNG writes to a path, so the PNG goes to a scratch file that is read back whole and
  // then removed.
  const fs::path tmp = fs::temp_directory_path() / "ostrivane-seed.png";
  IMG_SavePNG(s, tmp.c_str());
  SDL_FreeSurface(s);
  std::ifstream in(tmp, std::ios::binary);
  out.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(tmp);
  return out;
}
}  // namespace

// Takes exactly one argument, the corpus root; each fuzz target's seeds go in a subfolder of it,
// and wrong use returns 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-ROOT\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];

  const fs::path text = root / "text";
  put(text, "plain", "hall\nkitchen\nattic\n");
  // Ends without a line end, and holds an empty line between CR LF pairs.
  put(text, "crlf", "hall\r\nkitchen\r\n\r\nlast");
  put(text, "lone-cr", "a\rb\r\n\rc\r");
  // The 0x1A sits inside a line, so "three" and its LF lie past the end the readers must stop at.
  put(text, "eof-mark", "one\ntwo\x1athree\n");
  // The explicit length of 10 keeps the NUL bytes; built from the literal alone the string would
  // stop at "be".
  put(text, "nul", std::string("be\0fore\n\0\n", 10));
  // 2147483648 is one past the int32 maximum and -99999999999 is far below the minimum, so these
  // reach readInteger's saturation; hex, a lone sign and trailing letters cover partial parses.
  put(text, "numbers", " -12\n+7.5e3\n2147483648\n-99999999999\n0x1f\n\t\v 42abc\n-\n");
  put(text, "empty-lines", "\n\n\n");

  const fs::path sphere = root / "sphere";
  // The eight and six names match 2048-pixel tiles over 8192 by 4096 (4 by 2) and 1024-pixel tiles
  // over 3000 by 1500 (3 by 2).
  put(sphere, "two-spheres",
      "8192\n4096\n2048\na.jpg\nb.jpg\nc.jpg\nd.jpg\ne.jpg\nf.jpg\ng.jpg\nh.jpg\n-\n"
      "3000\n1500\n1024\nu/0.jpg\nu/1.jpg\nu/2.jpg\nu/3.jpg\nu/4.jpg\nu/5.jpg\n-\neof\n");
  put(sphere, "crlf-no-eof", "2\r\n1\r\n1\r\na\r\nb\r\n-\r\n");
  put(sphere, "cut-short", "4096\n2048\n2048\na.jpg\n");
  put(sphere, "bad-numbers", "8192x\n-1\n 7\n");
  put(sphere, "not-2-to-1", "8192\n4000\n2048\n");
  // A 4 by 2 sphere of 1-pixel tiles needs eight names; these try a leading slash, parent steps, a
  // control byte, "." and "./x", against the checks fuzz_sphere makes on names.
  put(sphere, "names", "4\n2\n1\n../a\n/b\nc/../../d\n\x01\n.\n./x\n..\n-\n");
  // The 0x1A comes before the closing dash, so the file ends inside the tile list.
  put(sphere, "eof-mark", "2\n1\n2\na\x1a-\n");

  const fs::path room = root / "room";
  // Points are read in threes and links in pairs; here two pictures, two points and one link
  // between points 0 and 1.
  put(room, "good", "a.jpg\nb.jpg\n-\n0\n0\n0\n1.5\n-2\n1\n-\n0\n1\neof\n");
  put(room, "crlf", "a.jpg\r\n-\r\n0\r\n0\r\n0\r\n-\r\n0\r\n0\r\n\r\n");
  put(room, "cut-in-point", "a.jpg\n-\n3\n4\n");
  put(room, "cut-in-link", "a.jpg\n-\n0\n0\n0\n-\n0\n");
  // The third value of each point, and the links, run negative, to the int32 maximum and past it,
  // for roomProblems to catch.
  put(room, "bad-indices",
      "a.jpg\n-\n0\n0\n-1\n1\n1\n2147483647\n2\n2\n99999999999\n-\n-5\n7\n0\n1\n");
  put(room, "only-dash", "-\n");
  put(room, "no-points", "a.jpg\n-\n-\n");
  put(room, "eof-mark", "a.jpg\n-\n0\n0\n0\x1a-\n");

  const fs::path description = root / "description";
  put(description, "good.toml",
      "title = \"The Hall\"\nsubtitle = \"a tour\"\nbackground = \"#1a2B3c\"\n"
      "title-picture = \"t.png\"\n[[room]]\nname = \"Hall\"\nbackground = \"#FFFFFF\"\n"
      "links = [[0, 1]]\n  [[room.point]]\n  photo = \"a.jpg\"\n  at = [0, 0]\n"
      "  heading = 90\n  horizon = 0.5\n  [[room.point]]\n  photo = \"b.jpg\"\n"
      "  at = [2.5, -1]\n");
  // Points named by id, and links by id, by number and mixed.
  put(description, "ids.toml",
      "title = \"Ids\"\n[[room]]\nname = \"Hall\"\n"
      "links = [[\"door\", \"desk\"], [1, \"stair\"], [\"dor\", 0]]\n"
      "  [[room.point]]\n  id = \"door\"\n  photo = \"a.jpg\"\n  at = [0, 0]\n"
      "  [[room.point]]\n  id = \"desk\"\n  photo = \"a.jpg\"\n  at = [1, 0]\n"
      "  [[room.point]]\n  id = \"stair\"\n  photo = \"b.jpg\"\n  at = [2, 0]\n  turn = 69.4\n"
      "  [[room.point]]\n  id = \"desk\"\n  photo = \"b.jpg\"\n  at = [3, 0]\n");
  // Build's about file, which the same target reads.
  put(description, "about.toml",
      "title = 'Mill'\n[headings]\nhall = [ 0.0, 90.0, -45.5, 1e3 ]\n[north]\nhall = 90.0\n"
      "[rooms]\nhall = 'The Hall'\n");
  put(description, "inline.toml",
      "title = 'T'\nroom = [{ name = \"\"\"A\nB\"\"\", point = [{ photo = \"x\\u0041.png\", "
      "at = [1e3, -0.0] }] }]\n# comment \"\n");
  put(description, "dotted.toml", "a.b.c.d = 1\n[x.y.z]\n\"q.r\".s = 'it''s'\n");
  // The length of 14 keeps the NUL inside the quoted title.
  put(description, "nul.toml", std::string("title = \"a\0b\"\n", 14));

  // Each a byte for the number of edits, seven an edit (see fuzz_description_edit.cpp), then
  // a description: blank lines and comments; CRLF as init writes it, with ids and links by id
  // over several lines; everything inline, in other scripts, with no line end at the end.
  const fs::path edit = root / "description_edit";
  // The first byte holds the count of edits, so a list of more than 255 would wrap; each edit's
  // ints are appended as single bytes.
  const auto edits = [](std::initializer_list<std::initializer_list<int>> list) {
    std::string bytes(1, static_cast<char>(list.size()));
    for (const auto& e : list)
      for (int b : e) bytes += static_cast<char>(b);
    return bytes;
  };
  // op, room + 1, point + 1, (a + 1) | (b + 1) << 4, x | y << 4, value, text | photo << 3 | id << 6
  const int heading = 1, title = 5, move = 0, link = 7, unlink = 8, addPoint = 9, removePoint = 10,
            addRoom = 11, removeRoom = 12, moveRoom = 14;
  // The added point's place 1 | 3 << 4 = 49 gives x 1, y 3, and 5 << 3 = 40 sets the photo field
  // to 5 with text and id 0.
  put(edit, "blank-lines.toml",
      edits({{heading, 1, 1, 0, 0, 4, 0},
             {addPoint, 1, 0, 0, 1 | 3 << 4, 0, 5 << 3},
             {removePoint, 1, 1, 0, 0, 0, 0}}) +
          "# the ground floor\ntitle = \"Library\"   # on the title\nnorth = 90\n\n[[room]]\n"
          "name = \"Foyer\"\nlinks = [[0, 1], [1, 2]]\n\n  [[room.point]]\n  photo = \"a.jpg\"\n"
          "  at = [0.0, 0.0]   # by the door\n  heading = 90\n\n  [[room.point]]\n  photo = "
          "\"b.jpg\"\n  at = [4, -1.5]\n\n  [[room.point]]\n  at = [4, 3]\n  photo = \"c.jpg\"\n\n"
          "[[room]]\nname = \"Cellar\"  # no photos yet\n");
  // 1 | 3 << 4 gives a = 0 and b = 2, linking the first room's points w and g; the move takes
  // point 1 to x 6, y 2, and the last edit removes the second room.
  put(edit, "init-crlf.toml",
      edits({{link, 1, 0, 1 | 3 << 4, 0, 0, 0},
             {move, 1, 2, 0, 6 | 2 << 4, 0, 0},
             {removeRoom, 2, 0, 0, 0, 0, 0}}) +
          "title = 'Mill'\r\n\r\n[[room]]\r\nname = \"Wheel\"\r\nlinks = [\r\n  [\"w\", \"r\"],  "
          "# along\r\n  [\"r\", \"g\"]\r\n]\r\n  # w.jpg: a full sphere\r\n  [[room.point]]\r\n"
          "  id = \"w\"\r\n  photo = \"w.jpg\"\r\n  at = [ 1 , 2 ]\r\n  [[room.point]]\r\n  id = "
          "\"r\"\r\n  photo = \"r.jpg\"\r\n  at = [ 3 , 2 ]\r\n  turn = 200\r\n  # "
          "[[room.point]]\r\n"
          "  [[room.point]]\r\n  id = \"g\"\r\n  photo = \"g.jpg\"\r\n  at = [ 5 , 2 ]\r\n"
          "[[room]]\r\nname = \"Loft\"\r\n  [[room.point]]\r\n  photo = \"l.jpg\"\r\n  at = [0, "
          "0]\r\n");
  // The added room's last byte is 1 | 5 << 3 | 1 << 6 = 105: text 1, photo 5, id 1.
  put(edit, "inline.toml",
      edits({{addRoom, 0, 0, 0, 1, 0, 1 | 5 << 3 | 1 << 6},
             {moveRoom, 2, 0, 1 << 4, 0, 0, 0},
             {unlink, 2, 0, 1 | 2 << 4, 0, 0, 0}}) +
          "subtitle=\"\xd0\xbf\xd0\xb5\xd1\x80\xd0\xb2\xd1\x8b\xd0\xb9\"\ntitle=\"Dom\"  # a "
          "house\n"
          "room = [\n  { name = \"\xd0\x9a\xd1\x83\xd1\x85\xd0\xbd\xd1\x8f\", links=[[0,1]], point "
          "= "
          "[{at=[1,2],photo=\"k.jpg\"}, {photo=\"k2.jpg\",at=[3e0,4],heading=1.5e2}] },\n  { name "
          "= "
          "\"\xe6\x9b\xb8\xe6\x96\x8e\" },\n]\nnorth=-0.0");
  put(edit, "no-points.toml",
      edits({{title, 0, 0, 0, 0, 0, 2}, {addPoint, 1, 0, 0, 0, 0, 5 << 3 | 2 << 6}}) +
          "title = \"T\"\n[[room]]\nname = \"Empty\"\n");
  // A count byte of zero: the description is read with no edit applied.
  put(edit, "no-edits.toml", std::string(1, '\0') + "title = \"T\" # nothing to do\n");

  const fs::path pic = root / "picture";
  put(pic, "rgb-3x2.jpg", encodeJpeg(3, 2, JpegKind::Rgb));
  put(pic, "grey-5x3.jpg", encodeJpeg(5, 3, JpegKind::Grey));
  put(pic, "cmyk-4x4.jpg", encodeJpeg(4, 4, JpegKind::Cmyk));
  put(pic, "progressive-9x7.jpg", encodeJpeg(9, 7, JpegKind::Progressive));
  put(pic, "wide-300x2.jpg", encodeJpeg(300, 2, JpegKind::Rgb, 50));
  put(pic, "one-1x1.jpg", encodeJpeg(1, 1, JpegKind::Rgb));
  // Its header claims 60000 by 60000, 3.6 billion pixels, past fuzz_picture's 1 << 22 skip limit,
  // so this seed reaches decodePicture only when the guard refuses it.
  std::string liar = encodeJpeg(8, 8, JpegKind::Rgb, 50);
  setJpegFrameSize(liar, 60000, 60000);
  put(pic, "claims-60000.jpg", liar);
  std::string shortish = encodeJpeg(16, 16, JpegKind::Rgb, 50);
  // 400 is over fuzz_picture's 256-pixel limit, sending the claimed frame through the scaler while
  // the data holds only 16 by 16.
  setJpegFrameSize(shortish, 400, 20);
  put(pic, "claims-400x20.jpg", shortish);
  // Headers claiming 65280 by 65023 pixels behind standalone markers, fill bytes and a large
  // comment, as the fuzzer once found one.
  put(pic, "lie-tem.jpg", sizeLieJpeg(SizeLie::Tem));
  put(pic, "lie-restart.jpg", sizeLieJpeg(SizeLie::Restart));
  put(pic, "lie-fill.jpg", sizeLieJpeg(SizeLie::FillBytes));
  put(pic, "lie-baseline.jpg", sizeLieJpeg(SizeLie::Baseline));
  put(pic, "lie-comment.jpg", sizeLieJpeg(SizeLie::AfterLargeComment));
  const std::string cut = encodeJpeg(16, 16, JpegKind::Progressive, 50);
  // Half a progressive file ends partway through its scans.
  put(pic, "truncated.jpg", cut.substr(0, cut.size() / 2));
  // Five RGB24 pixels make a 15-byte row, which SDL pads to a 4-byte multiple, so the row layout
  // differs from the plain width.
  put(pic, "rgb-5x2.png", png(5, 2, SDL_PIXELFORMAT_RGB24));
  put(pic, "rgba-3x3.png", png(3, 3, SDL_PIXELFORMAT_RGBA32));
  put(pic, "palette-4x2.png", png(4, 2, SDL_PIXELFORMAT_INDEX8));
  // 260 is just over fuzz_picture's 256-pixel limit, so this PNG goes through the scaler.
  put(pic, "wide-260x1.png", png(260, 1, SDL_PIXELFORMAT_RGB24));
  return 0;
}
