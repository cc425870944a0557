// The settings file "Qelo_settings": the long option names as keys with the
// same argument syntax, one entry per line.
#include "config/ZXConfig.h"

#include "config/clocale.h"
#include "core/util.h"
#include "host/kit/FindDirectory.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char kSettingsName[] = "Qelo_settings";

// dir/Qelo_settings, or "" when the directory is unknown or the name does
// not fit a path.
std::string SettingsPath(directory_which which, bool create) {
    char dir[B_PATH_NAME_LENGTH];
    if (find_directory(which, -1, create, dir, sizeof dir) != B_OK) return "";
    std::string path = std::string(dir) + "/" + kSettingsName;
    return path.size() < size_t(B_PATH_NAME_LENGTH) ? path : "";
}

const struct option* FindOption(const char* name) {
    for (const struct option* o = kOptions; o->name; o++)
        if (std::strcmp(o->name, name) == 0) return o;
    return nullptr;
}

// The text of the settings file, one "name=value" line per entry.
class SettingsWriter {
  public:
    std::string text;

    // A value with a line break would add a line of its own to the file: it
    // is left out, and the setting takes its default at the next start.
    void String(const char* name, const std::string& value) {
        if (value.find('\n') != std::string::npos) {
            OrvMesg(MESG_WARNING, "setting %s holds a line break and is not saved", name);
            return;
        }
        Line(name, value);
    }
    void Integer(const char* name, int32_t value) { Line(name, std::to_string(value)); }
    // "%f,%f" in the C locale (the reader's syntax).
    void Point(const char* name, SettingsPoint value) {
        char number[96];
        qelo::config::CLocaleScope c;
        std::snprintf(number, sizeof number, "%f,%f", value.x, value.y);
        Line(name, number);
    }
    void Boolean(const char* name, bool value) { Line(name, value ? "true" : "false"); }
    void Flag(const char* name, bool value) {
        if (value) text.append(name).append("\n");
    }
    void Key(const char* name, uint8_t code) {
        if (code < 128 && kpKeyNames[code][0]) Line(name, kpKeyNames[code]);
    }

  private:
    void Line(const char* name, const std::string& value) {
        text.append(name).append("=").append(value).append("\n");
    }
};

} // namespace

void ZXConfig::LoadSettings() {
    if (!smUseSettingsFile) return;
    mLock.Lock();
    FileHandle file;
    for (directory_which which : {B_USER_SETTINGS_DIRECTORY, B_COMMON_SETTINGS_DIRECTORY}) {
        std::string path = SettingsPath(which, false);
        if (!path.empty()) file.reset(std::fopen(path.c_str(), "r"));
        if (file) break;
    }
    if (file) {
        std::string text;
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
            text.append(chunk, n);
        file.reset();
        ApplySettingsText(text);
    }
    mLock.Unlock();
}

void ZXConfig::ApplySettingsText(const std::string& text) {
    mLock.Lock();
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // A NUL ends the line as it ends the C strings the options take.
        line.resize(std::strlen(line.c_str()));
        if (line.empty() || line[0] == '#') continue;
        const size_t equals = line.find('=');
        const std::string name = line.substr(0, equals);
        const char* value = equals == std::string::npos ? nullptr : line.c_str() + equals + 1;
        const struct option* o = FindOption(name.c_str());
        bool applied = false;
        if (o && (value || o->has_arg == no_argument)) applied = ProcessOption(o->val, value);
        if (!applied)
            std::fprintf(stderr, "%s: unrecognized configuration option %s%s%s\n", smpProgName,
                         name.c_str(), value ? "=" : "", value ? value : "");
    }
    mLock.Unlock();
}

void ZXConfig::SaveSettings() {
    if (!smUseSettingsFile) return;
    mLock.Lock();
    // The text is made in memory and replaces the old file whole, so a
    // failure never leaves a partly written file (a link stays a link).
    const std::string target = SettingsPath(B_USER_SETTINGS_DIRECTORY, true);
    if (!target.empty()) {
        const std::string text = SettingsText();
        ReplaceFile(target.c_str(), text.data(), text.size());
    }
    mLock.Unlock();
}

std::string ZXConfig::SettingsText() {
    mLock.Lock();
    SettingsWriter w;
    w.text = std::string("# Configuration options written by ") + smpProgName + ".\n\n";
    w.String("libDir", libDir);
    w.String("currentDir", currentDir);
    w.Point("location", location);
    w.Flag("mono", mono);
    w.String("kbdImage", kbdImage);
    w.Point("kbdLocation", kbdLocation);
    w.Point("kbdSize", kbdSize);
    w.Flag("kbdShown", kbdShown);
    w.Integer("scale", scale);
    w.Boolean("flashing", flashing);
    w.Integer("refresh", refresh);
    w.Integer("machine", machine);
    w.Integer("cycles", cycles);
    w.Integer("ms", ms);
    w.Boolean("tapFormat", tapFormat);
    w.Key("joyUp", joyUp);
    w.Key("joyDown", joyDown);
    w.Key("joyLeft", joyLeft);
    w.Key("joyRight", joyRight);
    w.Key("joyFire", joyFire);
    w.Boolean("joystick", ValueToSave(&ZXConfig::joystick));
    w.String("joyDev", joyDev);
    w.Integer("tolerance", tolerance);
    w.Boolean("sound", sound);
    w.String("rom48", rom48);
    w.Integer("issue", issue);
    w.String("rom1280", rom1280);
    w.String("rom1281", rom1281);
    w.String("rompl30", rompl30);
    w.String("rompl31", rompl31);
    w.String("rompl32", rompl32);
    w.String("rompl33", rompl33);
    w.String("fda", fda);
    w.String("fdb", fdb);
    w.Boolean("if1", ValueToSave(&ZXConfig::if1));
    w.String("if1Rom", if1Rom);
    w.Boolean("crlf", crlf);
    w.Boolean("strcr", strcr);
    for (int drive = 1; drive <= 8; drive++)
        w.String(("m" + std::to_string(drive)).c_str(), m[drive - 1]);
    w.Boolean("mf128", ValueToSave(&ZXConfig::mf128));
    w.String("mf128Rom", mf128Rom);
    if (stereo >= 0 && stereo < 3) w.String("stereo", kpStereoNames[stereo]);
    w.Boolean("tapeTraps", tapeTraps);
    w.Boolean("tapeAutoStart", tapeAutoStart);
    w.Boolean("tapeAutoStop", tapeAutoStop);
    w.Boolean("tapeFastLoad", tapeFastLoad);
    if (joyInterface >= 0 && joyInterface < kJoyInterfaceCount)
        w.String("joyInterface", kpJoyInterfaceNames[joyInterface]);
    w.Boolean("joyKeysOnly", joyKeysOnly);
    mLock.Unlock();
    return w.text;
}
