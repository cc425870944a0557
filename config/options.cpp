// The command-line options: the option table, the key names, ProcessOption
// and the usage and version texts. The settings file uses the same names and
// argument syntax.
#include "config/ZXConfig.h"

#include "config/clocale.h"
#include "core/util.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Codes of the long options without a short form.
enum : int {
    // Starts at 128, above the ASCII letters 'h', 'v', 'L' and 'D' that the options with a letter
    // code use, so one switch can tell both kinds apart by value.
    kLocation = 128,
    kMono,
    kKbdImage,
    kKbdLocation,
    kKbdSize,
    kKbdShown,
    kScale,
    kFlashing,
    kRefresh,
    kDebug,
    kMachine,
    kCycles,
    kMs,
    kSlowdown,
    kKeyFaster,
    kKeySlower,
    kTapFormat,
    kJoyUp,
    kJoyDown,
    kJoyLeft,
    kJoyRight,
    kJoyFire,
    kJoystick,
    kJoyDev,
    kTolerance,
    kSound,
    kRom48,
    kIssue,
    kRom1280,
    kRom1281,
    kRompl30,
    kRompl31,
    kRompl32,
    kRompl33,
    kFda,
    kFdb,
    kIf1,
    kIf1Rom,
    kCrlf,
    kStrcr,
    kM1, // m1 .. m8 follow in order
    // Skips the eight codes 168 to 175 that m1 to m8 occupy; only the first of them has a name.
    // Without the explicit value kMf128 would be 169 and collide with m2.
    kMf128 = kM1 + 8,
    kMf128Rom,
    kStereo,
    kTape,
    kTapeTraps,
    kTapeAutoStart,
    kTapeAutoStop,
    kTapeFastLoad,
    kJoyInterface,
    kJoyKeysOnly,
};
// Pins the numbering at five points, so that an enumerator added or dropped in the middle stops
// the build. New codes belong after kMf128Rom, as kStereo and those behind it do, where they shift
// nothing that is checked here.
static_assert(kMono == 129 && kMachine == 138 && kRom48 == 154 && kM1 == 168 && kMf128Rom == 177);

