// 1. Room load: loadRoom on the benchmark room, then glFinish, against IMG_Load and free of
// the same pictures, and against the same decoding plus a bare glTexImage2D of each. Two
// more rows split the upload into making new textures and replacing their rows.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_opengl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "sections.h"
#include "textures/room_loader.h"
#include "tour/data_layout.h"
#include "tour/picture.h"

namespace {

long minorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// What the decoder gives for the first picture: the floors are valid only if it already
// gives the rows glTexImage2D reads (straightRgb).
struct DecodedSurface {
  std::string text;  // size, pixel format and pitch
  bool straightRgb = false;
};

bool probeDecoder(const std::string& path, DecodedSurface& decoded) {
  SDL_Surface* probe = IMG_Load(path.c_str());
  if (!probe) {
    std::fprintf(stderr, "ostrivane_bench: %s: %s\n", path.c_str(), IMG_GetError());
    return false;
  }
  decoded.straightRgb = probe->format->format == SDL_PIXELFORMAT_RGB24 &&
                        static_cast<std::size_t>(probe->pitch) == rgbRowStride(probe->w);
  decoded.text = std::to_string(probe->w) + "x" + std::to_string(probe->h) + " " +
                 SDL_GetPixelFormatName(probe->format->format) + ", pitch " +
                 std::to_string(probe->pitch);
  SDL_FreeSurface(probe);
  return true;
}

double timeLoad(const std::string& dir) {
  const double t0 = nowSeconds();
  Room room = loadRoom(dir);
  glFinish();
  const double t1 = nowSeconds();
  releaseRoom(room);
  glFinish();
  return t1 - t0;
}

double timeDecode(const std::vector<std::string>& paths) {
  const double t0 = nowSeconds();
  for (const std::string& p : paths) SDL_FreeSurface(IMG_Load(p.c_str()));
  return nowSeconds() - t0;
}

double timeDecodeUpload(const std::vector<std::string>& paths) {
  std::vector<GLuint> names(paths.size());
  const double t0 = nowSeconds();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SDL_Surface* s = IMG_Load(paths[i].c_str());
    glGenTextures(1, &names[i]);
    glBindTexture(GL_TEXTURE_2D, names[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, s->w, s->h, 0, GL_RGB, GL_UNSIGNED_BYTE, s->pixels);
    SDL_FreeSurface(s);
  }
  glFinish();
  const double t1 = nowSeconds();
  glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
  glFinish();
  return t1 - t0;
}

// Where the upload's time goes: the same glTexImage2D calls with the pictures decoded
// beforehand, then glTexSubImage2D of the same rows into the textures they made (no new
// storage: what is left is the driver's conversion of the rows).
struct UploadSplit {
  double create = 0, replace = 0;
  long createFaults = 0, replaceFaults = 0;
};

UploadSplit timeUploadSplit(const std::vector<std::string>& paths) {
  std::vector<SDL_Surface*> surfaces;
  for (const std::string& p : paths) surfaces.push_back(IMG_Load(p.c_str()));
  std::vector<GLuint> names(paths.size());
  UploadSplit u;
  long f0 = minorFaults();
  double t0 = nowSeconds();
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    glGenTextures(1, &names[i]);
    glBindTexture(GL_TEXTURE_2D, names[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, surfaces[i]->w, surfaces[i]->h, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 surfaces[i]->pixels);
  }
  glFinish();
  u.create = nowSeconds() - t0;
  u.createFaults = minorFaults() - f0;
  f0 = minorFaults();
  t0 = nowSeconds();
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    glBindTexture(GL_TEXTURE_2D, names[i]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, surfaces[i]->w, surfaces[i]->h, GL_RGB,
                    GL_UNSIGNED_BYTE, surfaces[i]->pixels);
  }
  glFinish();
  u.replace = nowSeconds() - t0;
  u.replaceFaults = minorFaults() - f0;
  glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
  for (SDL_Surface* s : surfaces) SDL_FreeSurface(s);
  glFinish();
  return u;
}

// Seconds of each round, by variant.
struct RoomLoadTimes {
  std::vector<double> load, decode, decodeUpload;
  std::vector<double> create, replace;       // the upload's split
  long createFaults = 0, replaceFaults = 0;  // of the last split
};

// The three variants, round by round, the order rotated so that none of them always runs
// after the same one; then the upload's split, in half as many rounds.
RoomLoadTimes measureRoomLoad(const std::string& dir, const std::vector<std::string>& paths,
                              int rounds) {
  RoomLoadTimes times;
  timeLoad(dir), timeDecode(paths), timeDecodeUpload(paths);  // page cache, allocator, driver
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 3; ++k) switch ((r + k) % 3) {
        case 0:
          times.load.push_back(timeLoad(dir));
          break;
        case 1:
          times.decode.push_back(timeDecode(paths));
          break;
        default:
          times.decodeUpload.push_back(timeDecodeUpload(paths));
          break;
      }
  }
  for (int r = 0; r < std::max(1, rounds / 2); ++r) {
    const UploadSplit u = timeUploadSplit(paths);
    times.create.push_back(u.create);
    times.replace.push_back(u.replace);
    times.createFaults = u.createFaults, times.replaceFaults = u.replaceFaults;
  }
  return times;
}

void reportRoomLoad(Table& t, bool small, int rounds, const DecodedSurface& decoded,
                    const RoomLoadTimes& x) {
  const BenchSizes z = benchSizes(small);
  heading(t, "1. Room load: " + std::to_string(kBenchPanoramas) + " panoramas of " +
                 std::to_string(z.panoramaWidth) + "x" + std::to_string(z.panoramaHeight) +
                 " JPEG, " + std::to_string(rounds) + " rounds (median [min-max])");
  row(t, "decoded surface", decoded.text,
      decoded.straightRgb ? "already GL's RGB rows" : "NOT GL's RGB rows");
  row(t, "loadRoom (+ glFinish)", milliseconds(spreadOf(x.load)));
  row(t, "decode alone (IMG_Load + free)", milliseconds(spreadOf(x.decode)));
  row(t, "decode + bare glTexImage2D", milliseconds(spreadOf(x.decodeUpload)));
  row(t, "  of which upload (difference)",
      milliseconds(spreadOf(differences(x.decodeUpload, x.decode))));
  row(t, "upload alone: glTexImage2D, new textures", milliseconds(spreadOf(x.create)),
      std::to_string(x.createFaults) + " page faults");
  row(t, "upload alone: glTexSubImage2D, same textures", milliseconds(spreadOf(x.replace)),
      std::to_string(x.replaceFaults) + " page faults");
  ratioRow(t, "load / decode", spreadOf(ratios(x.load, x.decode)), 0);
  ratioRow(t, "load / (decode + upload)", spreadOf(ratios(x.load, x.decodeUpload)), 1.10);
}

}  // namespace

bool benchRoomLoad(const Options& o, const std::string& tourDir, Table& t) {
  if (!enterTour(tourDir)) return false;
  const std::string dir = roomDirectory(benchRoomName(kBenchRoomIndex));
  std::vector<std::string> paths;
  for (int i = 0; i < kBenchPanoramas; ++i) paths.push_back(dir + benchPanoramaName(i));
  DecodedSurface decoded;
  if (!probeDecoder(paths[0], decoded)) return false;
  const int rounds = o.rounds ? o.rounds : (o.small ? 3 : 7);
  reportRoomLoad(t, o.small, rounds, decoded, measureRoomLoad(dir, paths, rounds));
  return decoded.straightRgb;
}
