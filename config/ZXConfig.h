// The settings record: every user setting of the emulator, one instance
// reached through ZXConfig::smpConf. The constructor sets the defaults, reads
// the settings file, applies the command-line options, corrects invalid
// values with a warning and leaves the non-option arguments in argv; the
// destructor writes the settings file back.
//
// Threads: mLock covers construction, the settings file and currentDir
// (setCurrentDir and the copy CurrentDir returns). Every other reader and
// writer uses the fields directly; the window threads write the positions,
// sizes and kbdShown, the emulation thread the rest, at the moments their
// areas document. The string settings other than currentDir are set before
// the threads start and only read after.
#pragma once

#include "core/os/os.h"

#include <atomic>
#include <cstdint>
#include <getopt.h>
#include <string>
#include <vector>

// A window position or size in the settings: x and y in pixels (the
// window code turns it into the kit's point, host/SettingsPoint.h).
struct SettingsPoint {
    float x = 0, y = 0;
    constexpr bool operator==(const SettingsPoint&) const = default;
};

class ZXConfig {
  public:
    ZXConfig(int& argc, char** argv, const char* appDir);
    ~ZXConfig();
    ZXConfig(const ZXConfig&) = delete;
    ZXConfig& operator=(const ZXConfig&) = delete;

    static ZXConfig* smpConf;
    // The message prefix: argument 0 after its last '/' (a copy the record
    // keeps; "qelo" before the first record is made and after it is deleted).
    static const char* smpProgName;
    // When false, LoadSettings and SaveSettings do nothing: for batch runs
    // that must leave the user's settings file alone. True by default.
    static bool smUseSettingsFile;

    // The file panel's folder: the window thread replaces it while the
    // emulation thread reads it, so both go through mLock (the getter
    // returns a copy).
    void setCurrentDir(const char* dir);
    std::string CurrentDir() const;
    // Applies one option (a getopt_long code and its argument, or none) to
    // the record. False when the code is not applied (debug, slowdown,
    // keyFaster, keySlower, anything unknown, a missing argument).
    bool ProcessOption(int code, const char* argument);
    // The settings file "Qelo_settings": read from the user's settings
    // directory, else the system-wide one; written to the user's, whole,
    // through a new file renamed into place (never a partly written file).
    void LoadSettings();
    void SaveSettings();

    // The text of the settings file, and the application of such a text
    // line by line (lines of any length; '#' starts a comment). A string
    // setting that holds a line break is left out of the text with a
    // warning (its next start takes the default), so no value can add a
    // line of its own.
    std::string SettingsText();
    void ApplySettingsText(const std::string& text);

    // The bounds the constructor holds the settings to (see the README):
    // a frame of at most a second, at least 8 T-states a scan line and at
    // most a hundred times the real machine's, window positions and sizes
    // any screen could show (a size of 0 is the picture's own).
    static constexpr int32_t kMaxMs = 1000;
    static constexpr int32_t kMinCycles = 312 * 8;
    static constexpr int32_t kMaxCycles = 69888 * 100;
    static constexpr float kMaxPosition = 16384;
    static constexpr float kMaxWindowSize = 4096;

    // Qelo's own data directories (the application directory, its lib/
    // folder and, installed, ../share/qelo, ':' between them; empty without
    // an application directory),
    // searched after libDir for every data file, so the keyboard picture and
    // the free ROM images are found whatever -L says. Not a setting.
    std::string dataDir;
    // Whether the command line named the joystick (--joystick, --joyDev):
    // only then, or in a verbose run, is a missing one reported.
    bool joystickAsked = false;
    // Whether the command line named the Interface 1 (--if1, --if1Rom): only
    // then, or in a verbose run, is a missing Interface 1 ROM reported.
    bool if1Asked = false;
    // Switches a device off for this run only (the Interface 1 or the
    // Multiface without its ROM or on the +3, a joystick that cannot be
    // opened): the settings file keeps the value the user chose.
    void SwitchOffForRun(bool ZXConfig::*device);
    // The value the settings file gets: the user's own for a device switched
    // off for the run, else the field.
    bool ValueToSave(bool ZXConfig::*device) const;
    // A verbose run (QELO_VERBOSE set in the environment): the notices about
    // devices nobody asked for are printed too.
    static bool Verbose();

