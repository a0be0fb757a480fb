// What each platform provides to the tour's readers: where the tour's files come from and
// whether the platform decodes pictures itself. The desktop's are src/tour/platform_local.cpp
// (the files are simply there; every picture is decoded here); the web edition's are
// src/app/web/fetch.cpp and src/app/web/decode.cpp. CMake picks one set
// (OSTRIVANE_PLATFORM_SOURCES) into the tour library.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct PictureHeader;
struct RgbPicture;

// Makes the file at path readable where the platform keeps the tour elsewhere (the web
// build fetches it each time it is opened); on the desktop there is nothing to do.
// Called by openTourFile (tour/files.h) before it opens the file.
void fetchTourFile(const std::string& path);

// Lets the platform drop its copy of the file at path once it is open (the web build
// removes it from its in-memory file system, so memory does not grow with each room seen;
// what is open stays readable). On the desktop there is nothing to do.
void releaseTourFile(const std::string& path);

// The platform's own decoder, where it has one, tried by decodePicture (tour/picture.h) for
// a named picture whose header has passed the guard: the web build takes the picture as the
// browser decoded it when its bytes arrived. width by height is the size the result must
// have (the picture's, or fitted to the texture limit). Returns true with out filled; false
// leaves decoding to libjpeg and libpng here, as it always is on the desktop.
bool platformDecodePicture(const std::string& name, const PictureHeader& header, int width,
                           int height, RgbPicture& out);

// Whether a room's panoramas other than the one it shows first are handed to the platform
// once its description is read (the web build): loadRoom (textures/room_loader.h) then
// reserves their texture names and hands them here. On the desktop every panorama is
// loaded as its line is read.
bool platformLoadsInBackground();

// The panoramas still to load, as texture name (reserved, empty) and path, nearest first:
// the platform fetches them in that order and fills each texture (loadTextureInto) between
// frames as its picture arrives, or fills them all before it returns where its page asks for
// that. Replaces what an earlier room left.
void platformLoadInBackground(const std::vector<std::pair<std::uint32_t, std::string>>& pending);

// Forgets the panoramas still to load, before their textures are deleted.
void platformForgetBackground();

// Loads now the panorama of texture, if it is still to load in the background: a room opened
// at another point than 0 (a place asked for by the web page's address) shows that point's
// panorama in its first frame. Leaves the bound texture bound.
void platformLoadNow(std::uint32_t texture);

// Whether a room's folder is asked for its sphere file (tour/sphere_file.h) when it opens. On
// the desktop it is: a missing file costs nothing. The web edition does not yet: it would cost
// every band room a request the site answers with 404, so sphere rooms show their band there.
bool platformReadsSphereFiles();

// Whether the menu is on show: while it is, and nothing else happens, the web build fetches
// each room's description and first panorama ahead of the choice.
void platformMenuShown(bool shown);
