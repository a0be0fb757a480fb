// The fixed-function, immediate-mode OpenGL the screens draw with, on WebGL2: glBegin/glEnd
// blocks are gathered on the client and drawn with one small shader at glEnd; the model-view
// matrix is kept here (the projection stays identity, as the screens never change it; a
// sphere room's perspective is a glFrustum on it, so vertices carry z and w is divided).
// Desktop GL's meanings are kept where WebGL differs: the current colour and texture
// coordinate carry over to every vertex until changed, texture 0 draws in plain colour,
// internal formats 1 to 4 are accepted, and quads are drawn as two triangles each.
// The program draws for its window's pixels (1024 by 768); the page sizes the drawing buffer
// to the canvas as shown times the screen's pixel ratio, and glViewport maps each viewport
// onto it. A picture the browser decoded (decode.cpp) is uploaded from its bitmap.
// Everything not defined here (glClear, glBlendFunc, texture parameters...) is WebGL2's
// own; the few calls wrapped here reach it through Emscripten's emscripten_gl names.
#include "gl.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <emscripten.h>

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
void emscripten_glEnable(GLenum cap);
void emscripten_glDisable(GLenum cap);
void emscripten_glBindTexture(GLenum target, GLuint texture);
void emscripten_glDeleteTextures(GLsizei n, const GLuint* textures);
void emscripten_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const void* pixels);
void emscripten_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void emscripten_glGetIntegerv(GLenum pname, GLint* data);
}

namespace {
// clang-format off
EM_JS(void, drawingBufferSize, (int* width, int* height), {
  HEAP32[width >> 2] = GLctx ? GLctx.drawingBufferWidth : 0;
  HEAP32[height >> 2] = GLctx ? GLctx.drawingBufferHeight : 0;
});
// clang-format on

// Uploads the browser's bitmap that decode.cpp handed over as pixels, if that is what pixels
// is; 1 when it did.
// clang-format off
EM_JS(int, uploadPendingBitmap, (GLenum target, GLint level, const void* pixels), {
  const pending = Module.pendingBitmap;
  if (!pending || pending.at !== pixels) return 0;
  Module.pendingBitmap = null;
  GLctx.texImage2D(target, level, GLctx.RGB, GLctx.RGB, GLctx.UNSIGNED_BYTE, pending.bitmap);
  pending.bitmap.close();
  return 1;
});
// clang-format on

// For the page's tests: how many texture names are live (made and not yet deleted).
// clang-format off
EM_JS(void, offerTextureCount, (), {
  Module.liveTextures = () => GL.textures.filter((texture) => texture).length;
});
// clang-format on

constexpr GLenum kTexture2D = 0x0DE1;  // GL_TEXTURE_2D as glEnable's capability
constexpr GLenum kQuads = 0x0007;
constexpr GLenum kQuadStrip = 0x0008;
constexpr GLenum kPolygon = 0x0009;
constexpr GLenum kLuminance = 0x1909;
constexpr GLenum kLuminanceAlpha = 0x190A;

struct Vertex {
  float x, y, z, u, v, r, g, b, a;
};

struct FixedFunction {
  bool ready = false;
  GLint maxTextureSize = 0;  // asked once: every question waits for the GPU's queue
  GLuint program = 0, array = 0, buffer = 0;
  GLint matrixAt = -1, texturedAt = -1;
  bool texturing = false;  // glEnable(GL_TEXTURE_2D)
  GLuint boundTexture = 0;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
  float colour[4] = {1, 1, 1, 1};
  float texCoord[2] = {0, 0};
  GLenum mode = 0;
  bool inside = false;
  std::vector<Vertex> vertices;
  std::vector<Vertex> triangles;
};
FixedFunction gl;

const char* const kVertexShader = R"(#version 300 es
uniform mat4 matrix;
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 colour;
out vec2 fragmentTexCoord;
out vec4 fragmentColour;
void main() {
  gl_Position = matrix * vec4(position, 1.0);
  fragmentTexCoord = texCoord;
  fragmentColour = colour;
}
)";

// Texture environment "modulate": the picture's colour times the vertex colour.
const char* const kFragmentShader = R"(#version 300 es
precision highp float;
uniform bool textured;
uniform sampler2D picture;
in vec2 fragmentTexCoord;
in vec4 fragmentColour;
out vec4 outColour;
void main() {
  outColour = textured ? fragmentColour * texture(picture, fragmentTexCoord) : fragmentColour;
}
)";

