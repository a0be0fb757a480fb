// The desktop's pointer: SDL has it from the window system.
#include "app/pointer.h"

bool platformPointerKnown() { return true; }

bool platformPressSinceLastRead() { return false; }
