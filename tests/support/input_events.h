// SDL input events made by hand and fed to the input devices, for the input tests.
#pragma once

#include <SDL.h>

#include <vector>

// SDL for the input tests: video on the X display when DISPLAY names one (`*video` set),
// events alone otherwise. The server refuses a connection now and then while other
// programs connect and go, and SDL then takes its off-screen driver, which has no pointer
// to capture: video is asked for again, for up to 5 s. False when the display never
// let us in.
bool StartSdlForInput(bool* video);

// One pass of the window's message loop: pushes the events into SDL's queue, drains the
// queue into the input devices, and tells them the queue ran dry before a frame.
void Pump(std::vector<SDL_Event> events);

SDL_Event Key(SDL_Scancode scancode, bool down);
SDL_Event Motion(int dx, int dy);
SDL_Event Button(Uint8 button, bool down);
SDL_Event Wheel(int notches, bool flipped = false);
SDL_Event Focus(bool gained);
