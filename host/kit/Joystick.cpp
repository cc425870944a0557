// The host joystick over SDL2's joystick subsystem (both backends), with a
// backend's own devices tried first.
#include "host/kit/Joystick.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef QELO_HAVE_SDL2
#include "host/kit/Sdl.h"
#endif

namespace {

std::atomic<kit::JoystickOpener> gOpener{nullptr};

// Whether bit `bit` is set in a bitmap as the kernel lists it: hexadecimal
// words of a long each, the most significant first.
bool BitmapHas(const char* words, int bit) {
    std::vector<unsigned long> list;
    for (char* end = nullptr;; words = end) {
        const unsigned long word = std::strtoul(words, &end, 16);
        if (end == words) break;
        list.push_back(word);
    }
    constexpr int kBits = int(sizeof(unsigned long)) * 8;
    const size_t index = size_t(bit / kBits);
    return index < list.size() && (list[list.size() - 1 - index] >> (bit % kBits) & 1);
}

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
    const kit::SdlFunctions* sdl = kit::Sdl();
    if (!sdl) return false;
    // The emulator handles termination signals itself.
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl->InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    // Readings are taken by polling; no joystick events pile up unread.
    sdl->JoystickEventState(SDL_IGNORE);
    return true;
}

// SDL's functions, once StartSubsystem has succeeded.
const kit::SdlFunctions& Sdl() {
    return *kit::Sdl();
}

// When no part of SDL is left in use (the sound may still use it), SDL_Quit
// frees what SDL keeps for the whole library too (hints, device lists).
void StopSubsystem() {
    Sdl().QuitSubSystem(SDL_INIT_JOYSTICK);
    if (Sdl().WasInit(0) == 0) Sdl().Quit();
}

// SDL's axes grow to the right and downward; the kit's grow the other way.
int16 Negated(Sint16 value) {
    return value == -32768 ? int16(32767) : int16(-value);
}

class SdlJoystick : public kit::JoystickDevice {
  public:
    explicit SdlJoystick(SDL_Joystick* joystick) : mJoystick(joystick) {}
    ~SdlJoystick() override {
        Sdl().JoystickClose(mJoystick);
        StopSubsystem();
    }
    bool Poll(int16& horizontal, int16& vertical, bool& button1, bool& button2) override {
        Sdl().JoystickUpdate();
        if (!Sdl().JoystickGetAttached(mJoystick)) return false;
        const int axes = Sdl().JoystickNumAxes(mJoystick);
        const int buttons = Sdl().JoystickNumButtons(mJoystick);
        horizontal = axes > 0 ? Negated(Sdl().JoystickGetAxis(mJoystick, 0)) : 0;
        vertical = axes > 1 ? Negated(Sdl().JoystickGetAxis(mJoystick, 1)) : 0;
        button1 = !(buttons > 0 && Sdl().JoystickGetButton(mJoystick, 0));
        button2 = !(buttons > 1 && Sdl().JoystickGetButton(mJoystick, 1));
        return true;
    }

  private:
    SDL_Joystick* mJoystick;
};

// The device index SDL gives the name, or -1.
int FindIndex(const char* name) {
    const int count = Sdl().NumJoysticks();
    if (const long n = JoystickNumber(name)) return n <= count ? int(n - 1) : -1;
#if SDL_VERSION_ATLEAST(2, 24, 0)
    std::string path = name;
    if (const std::string event = EventPathForJs(name); !event.empty()) path = event;
    for (int i = 0; i < count; ++i) {
        const char* p = Sdl().JoystickPathForIndex ? Sdl().JoystickPathForIndex(i) : nullptr;
        if (p && path == p) return i;
    }
#endif
    for (int i = 0; i < count; ++i) {
        const char* n = Sdl().JoystickNameForIndex(i);
        if (n && std::strcmp(n, name) == 0) return i;
    }
    return -1;
}

// Whether the system may have a joystick (see InputDevicesListAJoystick).
bool MayHaveJoystick() {
    FILE* file = std::fopen("/proc/bus/input/devices", "re");
    if (!file) return true;
    std::string list;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        list.append(chunk, got);
    std::fclose(file);
    return kit::InputDevicesListAJoystick(list);
}

std::unique_ptr<kit::JoystickDevice> OpenSystemDevice(const char* name) {
    if (!MayHaveJoystick() || !StartSubsystem()) {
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
    SDL_Joystick* joystick = Sdl().JoystickOpen(index);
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

bool kit::InputDevicesListAJoystick(const std::string& list) {
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        const std::string line = list.substr(start, end - start);
        start = end + 1;
        if (line.rfind("H: Handlers=", 0) == 0) {
            const std::string handlers = " " + line.substr(12);
            if (handlers.find(" js") != std::string::npos) return true;
        } else if (line.rfind("B: KEY=", 0) == 0) {
            // BTN_JOYSTICK (0x120) to the last game pad button (0x13E), and
            // the extra buttons of pads and wheels (BTN_TRIGGER_HAPPY,
            // 0x2C0-0x2E7).
            for (int bit = 0x120; bit <= 0x13E; ++bit)
                if (BitmapHas(line.c_str() + 7, bit)) return true;
            for (int bit = 0x2C0; bit <= 0x2E7; ++bit)
                if (BitmapHas(line.c_str() + 7, bit)) return true;
        }
    }
    return false;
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
    const int32 count = Sdl().NumJoysticks();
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
    if (index >= 0 && index < Sdl().NumJoysticks()) {
        const char* n = Sdl().JoystickNameForIndex(index);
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