// Kept by hand, apart from kOptions: a new option needs a row there, a case in ProcessOption and a
// line here. The debug, slowdown, keyFaster and keySlower options have rows in the table but are
// left out of this text, since ProcessOption does not apply them.
const char kUsageText[] =
    "Available options:\n"
    "  -h, --help                    display this message\n"
    "  -v, --version                 display version number and options\n"
    "  -L <path>, --libDir <path>    specify library search path\n"
    "  -D <dir>,  --currentDir <dir> specify current (file panel) directory\n"
    "  --location <X,Y>              specify window position\n"
    "  --mono                        use only black and white\n"
    "  --kbdImage <name>             image file for keyboard window\n"
    "  --kbdLocation <X,Y>           specify keyboard window position\n"
    "  --kbdSize <X,Y>               specify keyboard window size\n"
    "  --kbdShown                    show keyboard window\n"
    "  --scale <n>                   Spectrum to host screen scaling factor\n"
    "  --flashing <bool>             enable flashing attributes\n"
    "  --refresh <n>                 refresh screen every <n> frames\n"
    "  --machine [48|128|3]          emulate the specified Spectrum type\n"
    "  --cycles <n>                  specify number of T-states per frame\n"
    "  --ms <n>                      specify number of milliseconds per frame\n"
    "  --tapFormat <bool>            SAVE to one .TAP file (else single-block files)\n"
    "  --joyUp <key>                 define key for joystick up\n"
    "  --joyDown <key>               define key for joystick down\n"
    "  --joyLeft <key>               define key for joystick left\n"
    "  --joyRight <key>              define key for joystick right\n"
    "  --joyFire <key>               define key for joystick fire\n"
    "  --joystick <bool>             enable/disable the host joystick\n"
    "  --joyDev <name>               specify joystick device\n"
    "  --joyInterface <name>         joystick interface: kempston, sinclair1, sinclair2,\n"
    "                                cursor, fuller or none\n"
    "  --joyKeysOnly <bool>          joystick keys type nothing else while a joystick is on\n"
    "  --tolerance <int>             specify joystick displacement tolerance\n"
    "  --sound <bool>                enable/disable sound\n"
    "  --stereo [mono|abc|acb]       sound-chip channels: mono, or stereo in ABC or ACB order\n"
    "  --rom48 <fname>               specify the file to use as 48K ROM image\n"
    "  --issue [2|3]                 emulate specified issue on 48K Spectrums\n"
    "  --rom128{0,1} <fname>         use the specified file as 128K ROM image\n"
    "  --rompl3{0-3} <fname>         specify the file to use as +3 ROM image\n"
    "  --fd[ab] <fname>              specify file to use as virtual disk drive\n"
    "  --if1 <bool>                  enable Interface 1\n"
    "  --if1Rom <fname>              specify the file to use as IF1 ROM image\n"
    "  --crlf <bool>                 enable CR/LF translation on RS232 input\n"
    "  --strcr <bool>                strip CR on RS232 output\n"
    "  --m<n> <fname>                put Microdrive cartridge file in drive <n>\n"
    "  --mf128 <bool>                enable Multiface 128\n"
    "  --mf128Rom <fname>            specify the file to use as MF128 ROM image\n"
    "  --tape <fname>                put a tape file (TZX, TAP, PZX, CSW) in the deck\n"
    "  --tapeTraps <bool>            LOAD takes the deck's standard blocks at once\n"
    "  --tapeAutoStart <bool>        start the deck when a program listens to it\n"
    "  --tapeAutoStop <bool>         stop the deck when no program listens any more\n"
    "  --tapeFastLoad <bool>         run at full speed while the deck plays to a loader\n"
    "\n"
    "Microdrive emulation reads and writes .MDR files.\n"
    "Qelo reads and writes .SNA & .Z80 format snapshots.\n";

// The default for name is evaluated at the time of the call, so a call from ProcessOption shows
// whatever prefix the record has set by then. PrintInformationOptions passes its own name and
// standard output instead.
void PrintUsage(FILE* out = stderr, const char* name = ZXConfig::smpProgName) {
    std::fprintf(out, "Usage: %s [options] [snapshot file]\n", name);
    std::fputs(kUsageText, out);
}

// The endianness is a compile-time constant of the target. The first call ends without a line
// break because the second one continues the same sentence.
void PrintVersion(FILE* out = stderr) {
    std::fprintf(out, "\nThis is Qelo, based on Orv %d.%d.%d", 2, 0, 4);
    std::fprintf(out,
                 " with the following compile time options:\n"
                 " *  Qelo is built for a %s-endian architecture.\n",
                 std::endian::native == std::endian::little ? "little" : "big");
}

} // namespace

// Hands out the static text itself: it lives as long as the program, and the caller must not free
// it.
const char* UsageText() {
    return kUsageText;
}

// A dry run over the arguments with the same table and short-option string as the record's
// constructor, so both read the command line alike. In "-L -h", for example, "-h" is the path
// given to -L and prints nothing. No setting is touched; codes other than 'h' and 'v' are passed
// over.
bool PrintInformationOptions(int argc, char** argv) {
    if (argc < 1 || !argv) return false;
    // Works out the name from the arguments rather than from smpProgName, which the constructor
    // sets: "/usr/bin/qelo" gives "qelo", a name without a slash is used whole, and a null
    // argument 0 falls back to the fixed name.
    const char* slash = argv[0] ? std::strrchr(argv[0], '/') : nullptr;
    const char* name = slash ? slash + 1 : argv[0] ? argv[0] : "qelo";
    bool asked = false;
    // The parser keeps its position in globals; 0 makes it start afresh, whatever was parsed
    // before.
    optind = 0;
    opterr = 0; // the settings record reports the rest when the program runs
    int code;
    while ((code = getopt_long(argc, argv, "hvL:", kOptions, nullptr)) != -1)
        if (code == 'h' || code == 'v') {
            if (!asked) std::fflush(stdout);
            asked = true;
            code == 'h' ? PrintUsage(stdout, name) : PrintVersion(stdout);
        }
    // Puts the parser's globals back, so the next getopt_long call begins at the first argument
    // again and reports errors.
    optind = 0;
    opterr = 1;
    return asked;
}

