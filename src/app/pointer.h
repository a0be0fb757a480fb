// The pointer the screens read (pointer.cpp), as the run sets it for the room on show: in a
// sphere room a finger drags one to one and two fingers pinch as the wheel.
#pragma once

void touchFollowsOneToOne(bool oneToOne);