GLuint compile(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

void setUp() {
  gl.program = glCreateProgram();
  const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  glAttachShader(gl.program, vertex);
  glAttachShader(gl.program, fragment);
  glLinkProgram(gl.program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  glUseProgram(gl.program);
  gl.matrixAt = glGetUniformLocation(gl.program, "matrix");
  gl.texturedAt = glGetUniformLocation(gl.program, "textured");
  glUniform1i(glGetUniformLocation(gl.program, "picture"), 0);

  glGenVertexArrays(1, &gl.array);
  glBindVertexArray(gl.array);
  glGenBuffers(1, &gl.buffer);
  glBindBuffer(GL_ARRAY_BUFFER, gl.buffer);
  const GLsizei stride = sizeof(Vertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex, r)));
  gl.ready = true;
}

// matrix = matrix * by, both column-major, as glMultMatrix does.
void multiply(const float by[16]) {
  float result[16];
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += gl.matrix[k * 4 + row] * by[column * 4 + k];
      result[column * 4 + row] = sum;
    }
  std::memcpy(gl.matrix, result, sizeof result);
}

void addVertex(float x, float y, float z = 0) {
  if (!gl.inside) return;  // outside glBegin/glEnd a vertex means nothing
  gl.vertices.push_back({x, y, z, gl.texCoord[0], gl.texCoord[1], gl.colour[0], gl.colour[1],
                         gl.colour[2], gl.colour[3]});
}

// The block's vertices as WebGL draws them: quads as two triangles each (a quad strip as
// triangle pairs, a polygon as a fan); an unfinished last quad draws nothing.
GLenum drawable(std::vector<Vertex>& out) {
  const std::vector<Vertex>& in = gl.vertices;
  out.clear();
  if (gl.mode == kQuads) {
    for (std::size_t i = 0; i + 3 < in.size(); i += 4)
      for (int k : {0, 1, 2, 0, 2, 3}) out.push_back(in[i + k]);
    return GL_TRIANGLES;
  }
  if (gl.mode == kQuadStrip) {
    for (std::size_t i = 0; i + 3 < in.size(); i += 2)
      for (int k : {0, 1, 3, 0, 3, 2}) out.push_back(in[i + k]);
    return GL_TRIANGLES;
  }
  out = in;
  return gl.mode == kPolygon ? GL_TRIANGLE_FAN : gl.mode;
}
}  // namespace

// Questions to the GL (a limit, a uniform's location, whether the shader linked) wait for
// everything asked of the GPU before them: asked here, with nothing else asked yet, they do
// not wait for the menu's pictures to be uploaded.
void prepareFixedFunction() {
  offerTextureCount();
  emscripten_glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl.maxTextureSize);
  if (!gl.ready) setUp();
}

unsigned boundTexture() { return gl.boundTexture; }

extern "C" {

void glEnable(GLenum cap) {
  if (cap == kTexture2D)
    gl.texturing = true;  // WebGL has no such switch: the shader is told at each draw
  else
    emscripten_glEnable(cap);
}

void glDisable(GLenum cap) {
  if (cap == kTexture2D)
    gl.texturing = false;
  else
    emscripten_glDisable(cap);
}

void glBindTexture(GLenum target, GLuint texture) {
  if (target == GL_TEXTURE_2D) gl.boundTexture = texture;
  emscripten_glBindTexture(target, texture);
}

void glDeleteTextures(GLsizei n, const GLuint* textures) {
  for (GLsizei i = 0; i < n; ++i)
    if (textures[i] == gl.boundTexture) gl.boundTexture = 0;
  emscripten_glDeleteTextures(n, textures);
}

void glGetIntegerv(GLenum pname, GLint* data) {
  if (pname == GL_MAX_TEXTURE_SIZE && gl.maxTextureSize > 0)
    *data = gl.maxTextureSize;
  else
    emscripten_glGetIntegerv(pname, data);
}

// Desktop GL takes the number of components (1 to 4) as an internal format; WebGL2 wants
// the unsized format that goes with the pixels.
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const void* pixels) {
  static const GLint kByComponents[] = {0, static_cast<GLint>(kLuminance),
                                        static_cast<GLint>(kLuminanceAlpha), GL_RGB, GL_RGBA};
  if (pixels && uploadPendingBitmap(target, level, pixels)) return;
  if (internalFormat >= 1 && internalFormat <= 4) internalFormat = kByComponents[internalFormat];
  emscripten_glTexImage2D(target, level, internalFormat, width, height, border, format, type,
                          pixels);
}

// A viewport in the window's pixels, onto the drawing buffer: each edge is scaled and
// rounded on its own, so viewports that meet in the window meet in the buffer too.
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  int windowWidth = 0, windowHeight = 0, bufferWidth = 0, bufferHeight = 0;
  if (SDL_Window* window = SDL_GL_GetCurrentWindow())
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
  drawingBufferSize(&bufferWidth, &bufferHeight);
  if (windowWidth <= 0 || windowHeight <= 0 || bufferWidth <= 0 || bufferHeight <= 0) {
    emscripten_glViewport(x, y, width, height);
    return;
  }
  const double sx = static_cast<double>(bufferWidth) / windowWidth;
  const double sy = static_cast<double>(bufferHeight) / windowHeight;
  const auto edge = [](double at, double scale) {
    return static_cast<GLint>(std::lround(at * scale));
  };
  const GLint left = edge(x, sx), bottom = edge(y, sy);
  emscripten_glViewport(left, bottom, edge(static_cast<double>(x) + width, sx) - left,
                        edge(static_cast<double>(y) + height, sy) - bottom);
}