namespace {

// "%d": leading blanks, a sign, digits; what follows is ignored. A number
// that does not fit an int leaves the field as it was.
void SetInteger(int32_t& field, const char* value) {
    char* end;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    long number = std::strtol(value, &end, 10);
    // An unmoved end pointer means no digits were found, so "abc" changes nothing while "12abc"
    // stores 12. The limits matter where long has 64 bits: 3000000000 converts without an error
    // there but does not fit the field.
    if (end != value && errno == 0 && number >= INT32_MIN && number <= INT32_MAX)
        field = static_cast<int32_t>(number);
}

// Parses into a plain copy through the overload above and stores the result once. With unusable
// text the copy still holds the old number, so the store puts back the same value.
void SetInteger(std::atomic<int32_t>& field, const char* value) {
    int32_t number = field;
    SetInteger(number, value);
    field = number;
}

// "%f,%f": both numbers or nothing; read in the C locale whatever the
// desktop's locale says, and only finite values.
void SetPoint(SettingsPoint& field, const char* value) {
    // Left uninitialised on purpose of order: the test below reads them only after sscanf has
    // reported that both were filled.
    float x, y;
    qelo::config::CLocaleScope c;
    // "100,200" sets the point; "100" alone converts one number and leaves it as it was. NaN has
    // to be refused here because the constructor's range correction works by comparing, and NaN
    // fails every ordered comparison, so it would not be brought into range.
    if (std::sscanf(value, "%f,%f", &x, &y) == 2 && std::isfinite(x) && std::isfinite(y))
        field = SettingsPoint{x, y};
}

// Three words count as true, in upper or lower case. Everything else is false without a message,
// including "1" and an empty text, so a misspelt value switches the setting off.
bool IsTrue(const char* value) {
    return strcasecmp(value, "true") == 0 || strcasecmp(value, "on") == 0 ||
           strcasecmp(value, "yes") == 0;
}

// An unknown key name keeps the key set before. The cast loses nothing, as KeyCodeForName returns
// at most 127; "q" gives 0x27.
void SetKey(uint8_t& field, const char* value) {
    if (int code = KeyCodeForName(value); code >= 0) field = static_cast<uint8_t>(code);
}

} // namespace

