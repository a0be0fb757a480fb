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