    // Fields, in the settings file's order (currentDir, second, is private:
    // read it through CurrentDir()).
    std::string libDir = ".:./lib";
    SettingsPoint location{100, 100};
    bool mono = false;
    std::string kbdImage = "ZXKeyboard.tiff";
    SettingsPoint kbdLocation{300, 300};
    SettingsPoint kbdSize{0, 0};
    bool kbdShown = false;
    int32_t scale = 2; // the size the main window opens at
    bool flashing = true;
    int32_t refresh = 2;
    // The model; SelectModel changes it on the emulation thread while the
    // window's menu reads it (atomic, like the other settings the menu
    // shows: sound, joyInterface, joyKeysOnly).
    std::atomic<int32_t> machine = 48;
    int32_t cycles = 0; // T-states a frame; 0: the model's own (69888, 70908)
    int32_t ms = 20;
    bool tapFormat = true;
    uint8_t joyUp = 0, joyDown = 0, joyLeft = 0, joyRight = 0, joyFire = 0;
    bool joystick = true;
    std::string joyDev = "joystick1";
    int32_t tolerance = 20;
    // The joystick interface the keys and the host joystick drive (machine/
    // joystick.h), by its number in kpJoyInterfaceNames: 0 none, 1 Kempston.
    // The commands change it on the emulation thread; the window's keys and
    // menu read it.
    std::atomic<int32_t> joyInterface = 1;
    // The joystick keys move the joystick only and type nothing else while
    // an interface is on (for games that read both).
    std::atomic<bool> joyKeysOnly = false;
    std::atomic<bool> sound = true;
    std::string rom48 = "spectrum.rom";
    int32_t issue = 3;
    std::string rom1280 = "128-0.rom";
    std::string rom1281 = "128-1.rom";
    std::string rompl30 = "pl3-0.rom";
    std::string rompl31 = "pl3-1.rom";
    std::string rompl32 = "pl3-2.rom";
    std::string rompl33 = "pl3-3.rom";
    std::string fda = "disk-a.dsk";
    std::string fdb = "disk-b.dsk";
    bool if1 = true;
    std::string if1Rom = "if1.rom";
    bool crlf = false;
    bool strcr = false;
    // m1 .. m8: m[n - 1] is the cartridge of drive n (MDR1 .. MDR8).
    std::string m[8] = {"MDR1", "MDR2", "MDR3", "MDR4", "MDR5", "MDR6", "MDR7", "MDR8"};
    bool mf128 = false;
    std::string mf128Rom = "mf128.rom";
    // The sound chip's channels: 0 mono, 1 stereo A left, B middle, C right
    // ("abc"), 2 stereo A left, C middle, B right ("acb").
    int32_t stereo = 1;
    // The tape deck: the tape inserted at start (not kept in the settings
    // file), the LOAD trap's use of its standard blocks, the deck's auto
    // start and stop, and fast loading. An empty tape: none.
    std::string tape;
    bool tapeTraps = true;
    bool tapeAutoStart = true;
    bool tapeAutoStop = true;
    bool tapeFastLoad = true;
    mutable BLocker mLock;

  private:
    std::string currentDir = ".";
    struct SwitchedOff {
        bool ZXConfig::*device;
        bool userValue;
    };
    std::vector<SwitchedOff> mSwitchedOff;
};

// The long options in getopt_long's form, ended by an all-zero row.
extern const struct option kOptions[];
// Key names by raw key code (0x00..0x7F); "" where a code has no name. The
// codes are the numbering the emulator view receives with key events.
extern const char* const kpKeyNames[128];
// The names of the `stereo` values, by value, and the value of a name
// (compared without regard to case), or -1.
extern const char* const kpStereoNames[3];
int StereoModeForName(const char* name);
// The names of the `joyInterface` values, by value, and the value of a name
// (compared without regard to case), or -1.
constexpr int kJoyInterfaceCount = 6;
extern const char* const kpJoyInterfaceNames[kJoyInterfaceCount];
int JoyInterfaceForName(const char* name);
// The code of a key name (compared without regard to case), or -1.
int KeyCodeForName(const char* name);
// The options text of the usage message (from "Available options:" to the
// end), for the manual page.
const char* UsageText();
// When the arguments ask for the usage text or the version (-h, --help,
// -v, --version), prints each as asked, in order, on standard output and
// returns true: the program then ends with status 0 without starting.
bool PrintInformationOptions(int argc, char** argv);
// Default joystick keys: up, down, left, right, fire.
extern const char* const kpDefaultActions[5];