// With a null flag pointer, getopt_long returns the last value of the row, which is the code
// ProcessOption expects. The constructor also looks at the row's name to notice joystick, joyDev,
// if1 and if1Rom, so renaming one of these means changing it there too. The rows for options that
// are not applied still matter: they make the parser consume the argument, which would otherwise
// be taken for a snapshot file.
const struct option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'v'},
    {"libDir", required_argument, nullptr, 'L'},
    {"currentDir", required_argument, nullptr, 'D'},
    {"location", required_argument, nullptr, kLocation},
    {"mono", no_argument, nullptr, kMono},
    {"kbdImage", required_argument, nullptr, kKbdImage},
    {"kbdLocation", required_argument, nullptr, kKbdLocation},
    {"kbdSize", required_argument, nullptr, kKbdSize},
    {"kbdShown", no_argument, nullptr, kKbdShown},
    {"scale", required_argument, nullptr, kScale},
    {"flashing", required_argument, nullptr, kFlashing},
    {"refresh", required_argument, nullptr, kRefresh},
    {"debug", required_argument, nullptr, kDebug},
    {"machine", required_argument, nullptr, kMachine},
    {"cycles", required_argument, nullptr, kCycles},
    {"ms", required_argument, nullptr, kMs},
    {"slowdown", required_argument, nullptr, kSlowdown},
    {"keyFaster", required_argument, nullptr, kKeyFaster},
    {"keySlower", required_argument, nullptr, kKeySlower},
    {"tapFormat", required_argument, nullptr, kTapFormat},
    {"joyUp", required_argument, nullptr, kJoyUp},
    {"joyDown", required_argument, nullptr, kJoyDown},
    {"joyLeft", required_argument, nullptr, kJoyLeft},
    {"joyRight", required_argument, nullptr, kJoyRight},
    {"joyFire", required_argument, nullptr, kJoyFire},
    {"joystick", required_argument, nullptr, kJoystick},
    {"joyDev", required_argument, nullptr, kJoyDev},
    {"tolerance", required_argument, nullptr, kTolerance},
    {"sound", required_argument, nullptr, kSound},
    {"rom48", required_argument, nullptr, kRom48},
    {"issue", required_argument, nullptr, kIssue},
    {"rom1280", required_argument, nullptr, kRom1280},
    {"rom1281", required_argument, nullptr, kRom1281},
    {"rompl30", required_argument, nullptr, kRompl30},
    {"rompl31", required_argument, nullptr, kRompl31},
    {"rompl32", required_argument, nullptr, kRompl32},
    {"rompl33", required_argument, nullptr, kRompl33},
    {"fda", required_argument, nullptr, kFda},
    {"fdb", required_argument, nullptr, kFdb},
    {"if1", required_argument, nullptr, kIf1},
    {"if1Rom", required_argument, nullptr, kIf1Rom},
    {"crlf", required_argument, nullptr, kCrlf},
    {"strcr", required_argument, nullptr, kStrcr},
    {"m1", required_argument, nullptr, kM1},
    {"m2", required_argument, nullptr, kM1 + 1},
    {"m3", required_argument, nullptr, kM1 + 2},
    {"m4", required_argument, nullptr, kM1 + 3},
    {"m5", required_argument, nullptr, kM1 + 4},
    {"m6", required_argument, nullptr, kM1 + 5},
    {"m7", required_argument, nullptr, kM1 + 6},
    {"m8", required_argument, nullptr, kM1 + 7},
    {"mf128", required_argument, nullptr, kMf128},
    {"mf128Rom", required_argument, nullptr, kMf128Rom},
    {"stereo", required_argument, nullptr, kStereo},
    {"tape", required_argument, nullptr, kTape},
    {"tapeTraps", required_argument, nullptr, kTapeTraps},
    {"tapeAutoStart", required_argument, nullptr, kTapeAutoStart},
    {"tapeAutoStop", required_argument, nullptr, kTapeAutoStop},
    {"tapeFastLoad", required_argument, nullptr, kTapeFastLoad},
    {"joyInterface", required_argument, nullptr, kJoyInterface},
    {"joyKeysOnly", required_argument, nullptr, kJoyKeysOnly},
    {nullptr, 0, nullptr, 0},
};

