// The pointer the screens read (pointer.cpp): as the run sets it for the room on show, and as
// far as the platform knows it.
#pragma once

// In a sphere room a finger drags one to one and two fingers pinch as the wheel.
void touchFollowsOneToOne(bool oneToOne);

// Whether the pointer's position is known at all. A web page knows nothing of the mouse until
// it moves over the canvas (a phone has none), where SDL would say (0, 0), over the first
// room's icon; the screens then see it outside the window. The desktop's window system always
// knows it (pointer_local.cpp).
bool platformPointerKnown();

// Whether a button went down since the pointer was last read (and the platform keeps such
// presses): a web page that draws nothing while idle can see a quick click begin and end
// between two frames, which would then never reach the screens. The desktop draws frame after
// frame and keeps none: false.
bool platformPressSinceLastRead();
