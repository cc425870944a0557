// SDL2, loaded the first time the sound or the joystick needs it rather
// than linked: linked, SDL2 and what it links (ALSA, PulseAudio with its
// codecs, libdrm, libgbm, libdecor ...) were mapped by every run before
// main and cost it 1.8 MB of memory, though a run that plays no sound and
// finds no joystick never uses them. The functions the kit calls are read
// from the library by name; one missing (an older SDL2 lacks
// SDL_JoystickPathForIndex) is null.
//
// Threads: Sdl() may be called from any thread; the library is loaded once
// and stays loaded until the process ends.
#pragma once

#ifdef QELO_HAVE_SDL2
#include <SDL2/SDL.h>
#include <string>

namespace kit {

struct SdlFunctions {
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_WasInit) WasInit;
    decltype(&SDL_Quit) Quit;
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&SDL_NumJoysticks) NumJoysticks;
    decltype(&SDL_JoystickNameForIndex) JoystickNameForIndex;
    decltype(&SDL_JoystickOpen) JoystickOpen;
    decltype(&SDL_JoystickClose) JoystickClose;
    decltype(&SDL_JoystickEventState) JoystickEventState;
    decltype(&SDL_JoystickUpdate) JoystickUpdate;
    decltype(&SDL_JoystickGetAttached) JoystickGetAttached;
    decltype(&SDL_JoystickNumAxes) JoystickNumAxes;
    decltype(&SDL_JoystickNumButtons) JoystickNumButtons;
    decltype(&SDL_JoystickGetAxis) JoystickGetAxis;
    decltype(&SDL_JoystickGetButton) JoystickGetButton;
#if SDL_VERSION_ATLEAST(2, 24, 0)
    decltype(&SDL_JoystickPathForIndex) JoystickPathForIndex; // may be null
#endif
};

// SDL2's functions, or null when the library (or one of the functions
// every caller needs) cannot be loaded; SdlLoadError() then says why.
const SdlFunctions* Sdl();
const std::string& SdlLoadError();

} // namespace kit
#endif