// The platform keyboard's raw key numbering (the codes key events carry).
// clang-format off
const char* const kpKeyNames[128] = {
    /* 0x00 */ "", "escape", "f1", "f2", "f3", "f4", "f5", "f6",
    /* 0x08 */ "f7", "f8", "f9", "f10", "f11", "f12", "printscreen", "scrolllock",
    /* 0x10 */ "pause", "grave", "1", "2", "3", "4", "5", "6",
    /* 0x18 */ "7", "8", "9", "0", "minus", "equal", "backspace", "insert",
    /* 0x20 */ "home", "pageup", "numlock", "kp_divide", "kp_multiply", "kp_subtract", "tab", "q",
    /* 0x28 */ "w", "e", "r", "t", "y", "u", "i", "o",
    /* 0x30 */ "p", "bracketleft", "bracketright", "backslash", "delete", "end", "pagedown", "kp_7",
    /* 0x38 */ "kp_8", "kp_9", "kp_add", "capslock", "a", "s", "d", "f",
    /* 0x40 */ "g", "h", "j", "k", "l", "semicolon", "apostrophe", "return",
    /* 0x48 */ "kp_4", "kp_5", "kp_6", "shiftleft", "z", "x", "c", "v",
    /* 0x50 */ "b", "n", "m", "comma", "period", "slash", "shiftright", "up",
    /* 0x58 */ "kp_1", "kp_2", "kp_3", "kp_enter", "controlleft", "altleft", "space", "altright",
    /* 0x60 */ "controlright", "left", "down", "right", "kp_0", "kp_decimal", "optionleft", "optionright",
    /* 0x68 */ "menu", "euro", "kp_equal", "power", "", "", "", "",
    /* 0x70 */ "", "", "", "", "", "", "", "",
    /* 0x78 */ "", "", "", "", "sysrq", "break", "", "",
};
// clang-format on

const char* const kpDefaultActions[5] = {"q", "a", "o", "p", "space"};

// The position is the number kept in `stereo`, so reordering the names would change what a stored
// number means; the default 1 is "abc".
const char* const kpStereoNames[3] = {"mono", "abc", "acb"};

// All six places must be filled: a count raised without a new name would leave a null pointer,
// which the lookup below hands to strcasecmp.
const char* const kpJoyInterfaceNames[kJoyInterfaceCount] = {"none",      "kempston", "sinclair1",
                                                             "sinclair2", "cursor",   "fuller"};

// Returns the position of the name, so "Kempston" gives 1. A null name matches nothing and gives
// -1.
int JoyInterfaceForName(const char* name) {
    for (int i = 0; i < kJoyInterfaceCount; ++i)
        if (name && strcasecmp(kpJoyInterfaceNames[i], name) == 0) return i;
    return -1;
}

// Works like JoyInterfaceForName, but the bound 3 is written out and has to grow together with
// kpStereoNames and its declaration.
int StereoModeForName(const char* name) {
    for (int mode = 0; mode < 3; mode++)
        if (name && strcasecmp(kpStereoNames[mode], name) == 0) return mode;
    return -1;
}

// Searches the table from code 0 upwards, ignoring case: "Space" gives 0x5E. A result of 0 or more
// is a real code, so callers test for a negative one.
int KeyCodeForName(const char* name) {
    if (!name) return -1;
    // Codes without a name hold an empty text; skipping them keeps an empty argument from matching
    // code 0.
    for (int code = 0; code < 128; code++)
        if (kpKeyNames[code][0] && strcasecmp(kpKeyNames[code], name) == 0) return code;
    return -1;
}

