/*
 * Builds SDL events by hand for the input tests and starts SDL for them. Each builder starts from
 * a zeroed event made by Blank and fills only the fields it names. Pump sends a batch through
 * SDL's own queue before handing every polled event to the DirectInput layer, so made-up events
 * take the same route as real ones.
 */
#include "tests/support/input_events.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/dinput/dinput_testing.h"

namespace {

SDL_Event Blank(Uint32 type) {
  SDL_Event e;
  // Zeroing first leaves the timestamp, window id and every field the builders do not set at 0
  // instead of stack garbage.
  std::memset(&e, 0, sizeof e);
  e.type = type;
  return e;
}

}  // namespace

bool StartSdlForInput(bool* video) {
  *video = false;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return SDL_Init(SDL_INIT_EVENTS) == 0;
  // Up to 50 tries; the 100 ms delay runs after each try that did not return, so the whole wait is
  // about 5 s.
  for (int tries = 0; tries < 50; ++tries, SDL_Delay(100)) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) continue;
    const char* driver = SDL_GetCurrentVideoDriver();
    // The assignment inside the return sets *video and yields true in one step.
    if (driver && std::strcmp(driver, "x11") == 0) return *video = true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  return false;
}

void Pump(std::vector<SDL_Event> events) {
  for (SDL_Event& event : events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  SDL_Event event;
  while (SDL_PollEvent(&event)) DirectInputFeedEvent(&event);
  DirectInputFeedIdle();
}

SDL_Event Key(SDL_Scancode scancode, bool down) {
  SDL_Event e = Blank(down ? SDL_KEYDOWN : SDL_KEYUP);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  return e;
}

SDL_Event Motion(int dx, int dy) {
  SDL_Event e = Blank(SDL_MOUSEMOTION);
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

SDL_Event Button(Uint8 button, bool down) {
  SDL_Event e = Blank(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

SDL_Event Wheel(int notches, bool flipped) {
  SDL_Event e = Blank(SDL_MOUSEWHEEL);
  e.wheel.y = notches;
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}

SDL_Event Focus(bool gained) {
  SDL_Event e = Blank(SDL_WINDOWEVENT);
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  return e;
}
