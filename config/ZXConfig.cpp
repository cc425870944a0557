// The settings record: defaults, the settings file, the command line,
// validation and the arguments left for the core.
#include "config/ZXConfig.h"

#include "core/util.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

ZXConfig* ZXConfig::smpConf = nullptr;
const char* ZXConfig::smpProgName = "qelo";

namespace {

// The message prefix as the record took it from argument 0: a copy of our
// own, so that it outlives the argument vector.
std::string progName;

} // namespace
bool ZXConfig::smUseSettingsFile = true;

namespace {

// Brings both coordinates into [low, high] with a warning; true when they
// were in range already.
bool ClampPoint(SettingsPoint& point, float low, float high, const char* what) {
    const SettingsPoint clamped{std::clamp(point.x, low, high), std::clamp(point.y, low, high)};
    if (clamped.x == point.x && clamped.y == point.y) return true;
    OrvMesg(MESG_WARNING, "%s %g,%g out of range (%g to %g), using %g,%g", what, point.x, point.y,
            low, high, clamped.x, clamped.y);
    point = clamped;
    return false;
}

} // namespace

bool ZXConfig::Verbose() {
    const char* v = std::getenv("QELO_VERBOSE");
    return v && *v && std::strcmp(v, "0") != 0;
}

ZXConfig::ZXConfig(int& argc, char** argv, const char* appDir) {
    // 1. Defaults: the members' initialisers.
    mLock.Lock();
    if (argc > 0 && argv && argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        progName = slash ? slash + 1 : argv[0];
        smpProgName = progName.c_str();
    }
    // Beside the program in the build tree (lib/), or installed (../share/qelo).
    if (appDir) dataDir = std::string(appDir) + ":" + appDir + "/lib:" + appDir + "/../share/qelo";

    uint8_t* const joyKeys[5] = {&joyUp, &joyDown, &joyLeft, &joyRight, &joyFire};
    for (int i = 0; i < 5; i++)
        if (int code = KeyCodeForName(kpDefaultActions[i]); code >= 0)
            *joyKeys[i] = static_cast<uint8_t>(code);

    LoadSettings();

    bool hint = false;
    int firstArgument = argc;
    if (argc > 0 && argv) {
        optind = 0; // full restart of the parser for every record
        opterr = 1;
        int code, index = -1;
        while ((code = getopt_long(argc, argv, "hvL:", kOptions, &index)) != -1) {
            if (!ProcessOption(code, optarg)) hint = true;
            if (index >= 0 && (std::strcmp(kOptions[index].name, "joystick") == 0 ||
                               std::strcmp(kOptions[index].name, "joyDev") == 0))
                joystickAsked = true;
            if (index >= 0 && (std::strcmp(kOptions[index].name, "if1") == 0 ||
                               std::strcmp(kOptions[index].name, "if1Rom") == 0))
                if1Asked = true;
            index = -1;
        }
        firstArgument = optind;
    }

    if (machine != 48 && machine != 128 && machine != 3) {
        OrvMesg(MESG_WARNING, "invalid emulation mode %d, using 48", machine.load());
        machine = 48;
        hint = true;
    }
    if (ms < 1 || ms > kMaxMs) {
        OrvMesg(MESG_WARNING, "timer value %d out of range (1 to %d), setting to default 20", ms,
                kMaxMs);
        ms = 20;
        hint = true;
    }
    if (cycles != 0 && (cycles < kMinCycles || cycles > kMaxCycles)) {
        OrvMesg(MESG_WARNING,
                "%d T-states per frame out of range (%d to %d), setting to the model's own", cycles,
                kMinCycles, kMaxCycles);
        cycles = 0;
        hint = true;
    }
    hint |= !ClampPoint(location, -kMaxPosition, kMaxPosition, "window position");
    hint |= !ClampPoint(kbdLocation, -kMaxPosition, kMaxPosition, "keyboard window position");
    hint |= !ClampPoint(kbdSize, 0, kMaxWindowSize, "keyboard window size");
    if (scale < 1 || scale > 3) {
        OrvMesg(MESG_WARNING, "scale factor out of range, setting to default 2");
        scale = 2;
        hint = true;
    }
    if (issue != 2 && issue != 3) {
        OrvMesg(MESG_WARNING, "invalid issue type %d, using 3", issue);
        issue = 3;
        hint = true;
    }
    // The +3 runs without them; the settings keep them for the other models.
    if (machine == 3) {
        if (if1) {
            if (if1Asked || Verbose()) {
                OrvMesg(MESG_INFO, "Interface 1 not supported by the +3, disabling");
                hint = true;
            }
            SwitchOffForRun(&ZXConfig::if1);
        }
        if (mf128) {
            OrvMesg(MESG_INFO, "Multiface 128 not supported by the +3, disabling");
            SwitchOffForRun(&ZXConfig::mf128);
            hint = true;
        }
    }
    if (hint)
        std::fprintf(stderr, "Type: %s -help to see a list of options.\n",
                     argc > 0 && argv && argv[0] ? argv[0] : smpProgName);

    // Element 0 stays; the non-option arguments, in the order the parser
    // left them, follow from element 1.
    if (argc > 0 && argv) {
        const int count = argc - firstArgument + 1;
        for (int i = 1; i < count; i++)
            argv[i] = argv[firstArgument + i - 1];
        argv[count] = nullptr;
        argc = count;
    }
    mLock.Unlock();
}

ZXConfig::~ZXConfig() {
    SaveSettings();
    smpProgName = "qelo";
}

void ZXConfig::SwitchOffForRun(bool ZXConfig::*device) {
    if (!(this->*device)) return;
    bool known = false;
    for (const SwitchedOff& s : mSwitchedOff)
        known |= s.device == device;
    if (!known) mSwitchedOff.push_back({device, true});
    this->*device = false;
}

bool ZXConfig::ValueToSave(bool ZXConfig::*device) const {
    for (const SwitchedOff& s : mSwitchedOff)
        if (s.device == device) return s.userValue;
    return this->*device;
}

void ZXConfig::setCurrentDir(const char* dir) {
    if (!dir) return;
    mLock.Lock();
    ProcessOption('D', dir);
    mLock.Unlock();
}

std::string ZXConfig::CurrentDir() const {
    mLock.Lock();
    std::string dir = currentDir;
    mLock.Unlock();
    return dir;
}
