// 2. Viewer frame: the real viewerFrame on the benchmark room against the replay of its own
// GL calls (recorded by ostrivane_glrecord in a child process) by a minimal loop, and
// against one bare textured quad. The replay is then cut into passes, each costed with its
// rasterisation, and our frame's parts are timed on the CPU beside what their calls cost.
#include <SDL.h>
#include <SDL_opengl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "sections.h"
#include "textures/room_loader.h"
#include "textures/texture.h"
#include "tour/data_layout.h"
#include "tour/window_geometry.h"
#include "viewer/minimap.h"
#include "viewer/viewer.h"

extern char** environ;

namespace {

struct Pass {
  std::string name;
  std::size_t begin = 0, end = 0;  // ops [begin, end)
  int calls = 0, vertices = 0;
};

// Cuts the recorded frame into its drawing passes, at the end of each primitive: the state
// calls before a primitive belong to its pass.
std::vector<Pass> splitPasses(const GlCallList& list) {
  std::vector<Pass> passes;
  std::size_t a = 0, begin = 0;
  int primitive = 0, mode = -1, vertices = 0;
  for (std::size_t i = 0; i < list.ops.size(); ++i) {
    const GlOp op = list.ops[i];
    if (op == GlOp::Begin) mode = static_cast<int>(list.args[a]);
    if (op == GlOp::Vertex2f || op == GlOp::Vertex2d) ++vertices;
    a += static_cast<std::size_t>(glArgCount(op));
    std::string name;
    if (op == GlOp::End) {
      if (primitive == 0)
        name = "panorama (clear, 3 quads)";
      else if (primitive <= 2)
        name = "mini-map frame + panel";
      else if (mode == GL_LINE_LOOP)
        name = "circles (LINE_LOOP)";
      else if (mode == GL_LINES)
        name = "links (LINES)";
      else if (mode == GL_TRIANGLES)
        name = "view cone (TRIANGLES)";
      else
        name = "return button (quad)";
      ++primitive;
    } else if (op == GlOp::Swap) {
      name = "swap (rasterise + present)";
    } else {
      continue;
    }
    if (!passes.empty() && passes.back().name == name) {
      passes.back().end = i + 1;
    } else {
      passes.push_back(Pass{name, begin, i + 1, 0, 0});
    }
    passes.back().vertices += vertices;
    vertices = 0;
    begin = i + 1;
  }
  for (Pass& p : passes) p.calls = static_cast<int>(p.end - p.begin);
  return passes;
}

// The minimal loop: the recorded calls with their arguments, nothing else.
void replay(const GlCallList& list, const std::vector<std::size_t>& argAt, std::size_t begin,
            std::size_t end, SDL_Window* window) {
  const GlOp* ops = list.ops.data();
  const double* x = list.args.data() + argAt[begin];
  for (std::size_t i = begin; i < end; ++i) {
    switch (ops[i]) {
      case GlOp::Viewport:
        glViewport(GLint(x[0]), GLint(x[1]), GLsizei(x[2]), GLsizei(x[3]));
        break;
      case GlOp::ClearColor:
        glClearColor(float(x[0]), float(x[1]), float(x[2]), float(x[3]));
        break;
      case GlOp::Clear:
        glClear(GLbitfield(x[0]));
        break;
      case GlOp::BindTexture:
        glBindTexture(GLenum(x[0]), GLuint(x[1]));
        break;
      case GlOp::LoadIdentity:
        glLoadIdentity();
        break;
      case GlOp::Ortho:
        glOrtho(x[0], x[1], x[2], x[3], x[4], x[5]);
        break;
      case GlOp::Translatef:
        glTranslatef(float(x[0]), float(x[1]), float(x[2]));
        break;
      case GlOp::Color3f:
        glColor3f(float(x[0]), float(x[1]), float(x[2]));
        break;
      case GlOp::Color4f:
        glColor4f(float(x[0]), float(x[1]), float(x[2]), float(x[3]));
        break;
      case GlOp::Begin:
        glBegin(GLenum(x[0]));
        break;
      case GlOp::End:
        glEnd();
        break;
      case GlOp::TexCoord2f:
        glTexCoord2f(float(x[0]), float(x[1]));
        break;
      case GlOp::Vertex2f:
        glVertex2f(float(x[0]), float(x[1]));
        break;
      case GlOp::Vertex2d:
        glVertex2d(x[0], x[1]);
        break;
      case GlOp::Swap:
        SDL_GL_SwapWindow(window);
        break;
    }
    x += glArgCount(ops[i]);
  }
}

bool recordFrame(const Options& o, const std::string& tourDir, GlCallList& list) {
  const std::string out = tourDir + "/frame-calls.txt";
  std::vector<std::string> args = {o.recorder, tourDir, out};
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, o.recorder.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "ostrivane_bench: cannot run %s: %s\n", o.recorder.c_str(),
                 std::strerror(errno));
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "ostrivane_bench: %s failed\n", o.recorder.c_str());
    return false;
  }
  std::ifstream in(out, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  if (!parseCallList(text.str(), list, error)) {
    std::fprintf(stderr, "ostrivane_bench: %s: %s\n", out.c_str(), error.c_str());
    return false;
  }
  return true;
}