// Tries the options without an argument first, then the cartridges and the other strings, then the
// typed values. True means that the code was handled, not that the value was usable: a bad number,
// point or key keeps the old setting and still returns true, while an unknown stereo or joystick
// interface name returns false. It takes no lock itself; the constructor and setCurrentDir hold
// mLock around their calls.
bool ZXConfig::ProcessOption(int code, const char* argument) {
    switch (code) {
    case 'h': PrintUsage(); return true;
    case 'v': PrintVersion(); return true;
    case kMono: mono = true; return true;
    case kKbdShown: kbdShown = true; return true;
    default: break;
    }
    // Must come after the switch above, whose options arrive with a null argument, and before the
    // code below, which reads the text without checking again.
    if (!argument) return false; // every other applied option takes an argument

    if (code >= kM1 && code < kM1 + 8) {
        // The codes run on from kM1, so --m3 arrives as 170 and sets m[2], the cartridge of drive
        // 3.
        m[code - kM1] = argument;
        return true;
    }
    struct StringOption {
        int code;
        std::string ZXConfig::*field;
    };
    // Pairs a code with the member it sets, so another plain string setting needs just a row here.
    // The table is built once and holds member pointers, not addresses, so it serves whichever
    // record the call is made on.
    static const StringOption kStrings[] = {
        {'L', &ZXConfig::libDir},         {'D', &ZXConfig::currentDir},
        {kKbdImage, &ZXConfig::kbdImage}, {kJoyDev, &ZXConfig::joyDev},
        {kRom48, &ZXConfig::rom48},       {kRom1280, &ZXConfig::rom1280},
        {kRom1281, &ZXConfig::rom1281},   {kRompl30, &ZXConfig::rompl30},
        {kRompl31, &ZXConfig::rompl31},   {kRompl32, &ZXConfig::rompl32},
        {kRompl33, &ZXConfig::rompl33},   {kFda, &ZXConfig::fda},
        {kFdb, &ZXConfig::fdb},           {kIf1Rom, &ZXConfig::if1Rom},
        {kMf128Rom, &ZXConfig::mf128Rom}, {kTape, &ZXConfig::tape},
    };
    for (const StringOption& s : kStrings)
        if (s.code == code) {
            // The assignment copies the characters, so the setting does not depend on the
            // argument's storage afterwards.
            this->*s.field = argument;
            return true;
        }

    // Numbers are stored here without a check of their meaning. The constructor corrects machine,
    // ms, cycles, scale, issue and the points after the last option: --ms 5000 is stored as 5000
    // and then reset to 20, because kMaxMs is 1000.
    switch (code) {
    case kLocation: SetPoint(location, argument); return true;
    case kKbdLocation: SetPoint(kbdLocation, argument); return true;
    case kKbdSize: SetPoint(kbdSize, argument); return true;
    case kScale: SetInteger(scale, argument); return true;
    case kRefresh: SetInteger(refresh, argument); return true;
    // machine is atomic, so this picks the second SetInteger overload; the other numbers here use
    // the plain one.
    case kMachine: SetInteger(machine, argument); return true;
    case kCycles: SetInteger(cycles, argument); return true;
    case kMs: SetInteger(ms, argument); return true;
    case kTolerance: SetInteger(tolerance, argument); return true;
    case kIssue: SetInteger(issue, argument); return true;
    case kFlashing: flashing = IsTrue(argument); return true;
    case kTapFormat: tapFormat = IsTrue(argument); return true;
    case kJoystick: joystick = IsTrue(argument); return true;
    case kSound: sound = IsTrue(argument); return true;
    case kStereo: {
        const int mode = StereoModeForName(argument);
        // Leaves before the assignment, so an unknown name keeps the earlier mode, and the
        // constructor then prints its hint about the options list. "ACB" is accepted and stores 2.
        if (mode < 0) return false;
        stereo = mode;
        return true;
    }
    case kJoyInterface: {
        const int type = JoyInterfaceForName(argument);
        // The check comes before the store because other threads read this field: they must not
        // see -1, which names no interface.
        if (type < 0) return false;
        joyInterface = type;
        return true;
    }
    case kJoyKeysOnly: joyKeysOnly = IsTrue(argument); return true;
    case kIf1: if1 = IsTrue(argument); return true;
    case kCrlf: crlf = IsTrue(argument); return true;
    case kStrcr: strcr = IsTrue(argument); return true;
    case kMf128: mf128 = IsTrue(argument); return true;
    case kTapeTraps: tapeTraps = IsTrue(argument); return true;
    case kTapeAutoStart: tapeAutoStart = IsTrue(argument); return true;
    case kTapeAutoStop: tapeAutoStop = IsTrue(argument); return true;
    case kTapeFastLoad: tapeFastLoad = IsTrue(argument); return true;
    case kJoyUp: SetKey(joyUp, argument); return true;
    case kJoyDown: SetKey(joyDown, argument); return true;
    case kJoyLeft: SetKey(joyLeft, argument); return true;
    case kJoyRight: SetKey(joyRight, argument); return true;
    case kJoyFire: SetKey(joyFire, argument); return true;
    default: return false; // debug, slowdown, keyFaster, keySlower, unknown codes
    }
}
