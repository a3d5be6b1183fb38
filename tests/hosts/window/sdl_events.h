// SDL events for the window host's tests, addressed to its window and
// pushed into SDL's queue as the desktop would send them; and the set-up
// every such test starts from.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdio>

#include "hosts/window/host.h"
#include "platform/pc_host.h"
#include "test_support.h"

namespace test {

// A window host test's start: no host settings of the caller's, SDL's
// offscreen driver, passes paced at hz (0: unpaced), the PC's input empty.
inline void start_window_test(const char* hz = "0")
{
    unset_host_settings();
    use_offscreen_window();
    setenv("SKYROAM_HZ", hz, 1);
    pc_reset_input();
}

// An event of type for the host's window: the window's id in the member
// that type uses, everything else zero.
inline SDL_Event window_event_of(Uint32 type)
{
    SDL_Event e{};
    e.type = type;
    Uint32 id = SDL_GetWindowID(window_host_window());
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: e.key.windowID = id; break;
    case SDL_TEXTINPUT: e.text.windowID = id; break;
    case SDL_MOUSEMOTION: e.motion.windowID = id; break;
    case SDL_MOUSEWHEEL: e.wheel.windowID = id; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: e.button.windowID = id; break;
    case SDL_WINDOWEVENT: e.window.windowID = id; break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: e.drop.windowID = id; break;
    default: ADD_FAILURE() << "no window member known for SDL event type " << type;
    }
    return e;
}

inline SDL_Event key_event(SDL_Keycode sym, uint16_t mod = KMOD_NONE)
{
    SDL_Event e = window_event_of(SDL_KEYDOWN);
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    return e;
}

inline SDL_Event text_event(const char* utf8)
{
    SDL_Event e = window_event_of(SDL_TEXTINPUT);
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    return e;
}

inline SDL_Event motion_event(int xrel, int yrel)
{
    SDL_Event e = window_event_of(SDL_MOUSEMOTION);
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}

inline SDL_Event window_event(Uint8 which)
{
    SDL_Event e = window_event_of(SDL_WINDOWEVENT);
    e.window.event = which;
    return e;
}

// A drop event; SDL frees a file's path once the event is taken.
inline SDL_Event drop_event(Uint32 type, const char* path = nullptr)
{
    SDL_Event e = window_event_of(type);
    e.drop.file = path ? SDL_strdup(path) : nullptr;
    return e;
}

// Notches of the wheel turned away from the user (positive) or towards.
inline SDL_Event wheel_event(float notches)
{
    SDL_Event e = window_event_of(SDL_MOUSEWHEEL);
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

inline SDL_Event click_event(Uint8 button = SDL_BUTTON_LEFT)
{
    SDL_Event e = window_event_of(SDL_MOUSEBUTTONDOWN);
    e.button.button = button;
    e.button.state = SDL_PRESSED;
    return e;
}

// Puts an event into SDL's queue, stamped with the time now.
inline void push(SDL_Event e)
{
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

}  // namespace test
