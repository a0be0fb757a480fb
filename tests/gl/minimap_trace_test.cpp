// The mini-map's GL call stream, recorded while it draws into a real context: the link
// wraps glBegin, glEnd and the vertex calls (ld --wrap), notes each primitive and passes
// the call on. Others compare such traces, so what is drawn is checked call by call.
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <vector>

#include "gl_context.h"
#include "viewer/minimap.h"

namespace {
struct Primitive {
  GLenum mode;
  int vertices = 0;
};
std::vector<Primitive> trace;
}  // namespace

extern "C" {
void __real_glBegin(GLenum mode);
void __real_glEnd();
void __real_glVertex2d(GLdouble x, GLdouble y);
void __real_glVertex2f(GLfloat x, GLfloat y);
void __wrap_glBegin(GLenum mode) {
  trace.push_back({mode});
  __real_glBegin(mode);
}
void __wrap_glEnd() { __real_glEnd(); }
void __wrap_glVertex2d(GLdouble x, GLdouble y) {
  if (!trace.empty()) ++trace.back().vertices;
  __real_glVertex2d(x, y);
}
void __wrap_glVertex2f(GLfloat x, GLfloat y) {
  if (!trace.empty()) ++trace.back().vertices;
  __real_glVertex2f(x, y);
}
}

namespace {
std::vector<Primitive> traceOf(const Room& room) {
  trace.clear();
  drawMiniMap(room, 0.25f);
  return trace;
}

int count(const std::vector<Primitive>& t, GLenum mode, int vertices) {
  int n = 0;
  for (const Primitive& p : t) n += p.mode == mode && p.vertices == vertices;
  return n;
}

Room roomOf(std::vector<ViewPoint> points, std::vector<std::int32_t> links, std::int32_t current) {
  Room room;
  room.points = std::move(points);
  room.links = std::move(links);
  room.currentPoint = current;
  return room;
}
}  // namespace

using MiniMapTrace = GlTest;

TEST_F(MiniMapTrace, EveryPointGetsItsCircleAlsoFarBeyondThePanel) {
  const Room room = roomOf({{0, 0, 0}, {2, 1, 0}, {-3, 2, 0}, {1000, -800, 0}}, {0, 1}, 0);
  const std::vector<Primitive> t = traceOf(room);
  // Frame, panel, four circles of 301 vertices, the links, the cone: in that order.
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(t[0].mode, static_cast<GLenum>(GL_LINE_LOOP));
  EXPECT_EQ(t[0].vertices, 4);
  EXPECT_EQ(t[1].mode, static_cast<GLenum>(GL_QUADS));
  for (int i = 2; i < 6; ++i) {
    EXPECT_EQ(t[i].mode, static_cast<GLenum>(GL_LINE_LOOP)) << i;
    EXPECT_EQ(t[i].vertices, 301) << i;
  }
  EXPECT_EQ(t[6].mode, static_cast<GLenum>(GL_LINES));
  EXPECT_EQ(t[6].vertices, 2);
  EXPECT_EQ(t[7].mode, static_cast<GLenum>(GL_TRIANGLES));
  EXPECT_EQ(t[7].vertices, 3);
}

TEST_F(MiniMapTrace, WithoutACurrentPointTheConeIsStillDrawn) {
  const struct {
    const char* name;
    Room room;
  } cases[] = {
      {"no points", roomOf({}, {0, 1}, 0)},
      {"current point past the end", roomOf({{0, 0, 0}, {1, 1, 0}}, {0, 1}, 7)},
      {"negative current point", roomOf({{0, 0, 0}}, {}, -1)},
  };
  for (const auto& c : cases) {
    const std::vector<Primitive> t = traceOf(c.room);
    EXPECT_EQ(count(t, GL_LINE_LOOP, 301), 0) << c.name;
    EXPECT_EQ(count(t, GL_LINES, 0), 1) << c.name;
    EXPECT_EQ(count(t, GL_TRIANGLES, 3), 1) << c.name;
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back().mode, static_cast<GLenum>(GL_TRIANGLES)) << c.name;
  }
}

TEST_F(MiniMapTrace, OnlyLinksWhoseEndsNamePointsAreDrawn) {
  // Pairs (0, 1), (1, 5), (-1, 0), (2, 0) and an odd last entry 1: two lines.
  const Room room = roomOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 1, 5, -1, 0, 2, 0, 1}, 0);
  EXPECT_EQ(count(traceOf(room), GL_LINES, 4), 1);
}
