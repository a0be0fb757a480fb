// Records the GL calls of one real viewer frame into a flat list, for the benchmark to
// replay, or of one real title-screen (menu) frame. The link wraps every GL entry point the
// viewer and menu libraries call (ld --wrap, see CMakeLists.txt): the libraries themselves
// are the program's, unchanged; each wrapper notes the call and its arguments, then makes
// the real call, so the frame is drawn as usual. Two recordings of the same frame by two
// builds are the same bytes when both builds make the same calls with the same arguments.
//
// usage: ostrivane_glrecord TOUR-DIRECTORY OUTPUT-FILE
//        ostrivane_glrecord --menu [--pointer X,Y] TOUR-DIRECTORY OUTPUT-FILE
//
// The first form records a viewer frame of the benchmark tour's room 0 at its point 0, with
// the mouse where it is. --menu records the title screen's first frame on any tour: the room
// list, the icons, the title and the button loaded as the program loads them at start-up,
// and the mouse reported at X,Y window pixels with no button down (default 100,100: over the
// second icon, which is tinted as hovered). Textures are written as references, not GL
// names: in a viewer frame a room picture's index, the button -2 and none -1; in a menu
// frame an icon's index in the room list, the title the index after the last icon, the
// button -2 and none -1; any other texture n as -3 - n.
#include <SDL.h>
#include <SDL_opengl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "menu/menu.h"
#include "textures/room_loader.h"
#include "textures/texture.h"
#include "tour/data_layout.h"
#include "viewer/viewer.h"

namespace {
bool recording = false;
GlCallList recorded;
std::vector<TextureId> recordedTextures;  // referred to by their index
TextureId recordedButton = 0;
bool fixedPointer = false;  // SDL_GetMouseState reports pointerX, pointerY, no button
int pointerX = 100, pointerY = 100;

void note(GlOp op, std::initializer_list<double> args) {
  if (!recording) return;
  recorded.ops.push_back(op);
  recorded.args.insert(recorded.args.end(), args);
}

double textureReference(GLuint name) {
  if (name == 0) return kTextureNone;
  if (name == recordedButton) return kTextureButton;
  for (std::size_t i = 0; i < recordedTextures.size(); ++i)
    if (recordedTextures[i] == name) return static_cast<double>(i);
  return -3 - static_cast<double>(name);
}
}  // namespace

extern "C" {
void __real_glViewport(GLint, GLint, GLsizei, GLsizei);
void __real_glClearColor(GLclampf, GLclampf, GLclampf, GLclampf);
void __real_glClear(GLbitfield);
void __real_glBindTexture(GLenum, GLuint);
void __real_glLoadIdentity();
void __real_glOrtho(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
void __real_glTranslatef(GLfloat, GLfloat, GLfloat);
void __real_glColor3f(GLfloat, GLfloat, GLfloat);
void __real_glColor4f(GLfloat, GLfloat, GLfloat, GLfloat);
void __real_glBegin(GLenum);
void __real_glEnd();
void __real_glTexCoord2f(GLfloat, GLfloat);
void __real_glVertex2f(GLfloat, GLfloat);
void __real_glVertex2d(GLdouble, GLdouble);
void __real_SDL_GL_SwapWindow(SDL_Window*);
Uint32 __real_SDL_GetMouseState(int*, int*);

void __wrap_glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  note(GlOp::Viewport, {double(x), double(y), double(w), double(h)});
  __real_glViewport(x, y, w, h);
}
void __wrap_glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  note(GlOp::ClearColor, {r, g, b, a});
  __real_glClearColor(r, g, b, a);
}
void __wrap_glClear(GLbitfield mask) {
  note(GlOp::Clear, {double(mask)});
  __real_glClear(mask);
}
void __wrap_glBindTexture(GLenum target, GLuint name) {
  note(GlOp::BindTexture, {double(target), textureReference(name)});
  __real_glBindTexture(target, name);
}
void __wrap_glLoadIdentity() {
  note(GlOp::LoadIdentity, {});
  __real_glLoadIdentity();
}
void __wrap_glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  note(GlOp::Ortho, {l, r, b, t, n, f});
  __real_glOrtho(l, r, b, t, n, f);
}
void __wrap_glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  note(GlOp::Translatef, {x, y, z});
  __real_glTranslatef(x, y, z);
}
void __wrap_glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  note(GlOp::Color3f, {r, g, b});
  __real_glColor3f(r, g, b);
}
void __wrap_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  note(GlOp::Color4f, {r, g, b, a});
  __real_glColor4f(r, g, b, a);
}
void __wrap_glBegin(GLenum mode) {
  note(GlOp::Begin, {double(mode)});
  __real_glBegin(mode);
}
void __wrap_glEnd() {
  note(GlOp::End, {});
  __real_glEnd();
}
void __wrap_glTexCoord2f(GLfloat s, GLfloat t) {
  note(GlOp::TexCoord2f, {s, t});
  __real_glTexCoord2f(s, t);
}
void __wrap_glVertex2f(GLfloat x, GLfloat y) {
  note(GlOp::Vertex2f, {x, y});
  __real_glVertex2f(x, y);
}
void __wrap_glVertex2d(GLdouble x, GLdouble y) {
  note(GlOp::Vertex2d, {x, y});
  __real_glVertex2d(x, y);
}
void __wrap_SDL_GL_SwapWindow(SDL_Window* window) {
  note(GlOp::Swap, {});
  __real_SDL_GL_SwapWindow(window);
}
// Not a GL call, and not recorded: the menu frame's pointer, so that its hover does not
// depend on where the display's pointer happens to be.
Uint32 __wrap_SDL_GetMouseState(int* x, int* y) {
  if (!fixedPointer) return __real_SDL_GetMouseState(x, y);
  if (x) *x = pointerX;
  if (y) *y = pointerY;
  return 0;
}
}

