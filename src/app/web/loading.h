// The web build's background loading of a room's panoramas (loading.cpp), as the platform
// layer's buffer swap sees it.
#pragma once

// Fills the texture of every panorama whose picture has arrived since the last call, and
// leaves the texture that was bound bound again. Called between frames.
void fillArrivedPanoramas();
