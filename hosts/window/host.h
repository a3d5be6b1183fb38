// The window host: the PC's screen in one SDL window, its keyboard and mouse
// from the desktop, presentations paced to the VGA's 70 Hz.
#pragma once

#include <SDL.h>

// Starts the window host from the SKYROAM_* settings. Returns 0; or 1 after
// a message on standard error when no window can be opened; or 2 after a
// message when a setting is wrong.
int start_window_host();

// The window and its renderer while the host runs (tests read them).
SDL_Window* window_host_window();
SDL_Renderer* window_host_renderer();
// True while the mouse is captured for flying.
bool window_host_mouse_captured();
// Presentations since the host started: a picture equal to the one shown
// is not presented again.
unsigned long window_host_presents();
// For tests: the host takes the Wayland path (the pointer lock waits for a
// click in the window) whatever SDL's video driver is. Off unless set.
void window_host_act_as_on_wayland(bool on);
// For tests: the renderer scales the picture's last step (as it does with
// a GPU's OpenGL) even where the window would scale it on the CPU; taken
// when the host starts. Off unless set.
void window_host_scale_by_renderer(bool on);
