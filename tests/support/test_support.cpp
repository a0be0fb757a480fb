// Test helpers: files, directories and pictures on disk.
#include "support/test_support.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string makeTempDir(const std::string& prefix) {
  // mkdtemp replaces the XXXXXX in place and creates the directory. On failure the failure is
  // recorded and the pattern is still returned with its X's.
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed for " << pattern;
  return pattern;
}

void removeTree(const std::string& path) {
  std::error_code ec;
  // The error_code overload keeps a missing or partly removable tree from throwing; any error is
  // ignored.
  fs::remove_all(path, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
  const fs::path p(path);
  // Missing parent directories are created first, so a room's files can be written before its
  // directory exists.
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {
SDL_Surface* makeSurface(int width, int height, const std::function<Rgb(int, int)>& pixel) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
  if (!s) {
    ADD_FAILURE() << "cannot make a surface: " << SDL_GetError();
    return nullptr;
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      // Rows are addressed by pitch, which may exceed width * 3, and each pixel's three bytes are
      // stored as red, green, blue. The caller frees the surface.
      auto* px = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * 3;
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
    }
  return s;
}

void prepareParent(const std::string& path) {
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
}
}  // namespace

void writeJpeg(const std::string& path, int width, int height,
               const std::function<Rgb(int, int)>& pixel, int quality) {
  prepareParent(path);
  SDL_Surface* s = makeSurface(width, height, pixel);
  if (!s) return;
  if (IMG_SaveJPG(s, path.c_str(), quality) != 0)
    ADD_FAILURE() << "cannot write " << path << ": " << IMG_GetError();
  SDL_FreeSurface(s);
}

void writeSolidJpeg(const std::string& path, int width, int height, Rgb colour) {
  writeJpeg(path, width, height, [colour](int, int) { return colour; });
}

void writePng(const std::string& path, int width, int height,
              const std::function<Rgb(int, int)>& pixel) {
  prepareParent(path);
  SDL_Surface* s = makeSurface(width, height, pixel);
  if (!s) return;
  if (IMG_SavePNG(s, path.c_str()) != 0)
    ADD_FAILURE() << "cannot write " << path << ": " << IMG_GetError();
  SDL_FreeSurface(s);
}

void putBe32(std::string& out, std::uint32_t v) {
  // The most significant byte goes first, so 13 becomes 00 00 00 0D.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

void putPngChunk(std::string& png, const char* type, const std::string& data) {
  putBe32(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  // The CRC covers the type and the data but not the length, as PNG requires.
  putBe32(png, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::string oneBitBlackPng(std::uint32_t width, std::uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  putBe32(ihdr, width);
  putBe32(ihdr, height);
  ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, greyscale, no interlace
  putPngChunk(png, "IHDR", ihdr);
  // Each row: filter byte 0, then width bits of 0 (black).
  const std::string raw(static_cast<std::size_t>(height) * (1 + (width + 7) / 8), '\0');
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
            reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
  packed.resize(size);
  putPngChunk(png, "IDAT", packed);
  putPngChunk(png, "IEND", "");
  return png;
}

std::string claimPngSize(const std::string& png, std::uint32_t width, std::uint32_t height) {
  // IHDR is taken to be the first chunk, with 13 data bytes starting at offset 16. The 5 bytes
  // after width and height are kept from offset 24, and the file resumes at 33, past the old data
  // and CRC, so only the size changes and the CRC is recomputed.
  constexpr std::size_t kIhdrData = 8 + 4 + 4;  // signature, chunk length and type
  std::string ihdr;
  putBe32(ihdr, width);
  putBe32(ihdr, height);
  ihdr += png.substr(kIhdrData + 8, 5);
  std::string out = png.substr(0, 8);
  putPngChunk(out, "IHDR", ihdr);
  return out + png.substr(kIhdrData + 13 + 4);
}
