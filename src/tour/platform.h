// What each platform provides to the tour's readers: where the tour's files come from and
// whether the platform decodes pictures itself. The desktop's are src/tour/platform_local.cpp
// (the files are simply there; every picture is decoded here); the web edition's are
// src/app/web/fetch.cpp and src/app/web/decode.cpp. CMake picks one set
// (OSTRIVANE_PLATFORM_SOURCES) into the tour library.
#pragma once

#include <cstddef>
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
// that. With onlyWhenShown (a sphere room's band, shown only where its spheres cannot be),
// each is fetched only once it is shown (panoramaShown in the web build). Replaces what an
// earlier room left.
void platformLoadInBackground(const std::vector<std::pair<std::uint32_t, std::string>>& pending,
                              bool onlyWhenShown);

// Forgets the panoramas still to load, before their textures are deleted.
void platformForgetBackground();

// Loads now the panorama of texture, if it is still to load in the background: a room opened
// at another point than 0 (a place asked for by the web page's address) shows that point's
// panorama in its first frame. Not for panoramas fetched only when shown. Leaves the bound
// texture bound.
void platformLoadNow(std::uint32_t texture);

// Whether a room's folder may hold a sphere file (tour/sphere_file.h) at path, asked before
// the room's first frame. On the desktop it may: a missing file costs nothing. The web page
// knows which rooms have one from its site's list (ostrivane-tour web writes it), so that a
// band room costs no request; a page without that list shows every room as its band.
bool platformMayHaveSphereFile(const std::string& path);

// Whether a sphere is shown once its tiles in view are in (the web, where tiles come over the
// network), the rest following between frames; else (the desktop) it is loaded whole first.
bool platformShowsSpheresByView();

// The files a sphere room opens next, in that order; the first needed of them are to be shown
// at once. The web page fetches them a few at a time, the others only where the visitor does
// not spare data, and lets go of any earlier ones no longer named. On the desktop there is
// nothing to do.
void platformFetchAhead(const std::vector<std::string>& paths, std::size_t needed);

// Asks for frames to follow soon though nothing else changes: there is loading left to do
// between them. The web build draws no frame where nothing changed; the desktop draws frame
// after frame anyway.
void platformAskForFrames();

// Whether opening the file at path would not wait: on the web, its fetch (asked for by
// platformFetchAhead) has come in, and its picture is decoded; on the desktop, always.
bool platformFileArrived(const std::string& path);

// Whether the menu is on show: while it is, and nothing else happens, the web build fetches
// each room's description and first panorama ahead of the choice.
void platformMenuShown(bool shown);
