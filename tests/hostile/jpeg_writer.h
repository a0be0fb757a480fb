// JPEGs of the kinds tour authors' tools produce and SDL2_image's own writer does not:
// greyscale, CMYK (as Photoshop writes it, inverted Adobe style), progressive; written with
// libjpeg into memory. Shared by the hostile-tour tests and the fuzz seed maker.
#pragma once

#include <cstdint>
#include <string>

enum class JpegKind { Rgb, Grey, Cmyk, Progressive };

// A width by height JPEG of a smooth colour ramp, so decoding has real detail to work on.
std::string encodeJpeg(int width, int height, JpegKind kind, int quality = 85);

// Rewrites the size in the JPEG's frame header (SOF) without touching the data behind it, as a
// damaged or hand-edited file would claim. Returns false when there is no frame header.
bool setJpegFrameSize(std::string& jpeg, std::uint16_t width, std::uint16_t height);

// The picture fuzzer's find: a 145-byte progressive JPEG claiming 65280 by 65023 pixels, with a
// standalone TEM marker (no length follows it) where an APP0 would begin, and its kin. Each is
// a header that a marker walk of one's own can lose its place in, and that libjpeg reads.
enum class SizeLie {
  Tem,                // as found: TEM, then APP0's body without its marker
  Restart,            // RST0 in TEM's place
  FillBytes,          // a proper APP0, with 0xFF fill bytes before it and between markers
  Baseline,           // the same, with a baseline frame header (SOF0)
  AfterLargeComment,  // the frame header behind a comment of 64 KiB
};
std::string sizeLieJpeg(SizeLie kind);
