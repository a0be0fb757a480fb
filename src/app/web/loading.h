// The web build's background loading of a room's panoramas (loading.cpp), as the platform
// layer's buffer swap sees it.
#pragma once

#include <cstdint>

// Fills the texture of every panorama whose picture has arrived since the last call, and
// leaves the texture that was bound bound again. Called between frames.
void fillArrivedPanoramas();

// The texture the viewer shows now. Where the page fetches nothing ahead (a visitor who asks
// to save data), a panorama still to load is fetched only once it is shown: this asks for it.
void panoramaShown(std::uint32_t texture);