// The recorded frame made ready to replay in this process, with the room and the button it
// draws.
struct RecordedFrame {
  Room room;
  TextureId button = 0;
  GlCallList list;                 // texture references resolved to this process's names
  std::vector<std::size_t> argAt;  // where each call's arguments start in list.args
  std::vector<Pass> passes;
  std::size_t swapAt = 0;  // the call that ends the frame: its swap
};

bool prepareFrame(const Options& o, const std::string& tourDir, RecordedFrame& f) {
  GlCallList recorded;
  progress("recording one viewer frame's GL calls");
  if (!recordFrame(o, tourDir, recorded)) return false;
  if (!enterTour(tourDir)) return false;
  f.room = loadRoom(roomDirectory(benchRoomName(kBenchRoomIndex)));
  f.button = loadTexture(kMenuButtonPath);
  f.list = resolveTextures(recorded, f.room.textures, f.button);
  f.argAt.assign(f.list.ops.size() + 1, 0);
  for (std::size_t i = 0; i < f.list.ops.size(); ++i)
    f.argAt[i + 1] = f.argAt[i] + static_cast<std::size_t>(glArgCount(f.list.ops[i]));
  f.passes = splitPasses(f.list);
  f.swapAt = f.passes.empty() ? 0 : f.passes.back().begin;
  if (f.passes.empty() || f.list.ops[f.swapAt] != GlOp::Swap) {
    std::fprintf(stderr, "ostrivane_bench: the recorded frame does not end in a swap\n");
    return false;
  }
  return true;
}

