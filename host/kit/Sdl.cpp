/*
 * Loads SDL2 at run time and fills a table of function pointers, so the program starts even where
 * the library is absent. The first call to Sdl or SdlLoadError runs Load, exactly once across
 * threads; later calls only read the result. A failure is therefore final for the process: Sdl
 * keeps returning null and SdlLoadError keeps the reason.
 */
#include "host/kit/Sdl.h"

#ifdef QELO_HAVE_SDL2
#include <dlfcn.h>
#include <mutex>

namespace {

std::once_flag gLoaded;
kit::SdlFunctions gFunctions;
bool gUsable = false;
std::string gError;

// Looks up one symbol and stores its address, or null. Only the first missing needed symbol is
// named in gError; an optional one counts as success, so its pointer must be tested before use.
template <typename F> bool Find(void* library, const char* name, F& function, bool needed = true) {
    function = reinterpret_cast<F>(dlsym(library, name));
    if (!function && needed && gError.empty()) gError = std::string("SDL2 lacks ") + name;
    return function || !needed;
}

void Load() {
    // The library's run-time name: a package's development files are not
    // needed to run.
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Read once into a variable, because dlerror clears its message when called.
        const char* reason = dlerror();
        gError = std::string("SDL2 could not be loaded: ") + (reason ? reason : "unknown reason");
        return;
    }
    kit::SdlFunctions& f = gFunctions;
    bool ok = true;
    // With &= every lookup runs even after one has failed, unlike a chain of &&.
    ok &= Find(library, "SDL_InitSubSystem", f.InitSubSystem);
    ok &= Find(library, "SDL_QuitSubSystem", f.QuitSubSystem);
    ok &= Find(library, "SDL_WasInit", f.WasInit);
    ok &= Find(library, "SDL_Quit", f.Quit);
    ok &= Find(library, "SDL_GetError", f.GetError);
    ok &= Find(library, "SDL_SetHint", f.SetHint);
    ok &= Find(library, "SDL_OpenAudioDevice", f.OpenAudioDevice);
    ok &= Find(library, "SDL_CloseAudioDevice", f.CloseAudioDevice);
    ok &= Find(library, "SDL_PauseAudioDevice", f.PauseAudioDevice);
    ok &= Find(library, "SDL_NumJoysticks", f.NumJoysticks);
    ok &= Find(library, "SDL_JoystickNameForIndex", f.JoystickNameForIndex);
    ok &= Find(library, "SDL_JoystickOpen", f.JoystickOpen);
    ok &= Find(library, "SDL_JoystickClose", f.JoystickClose);
    ok &= Find(library, "SDL_JoystickEventState", f.JoystickEventState);
    ok &= Find(library, "SDL_JoystickUpdate", f.JoystickUpdate);
    ok &= Find(library, "SDL_JoystickGetAttached", f.JoystickGetAttached);
    ok &= Find(library, "SDL_JoystickNumAxes", f.JoystickNumAxes);
    ok &= Find(library, "SDL_JoystickNumButtons", f.JoystickNumButtons);
    ok &= Find(library, "SDL_JoystickGetAxis", f.JoystickGetAxis);
    ok &= Find(library, "SDL_JoystickGetButton", f.JoystickGetButton);
#if SDL_VERSION_ATLEAST(2, 24, 0)
    // The headers may be newer than the library found at run time, so a missing function here
    // leaves a null pointer and SDL stays usable.
    Find(library, "SDL_JoystickPathForIndex", f.JoystickPathForIndex, false);
#endif
    gUsable = ok; // the library stays loaded: SDL's threads may still run its code
}

} // namespace

const kit::SdlFunctions* kit::Sdl() {
    std::call_once(gLoaded, Load);
    return gUsable ? &gFunctions : nullptr;
}

// May be called before Sdl, as it triggers the load itself. The text is empty when loading
// succeeded.
const std::string& kit::SdlLoadError() {
    std::call_once(gLoaded, Load);
    return gError;
}
#endif
