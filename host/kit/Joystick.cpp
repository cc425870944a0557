// The host joystick over SDL2's joystick subsystem (both backends), with a
// backend's own devices tried first.
#include "host/kit/Joystick.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

#ifdef QELO_HAVE_SDL2
#include <SDL.h>
#endif

namespace {

std::atomic<kit::JoystickOpener> gOpener{nullptr};

#ifdef QELO_HAVE_SDL2

// N of "joystickN" (N from 1), or 0 when the name is not of that form.
long JoystickNumber(const char* name) {
    static const char kPrefix[] = "joystick";
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return 0;
    const char* digits = name + sizeof kPrefix - 1;
    if (*digits < '0' || *digits > '9') return 0;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(digits, &end, 10);
    if (*end != '\0' || errno == ERANGE) return 0;
    return n;
}

#if SDL_VERSION_ATLEAST(2, 24, 0)
// "/dev/input/jsX" names the joystick interface of an input device; SDL
// knows the same device by its event interface. The sysfs entry of jsX leads
// to the input device, whose eventY child names "/dev/input/eventY".
std::string EventPathForJs(const char* path) {
    static const char kJs[] = "/dev/input/js";
    if (std::strncmp(path, kJs, sizeof kJs - 1) != 0) return "";
    const char* node = path + sizeof "/dev/input/" - 1;
    if (std::strchr(node, '/')) return "";
    const std::string device = std::string("/sys/class/input/") + node + "/device";
    DIR* dir = opendir(device.c_str());
    if (!dir) return "";
    std::string found;
    while (dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, "event", 5) == 0) {
            found = std::string("/dev/input/") + entry->d_name;
            break;
        }
    closedir(dir);
    return found;
}
#endif

// The subsystem is reference counted by SDL itself: each user starts it and
// stops it once.
bool StartSubsystem() {
    // The emulator handles termination signals itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    // Readings are taken by polling; no joystick events pile up unread.
    SDL_JoystickEventState(SDL_IGNORE);
    return true;
}

// When no part of SDL is left in use (the sound may still use it), SDL_Quit
// frees what SDL keeps for the whole library too (hints, device lists).
void StopSubsystem() {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

// SDL's axes grow to the right and downward; the kit's grow the other way.
int16 Negated(Sint16 value) {
    return value == -32768 ? int16(32767) : int16(-value);
}

class SdlJoystick : public kit::JoystickDevice {
  public:
    explicit SdlJoystick(SDL_Joystick* joystick) : mJoystick(joystick) {}
    ~SdlJoystick() override {
        SDL_JoystickClose(mJoystick);
        StopSubsystem();
    }
    bool Poll(int16& horizontal, int16& vertical, bool& button1, bool& button2) override {
        SDL_JoystickUpdate();
        if (!SDL_JoystickGetAttached(mJoystick)) return false;
        const int axes = SDL_JoystickNumAxes(mJoystick);
        const int buttons = SDL_JoystickNumButtons(mJoystick);
        horizontal = axes > 0 ? Negated(SDL_JoystickGetAxis(mJoystick, 0)) : 0;
        vertical = axes > 1 ? Negated(SDL_JoystickGetAxis(mJoystick, 1)) : 0;
        button1 = !(buttons > 0 && SDL_JoystickGetButton(mJoystick, 0));
        button2 = !(buttons > 1 && SDL_JoystickGetButton(mJoystick, 1));
        return true;
    }

  private:
    SDL_Joystick* mJoystick;
};

// The device index SDL gives the name, or -1.
int FindIndex(const char* name) {
    const int count = SDL_NumJoysticks();
    if (const long n = JoystickNumber(name)) return n <= count ? int(n - 1) : -1;
#if SDL_VERSION_ATLEAST(2, 24, 0)
    std::string path = name;
    if (const std::string event = EventPathForJs(name); !event.empty()) path = event;
    for (int i = 0; i < count; ++i) {
        const char* p = SDL_JoystickPathForIndex(i);
        if (p && path == p) return i;
    }
#endif
    for (int i = 0; i < count; ++i) {
        const char* n = SDL_JoystickNameForIndex(i);
        if (n && std::strcmp(n, name) == 0) return i;
    }
    return -1;
}

std::unique_ptr<kit::JoystickDevice> OpenSystemDevice(const char* name) {
    if (!StartSubsystem()) {
        errno = ENODEV;
        return nullptr;
    }
    const int index = FindIndex(name);
    if (index < 0) {
        StopSubsystem();
        errno = ENODEV;
        return nullptr;
    }
    errno = 0;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) {
        const int reason = errno ? errno : EIO; // the open(2) inside SDL, if any
        StopSubsystem();
        errno = reason;
        return nullptr;
    }
    return std::make_unique<SdlJoystick>(joystick);
}

#else

std::unique_ptr<kit::JoystickDevice> OpenSystemDevice(const char*) {
    errno = ENODEV;
    return nullptr;
}

#endif

} // namespace

void kit::SetJoystickOpener(JoystickOpener opener) {
    gOpener = opener;
}

BJoystick::BJoystick() = default;

BJoystick::~BJoystick() {
    Close();
}

status_t BJoystick::Open(const char* devName) {
    Close();
    if (!devName || !*devName) {
        errno = ENODEV;
        return B_ERROR;
    }
    if (kit::JoystickOpener opener = gOpener) mDevice = opener(devName);
    if (!mDevice) mDevice = OpenSystemDevice(devName);
    return mDevice ? B_OK : B_ERROR;
}

void BJoystick::Close() {
    const int saved = errno; // a failed open's reason outlives the clean-up
    mDevice.reset();
    errno = saved;
}

status_t BJoystick::Update() {
    if (!mDevice) return B_ERROR;
    int16 h = horizontal, v = vertical;
    bool b1 = button1, b2 = button2;
    if (!mDevice->Poll(h, v, b1, b2)) return B_ERROR;
    horizontal = h;
    vertical = v;
    button1 = b1;
    button2 = b2;
    return B_OK;
}

int32 BJoystick::CountDevices() {
#ifdef QELO_HAVE_SDL2
    if (!StartSubsystem()) return 0;
    const int32 count = SDL_NumJoysticks();
    StopSubsystem();
    return count > 0 ? count : 0;
#else
    return 0;
#endif
}

status_t BJoystick::GetDeviceName(int32 index, char* name, size_t bufferSize) {
    if (!name || bufferSize == 0) return B_BAD_VALUE;
#ifdef QELO_HAVE_SDL2
    if (!StartSubsystem()) return B_ERROR;
    status_t result = B_BAD_INDEX;
    if (index >= 0 && index < SDL_NumJoysticks()) {
        const char* n = SDL_JoystickNameForIndex(index);
        std::strncpy(name, n ? n : "", bufferSize - 1);
        name[bufferSize - 1] = '\0';
        result = B_OK;
    }
    StopSubsystem();
    return result;
#else
    (void)index;
    return B_BAD_INDEX;
#endif
}