std::vector<std::uint8_t> readBack() {
  std::vector<std::uint8_t> pixels(kWindowWidth * kWindowHeight * 4);
  glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// The replay must draw what the frame draws: the same pixels, read back before the swap.
bool replayDrawsFramePixels(RecordedFrame& f, SDL_Window* window) {
  replay(f.list, f.argAt, 0, f.swapAt, window);
  const std::vector<std::uint8_t> replayed = readBack();
  drawPanorama(f.room, 0);
  drawMiniMap(f.room, 0);
  drawReturnButton(f.button);
  const bool samePixels = readBack() == replayed;
  SDL_GL_SwapWindow(window);
  return samePixels;
}

// The variants, each timed over n frames in a row and given per frame.
class FrameVariants {
 public:
  FrameVariants(RecordedFrame& f, SDL_Window* window) : f_(f), window_(window) {}

  double frames(int n) {
    const double t0 = nowSeconds();
    for (int i = 0; i < n; ++i)
      if (viewerFrame(window_, f_.room, state_, f_.button) != ViewerOutcome::Stay) left_ = true;
    return (nowSeconds() - t0) / n;
  }
  // Passes [0, k) of the recording, then the swap: prefix k - prefix (k - 1) is what pass
  // k - 1 costs, its share of rasterisation included.
  double prefix(std::size_t k, int n) {
    const double t0 = nowSeconds();
    for (int i = 0; i < n; ++i) {
      replay(f_.list, f_.argAt, 0, f_.passes[k].begin, window_);
      SDL_GL_SwapWindow(window_);
    }
    return (nowSeconds() - t0) / n;
  }
  double replays(int n) {
    const double t0 = nowSeconds();
    for (int i = 0; i < n; ++i) replay(f_.list, f_.argAt, 0, f_.list.ops.size(), window_);
    return (nowSeconds() - t0) / n;
  }
  double bares(int n) {
    const double t0 = nowSeconds();
    for (int i = 0; i < n; ++i) bareFrame(window_, f_.room.textures[0]);
    return (nowSeconds() - t0) / n;
  }
  bool left() const { return left_; }  // a viewerFrame left the viewer

 private:
  RecordedFrame& f_;
  SDL_Window* window_;
  ViewerState state_;
  bool left_ = false;
};

// Seconds per frame of each round, by variant; prefix[k] for passes [0, k) and the swap.
struct FrameRounds {
  std::vector<double> frame, replay, bare;
  std::vector<std::vector<double>> prefix;
};

// The variants round by round, the order rotated each round, after one batch of each.
FrameRounds measureRounds(FrameVariants& v, std::size_t nPrefix, int rounds, int batch) {
  v.frames(batch), v.replays(batch), v.bares(batch);
  FrameRounds x;
  x.prefix.resize(nPrefix);  // prefix 0 (swap alone) .. all drawing passes
  for (int round = 0; round < rounds; ++round) {
    const int variants = 3 + static_cast<int>(nPrefix);
    for (int k = 0; k < variants; ++k) {
      const int which = (round + k) % variants;
      if (which == 0)
        x.frame.push_back(v.frames(batch));
      else if (which == 1)
        x.replay.push_back(v.replays(batch));
      else if (which == 2)
        x.bare.push_back(v.bares(batch));
      else
        x.prefix[which - 3].push_back(v.prefix(static_cast<std::size_t>(which - 3), batch));
    }
  }
  return x;
}

// Seconds of each frame: the CPU time of submitting each pass in the replay, and of each
// part of our frame.
struct FrameParts {
  std::vector<std::vector<double>> submit;  // by pass
  std::vector<double> events, panorama, miniMap, button, swap;
  std::vector<double> extraMiniMap;  // drawMiniMap less its passes' submission in the replay
};

// Replays the frame pass by pass, timing each; returns the time of the mini-map's passes.
double submitPasses(const RecordedFrame& f, SDL_Window* window, FrameParts& parts) {
  double replayMiniMap = 0;
  for (std::size_t p = 0; p < f.passes.size(); ++p) {
    const double t0 = nowSeconds();
    replay(f.list, f.argAt, f.passes[p].begin, f.passes[p].end, window);
    const double d = nowSeconds() - t0;
    parts.submit[p].push_back(d);
    const std::string& n = f.passes[p].name;
    if (n.rfind("panorama", 0) != 0 && n.rfind("return", 0) != 0 && n.rfind("swap", 0) != 0)
      replayMiniMap += d;
  }
  return replayMiniMap;
}

// Each part of our frame called as viewerFrame calls it, the swap last with the
// rasterisation.
void timeOurFrame(RecordedFrame& f, SDL_Window* window, double replayMiniMap, FrameParts& parts) {
  const double t0 = nowSeconds();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  SDL_PumpEvents();
  int mx = 0, my = 0;
  SDL_GetMouseState(&mx, &my);
  const double t1 = nowSeconds();
  drawPanorama(f.room, 0);
  const double t2 = nowSeconds();
  drawMiniMap(f.room, 0);
  const double t3 = nowSeconds();
  drawReturnButton(f.button);
  const double t4 = nowSeconds();
  SDL_GL_SwapWindow(window);
  const double t5 = nowSeconds();
  parts.events.push_back(t1 - t0);
  parts.panorama.push_back(t2 - t1);
  parts.miniMap.push_back(t3 - t2);
  parts.button.push_back(t4 - t3);
  parts.swap.push_back(t5 - t4);
  parts.extraMiniMap.push_back(t3 - t2 - replayMiniMap);
}

// Where the time goes on the CPU, frame by frame, alternating, so that load from elsewhere
// hits both alike; medians, as a descheduled frame would swamp a mean.
FrameParts measureParts(RecordedFrame& f, SDL_Window* window, int frames) {
  FrameParts parts;
  parts.submit.resize(f.passes.size());
  for (int i = 0; i < frames; ++i) timeOurFrame(f, window, submitPasses(f, window, parts), parts);
  return parts;
}

void reportFrame(Table& t, const RecordedFrame& f, const FrameRounds& x, bool samePixels,
                 int rounds, int batch) {
  int vertices = 0;
  for (const Pass& p : f.passes) vertices += p.vertices;
  heading(t, "2. Viewer frame: room of " + std::to_string(f.room.points.size()) + " points, " +
                 std::to_string(f.room.links.size() / 2) + " links; " + std::to_string(rounds) +
                 " rounds of " + std::to_string(batch) + " frames (per frame, median [min-max])");
  row(t, "viewerFrame (real)", milliseconds(spreadOf(x.frame)),
      format("%.0f frames/s", 1 / spreadOf(x.frame).median));
  row(t, "replay of its GL calls + swap", milliseconds(spreadOf(x.replay)),
      std::to_string(f.list.ops.size()) + " calls, " + std::to_string(vertices) + " vertices");
  row(t, "  the replay draws the frame's pixels", samePixels ? "yes" : "NO");
  row(t, "bare: one textured full-window quad + swap", milliseconds(spreadOf(x.bare)));
  ratioRow(t, "frame / replay", spreadOf(ratios(x.frame, x.replay)), 1.05);
  ratioRow(t, "frame / bare", spreadOf(ratios(x.frame, x.bare)), 0);
  ratioRow(t, "replay / bare", spreadOf(ratios(x.replay, x.bare)), 0);
}

// Each pass's cost with its rasterisation (the difference of the prefixes that end before
// and after it; the swap's is the prefix of no pass) and its CPU submission in the replay.
void reportPasses(Table& t, const RecordedFrame& f, const FrameRounds& x, const FrameParts& parts) {
  const std::size_t nPrefix = x.prefix.size();
  row(t, "pass (calls, vertices)", "cost incl. raster (prefix diff)", "CPU submit in replay");
  for (std::size_t p = 0; p < f.passes.size(); ++p) {
    std::string cost;
    if (p + 1 < nPrefix)
      cost = milliseconds(spreadOf(differences(x.prefix[p + 1], x.prefix[p])));
    else
      cost = milliseconds(spreadOf(x.prefix[0])) + " (swap alone)";
    row(t,
        "  " + f.passes[p].name + " (" + std::to_string(f.passes[p].calls) + ", " +
            std::to_string(f.passes[p].vertices) + ")",
        cost, microseconds(spreadOf(parts.submit[p]).median));
  }
}

void reportParts(Table& t, const FrameParts& parts) {
  row(t, "our frame's parts, CPU (median of frames)", "", "");
  row(t, "  event drain + mouse", microseconds(spreadOf(parts.events).median));
  row(t, "  drawPanorama", microseconds(spreadOf(parts.panorama).median));
  row(t, "  drawMiniMap", microseconds(spreadOf(parts.miniMap).median));
  row(t, "  drawReturnButton", microseconds(spreadOf(parts.button).median));
  row(t, "  swap (rasterise + present)", microseconds(spreadOf(parts.swap).median));
  row(t, "  drawMiniMap - its passes in the replay",
      microseconds(spreadOf(parts.extraMiniMap).median),
      "what our code adds there (median of frames)");
}

}  // namespace

bool benchFrame(const Options& o, const std::string& tourDir, SDL_Window* window, Table& t) {
  RecordedFrame f;
  if (!prepareFrame(o, tourDir, f)) return false;
  const bool samePixels = replayDrawsFramePixels(f, window);
  FrameVariants variants(f, window);
  const int rounds = o.rounds ? o.rounds : (o.small ? 2 : 15);
  const int batch = o.small ? 3 : 20;
  const FrameRounds x = measureRounds(variants, f.passes.size(), rounds, batch);
  const FrameParts parts = measureParts(f, window, rounds * batch);
  reportFrame(t, f, x, samePixels, rounds, batch);
  reportPasses(t, f, x, parts);
  reportParts(t, parts);
  releaseRoom(f.room);
  if (variants.left()) std::fprintf(stderr, "ostrivane_bench: a viewer frame left the viewer\n");
  if (!samePixels) std::fprintf(stderr, "ostrivane_bench: the replay draws other pixels\n");
  return !variants.left() && samePixels;
}