void glLoadIdentity() {
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(gl.matrix, kIdentity, sizeof kIdentity);
}

void glOrtho(double left, double right, double bottom, double top, double nearVal, double farVal) {
  // clang-format off: the matrix, row by row
  const float by[16] = {static_cast<float>(2 / (right - left)),
                        0,
                        0,
                        0,
                        0,
                        static_cast<float>(2 / (top - bottom)),
                        0,
                        0,
                        0,
                        0,
                        static_cast<float>(-2 / (farVal - nearVal)),
                        0,
                        static_cast<float>(-(right + left) / (right - left)),
                        static_cast<float>(-(top + bottom) / (top - bottom)),
                        static_cast<float>(-(farVal + nearVal) / (farVal - nearVal)),
                        1};
  // clang-format on
  multiply(by);
}

void glFrustum(double left, double right, double bottom, double top, double nearVal,
               double farVal) {
  // clang-format off: the matrix, column by column
  const float by[16] = {static_cast<float>(2 * nearVal / (right - left)),
                        0,
                        0,
                        0,
                        0,
                        static_cast<float>(2 * nearVal / (top - bottom)),
                        0,
                        0,
                        static_cast<float>((right + left) / (right - left)),
                        static_cast<float>((top + bottom) / (top - bottom)),
                        static_cast<float>(-(farVal + nearVal) / (farVal - nearVal)),
                        -1,
                        0,
                        0,
                        static_cast<float>(-2 * farVal * nearVal / (farVal - nearVal)),
                        0};
  // clang-format on
  multiply(by);
}

void glRotatef(float angle, float x, float y, float z) {
  const double length = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y +
                                  static_cast<double>(z) * z);
  if (length == 0) return;
  const double ux = x / length, uy = y / length, uz = z / length;
  const double radians = angle * 3.14159265358979323846 / 180;
  const double c = std::cos(radians), s = std::sin(radians), t = 1 - c;
  const float by[16] = {static_cast<float>(t * ux * ux + c),
                        static_cast<float>(t * ux * uy + s * uz),
                        static_cast<float>(t * ux * uz - s * uy),
                        0,
                        static_cast<float>(t * ux * uy - s * uz),
                        static_cast<float>(t * uy * uy + c),
                        static_cast<float>(t * uy * uz + s * ux),
                        0,
                        static_cast<float>(t * ux * uz + s * uy),
                        static_cast<float>(t * uy * uz - s * ux),
                        static_cast<float>(t * uz * uz + c),
                        0,
                        0,
                        0,
                        0,
                        1};
  multiply(by);
}

void glTranslatef(float x, float y, float z) {
  const float by[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  multiply(by);
}

void glColor3f(float r, float g, float b) {
  gl.colour[0] = r;
  gl.colour[1] = g;
  gl.colour[2] = b;
  gl.colour[3] = 1;
}

void glColor4f(float r, float g, float b, float a) {
  gl.colour[0] = r;
  gl.colour[1] = g;
  gl.colour[2] = b;
  gl.colour[3] = a;
}

void glTexCoord2f(float u, float v) {
  gl.texCoord[0] = u;
  gl.texCoord[1] = v;
}

void glVertex2f(float x, float y) { addVertex(x, y); }

void glVertex2d(double x, double y) { addVertex(static_cast<float>(x), static_cast<float>(y)); }

void glVertex3f(float x, float y, float z) { addVertex(x, y, z); }

void glBegin(GLenum mode) {
  gl.mode = mode;
  gl.inside = true;
  gl.vertices.clear();
}

void glEnd() {
  if (!gl.inside) return;
  gl.inside = false;
  if (!gl.ready) setUp();
  const GLenum mode = drawable(gl.triangles);
  if (gl.triangles.empty()) return;
  glUseProgram(gl.program);
  glBindVertexArray(gl.array);
  glBindBuffer(GL_ARRAY_BUFFER, gl.buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gl.triangles.size() * sizeof(Vertex)),
               gl.triangles.data(), GL_STREAM_DRAW);
  glUniformMatrix4fv(gl.matrixAt, 1, GL_FALSE, gl.matrix);
  // Texture 0 is incomplete on desktop GL, which then draws as if texturing were off;
  // WebGL would sample it as black.
  glUniform1i(gl.texturedAt, gl.texturing && gl.boundTexture != 0);
  glDrawArrays(mode, 0, static_cast<GLsizei>(gl.triangles.size()));
}

}  // extern "C"
