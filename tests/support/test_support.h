// Helpers shared by the tests: temporary directories, small files and JPEG pictures
// written by SDL2_image, so every fixture is made by the test that uses it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// A new empty directory under the system's temporary directory; removed by removeTree.
std::string makeTempDir(const std::string& prefix);
void removeTree(const std::string& path);

// A new empty directory under the system's temporary directory, removed with all it holds
// when the TempDir goes, however the test ends (a failed ASSERT returns early).
class TempDir {
 public:
  explicit TempDir(const std::string& prefix) : path_(makeTempDir(prefix)) {}
  ~TempDir() { removeTree(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  operator const std::string&() const { return path_; }
  std::string operator+(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Writes bytes to path, creating the missing parent directories.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// Writes a width by height JPEG whose pixel (x, y), y from the top, has the colour pixel(x, y).
void writeJpeg(const std::string& path, int width, int height,
               const std::function<Rgb(int, int)>& pixel, int quality = 95);
void writeSolidJpeg(const std::string& path, int width, int height, Rgb colour);

// Same as writeJpeg, as PNG (lossless, so exact colours can be checked after decoding).
void writePng(const std::string& path, int width, int height,
              const std::function<Rgb(int, int)>& pixel);

// PNG by hand, for the layouts SDL2_image cannot write: a big-endian 32-bit number, and a
// chunk (length, type, data, CRC) appended to png.
void putBe32(std::string& out, std::uint32_t v);
void putPngChunk(std::string& png, const char* type, const std::string& data);

// A black width by height PNG of one bit a pixel (greyscale), as scanners and plan drawings
// write them: a few kilobytes for millions of pixels.
std::string oneBitBlackPng(std::uint32_t width, std::uint32_t height);

// The same PNG with its header (IHDR, CRC made anew) claiming width by height instead, the
// data behind it unchanged: a header that lies, which libpng reads as it reads any.
std::string claimPngSize(const std::string& png, std::uint32_t width, std::uint32_t height);
