// libjpeg compression into a memory buffer, one scanline at a time.
#include "jpeg_writer.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

std::string encodeJpeg(int width, int height, JpegKind kind, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and sets buffer and size. The bytes are copied into a
  // string before the buffer is released with free.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  switch (kind) {
    case JpegKind::Grey:
      c.input_components = 1;
      c.in_color_space = JCS_GRAYSCALE;
      break;
    case JpegKind::Cmyk:
      c.input_components = 4;
      c.in_color_space = JCS_CMYK;
      break;
    default:
      c.input_components = 3;
      c.in_color_space = JCS_RGB;
  }
  // The colour space must be set before jpeg_set_defaults, which chooses its defaults from it.
  // Progression is added afterwards, because the defaults reset the scan script.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (kind == JpegKind::Progressive) jpeg_simple_progression(&c);
  // Photoshop's CMYK files carry an Adobe marker and store the channels inverted; libjpeg
  // writes the marker for CMYK by itself.
  jpeg_start_compress(&c, TRUE);
  // One row buffer, width times the component count samples, is reused for every scanline.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * c.input_components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      JSAMPLE* px = &row[static_cast<std::size_t>(x) * c.input_components];
      // Red ramps from 0 to 255 across the width and green down the height, so at width 4096 the
      // last column gets 4095*255/4095 = 255; a width or height of 1 gives 128. Grey keeps only
      // the first value, and any third or fourth component gets (r + g) / 2.
      const int r = width > 1 ? x * 255 / (width - 1) : 128;
      const int g = height > 1 ? y * 255 / (height - 1) : 128;
      for (int k = 0; k < c.input_components; ++k)
        px[k] = static_cast<JSAMPLE>(k == 0 ? r : k == 1 ? g : (r + g) / 2);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

bool setJpegFrameSize(std::string& jpeg, std::uint16_t width, std::uint16_t height) {
  // Starts after the two-byte SOI and walks segment by segment: a 0xFF, a marker code and a
  // big-endian length that counts itself, so a 16-byte segment at offset 2 moves the walk to 20.
  // Nine bytes must remain, because a frame header's height and width sit 5 to 8 bytes past its
  // 0xFF.
  std::size_t i = 2;
  while (i + 9 <= jpeg.size()) {
    if (static_cast<unsigned char>(jpeg[i]) != 0xFF) return false;
    const unsigned marker = static_cast<unsigned char>(jpeg[i + 1]);
    const std::size_t length =
        (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      return true;
    }
    // Reaching the scan (SOS) or the end of image (EOI) means no frame header came first, so
    // nothing is changed.
    if (marker == 0xDA || marker == 0xD9) return false;
    i += 2 + length;
  }
  return false;
}

std::string sizeLieJpeg(SizeLie kind) {
  // As the fuzzer found it (xxd of the 145 bytes).
  static const unsigned char kFound[] = {
      0xff, 0xd8, 0xff, 0x01, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x40, 0x00,
      0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x05, 0x03, 0x04, 0x04, 0x04,
      0x03, 0x05, 0x04, 0x04, 0x04, 0x05, 0x05, 0x05, 0x0c, 0x07, 0x06, 0x08, 0x07, 0x07, 0x07,
      0x07, 0x0f, 0x0b, 0x0b, 0x09, 0x0c, 0x11, 0x0f, 0x12, 0x0f, 0x12, 0x11, 0x11, 0x11, 0x13,
      0x16, 0x1c, 0x17, 0x13, 0x14, 0x1a, 0x15, 0x52, 0x11, 0x18, 0x21, 0xe8, 0xe5, 0x1d, 0x1d,
      0x1f, 0x1f, 0x1f, 0x13, 0x17, 0x22, 0x24, 0x1e, 0x1e, 0x1e, 0x1e, 0x1e, 0x1e, 0x1e, 0xff,
      0xc2, 0x00, 0x11, 0x08, 0xfd, 0xff, 0xff, 0x00, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01,
      0x03, 0x11, 0x01, 0xff, 0xc4, 0x00, 0x16, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0xff,
      0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xff, 0xd4, 0x00};
  std::string jpeg(reinterpret_cast<const char*>(kFound), sizeof kFound);
  const std::size_t dqt = jpeg.find("\xff\xdb");
  const std::size_t sof = jpeg.find("\xff\xc2");
  switch (kind) {
    case SizeLie::Tem:
      break;
    case SizeLie::Restart:
      jpeg[3] = '\xd0';
      break;
    case SizeLie::FillBytes:
    case SizeLie::Baseline:
      jpeg[3] = '\xe0';
      // The frame marker is changed before any insertion shifts its offset.
      if (kind == SizeLie::Baseline) jpeg[sof + 1] = '\xc0';
      // Inserting from the back (at the frame header, then at the DQT, then at offset 2) keeps
      // each offset found above valid, since every earlier offset lies before the bytes already
      // inserted.
      jpeg.insert(sof, "\xff\xff\xff");
      jpeg.insert(dqt, "\xff\xff");
      jpeg.insert(2, "\xff\xff\xff");
      break;
    case SizeLie::AfterLargeComment: {
      std::string comment = "\xff\xfe\xff\xff";
      // The comment's length field 0xFFFF counts its own two bytes, so 65533 filler bytes follow,
      // and the segment as a whole is 65537 bytes.
      comment += std::string(0xffff - 2, 'c');
      jpeg.insert(dqt, comment);
      break;
    }
  }
  return jpeg;
}
