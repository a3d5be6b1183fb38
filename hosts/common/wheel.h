// The wheel (or a two-finger drag) as the climb keys: each notch of travel
// up is a press of Page Up, each notch down one of Page Down, delivered as
// the PC's extended key codes, so the program reads them as keys.
#pragma once

// Starts afresh: no travel gathered.
void start_wheel();

// Wheel travel in notches, up (away from the user) positive; what is left
// below a whole notch waits for more. Notches beyond what the program can
// take soon (a few presses already queued) are dropped.
void gather_wheel(double notches);
