// What the platform knows of the pointer before the screens read it (pointer.cpp).
#pragma once

// Whether the pointer's position is known at all. A web page knows nothing of the mouse until
// it moves over the canvas (a phone has none), where SDL would say (0, 0), over the first
// room's icon; the screens then see it outside the window. The desktop's window system always
// knows it (pointer_local.cpp).
bool platformPointerKnown();