namespace {

// One viewer frame of room 0 at point 0, offset 0, as the viewer's first frame of the room.
bool recordViewerFrame(SDL_Window* window) {
  Room room = loadRoom(roomDirectory(benchRoomName(kBenchRoomIndex)));
  const TextureId button = loadTexture(kMenuButtonPath);
  recordedTextures = room.textures;
  recordedButton = button;
  ViewerState state;
  recording = true;
  const ViewerOutcome outcome = viewerFrame(window, room, state, button);
  recording = false;
  if (outcome != ViewerOutcome::Stay) {
    std::fprintf(stderr, "ostrivane_glrecord: the frame did not stay in the viewer\n");
    return false;
  }
  return true;
}

// The title screen's first frame, after main's loads in main's order: the room list, the
// icons, the title, the button.
bool recordMenuFrame(SDL_Window* window) {
  Room room;
  const std::vector<std::string> names = loadRoomNames();
  const std::vector<TextureId> icons = loadRoomIcons(names);
  std::vector<std::uint8_t> hoverFlags(names.size());
  const TextureId title = loadTexture(kTitlePath);
  recordedButton = loadTexture(kMenuButtonPath);
  recordedTextures = icons;
  recordedTextures.push_back(title);
  fixedPointer = true;
  recording = true;
  const MenuOutcome outcome = menuFrame(window, names, icons, hoverFlags, title, room);
  recording = false;
  if (outcome != MenuOutcome::Stay) {
    std::fprintf(stderr, "ostrivane_glrecord: the menu frame chose a room\n");
    return false;
  }
  return true;
}

// "X,Y" as two whole numbers.
bool parsePointer(const char* text) {
  char rest = 0;
  return std::sscanf(text, "%d,%d%c", &pointerX, &pointerY, &rest) == 2;
}

int usage() {
  std::fprintf(stderr,
               "usage: ostrivane_glrecord TOUR-DIRECTORY OUTPUT-FILE\n"
               "       ostrivane_glrecord --menu [--pointer X,Y] TOUR-DIRECTORY OUTPUT-FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool menu = false;
  int first = 1;  // the first argument that is not an option
  for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
    if (std::strcmp(argv[first], "--menu") == 0)
      menu = true;
    else if (std::strcmp(argv[first], "--pointer") == 0 && first + 1 < argc && menu &&
             parsePointer(argv[first + 1]))
      ++first;
    else
      return usage();
  }
  if (argc - first != 2) return usage();
  const char* tour = argv[first];
  const char* output = argv[first + 1];
  if (chdir(tour) != 0) {
    std::perror(tour);
    return 1;
  }
  ProgramWindow w;
  if (!openProgramWindow(w)) return 1;
  if (!(menu ? recordMenuFrame(w.window) : recordViewerFrame(w.window))) return 1;
  std::string text = formatCallList(recorded);
  if (menu)
    text.replace(0, text.find('\n'),
                 "# one title-screen frame's GL calls; numbers in C hexadecimal floating point");
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    std::fprintf(stderr, "ostrivane_glrecord: cannot write %s\n", output);
    return 1;
  }
  closeProgramWindow(w);
  return 0;
}
