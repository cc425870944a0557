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

// A value with a line break would add a line of its own to the file: it is
// left out, and the setting takes its default at the next start.
void WriteString(FILE* f, const char* name, const char* value) {
    if (!value) return;
    if (std::strchr(value, '\n')) {
        OrvMesg(MESG_WARNING, "setting %s holds a line break and is not saved", name);
        return;
    }
    std::fprintf(f, "%s=%s\n", name, value);
}
void WriteInteger(FILE* f, const char* name, int32_t value) {
    std::fprintf(f, "%s=%d\n", name, value);
}
void WritePoint(FILE* f, const char* name, SettingsPoint value) {
    std::fprintf(f, "%s=%f,%f\n", name, value.x, value.y);
}
void WriteBoolean(FILE* f, const char* name, bool value) {
    std::fprintf(f, "%s=%s\n", name, value ? "true" : "false");
}
void WriteFlag(FILE* f, const char* name, bool value) {
    if (value) std::fprintf(f, "%s\n", name);
}
void WriteKey(FILE* f, const char* name, uint8_t code) {
    if (code < 128 && kpKeyNames[code][0]) std::fprintf(f, "%s=%s\n", name, kpKeyNames[code]);
}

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
        if (!text.empty()) ReplaceFile(target.c_str(), text.data(), text.size());
    }
    mLock.Unlock();
}

std::string ZXConfig::SettingsText() {
    mLock.Lock();
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (!f) {
        mLock.Unlock();
        OrvMesg(MESG_FATAL, "malloc failed in SettingsText()");
    }
    {
        qelo::config::CLocaleScope c;
        std::fprintf(f, "# Configuration options written by %s.\n\n", smpProgName);
        WriteString(f, "libDir", libDir);
        WriteString(f, "currentDir", currentDir);
        WritePoint(f, "location", location);
        WriteFlag(f, "mono", mono);
        WriteString(f, "kbdImage", kbdImage);
        WritePoint(f, "kbdLocation", kbdLocation);
        WritePoint(f, "kbdSize", kbdSize);
        WriteFlag(f, "kbdShown", kbdShown);
        WriteInteger(f, "scale", scale);
        WriteBoolean(f, "flashing", flashing);
        WriteInteger(f, "refresh", refresh);
        WriteInteger(f, "machine", machine);
        WriteInteger(f, "cycles", cycles);
        WriteInteger(f, "ms", ms);
        WriteBoolean(f, "tapFormat", tapFormat);
        WriteKey(f, "joyUp", joyUp);
        WriteKey(f, "joyDown", joyDown);
        WriteKey(f, "joyLeft", joyLeft);
        WriteKey(f, "joyRight", joyRight);
        WriteKey(f, "joyFire", joyFire);
        WriteBoolean(f, "joystick", ValueToSave(&ZXConfig::joystick));
        WriteString(f, "joyDev", joyDev);
        WriteInteger(f, "tolerance", tolerance);
        WriteBoolean(f, "sound", sound);
        WriteString(f, "rom48", rom48);
        WriteInteger(f, "issue", issue);
        WriteString(f, "rom1280", rom1280);
        WriteString(f, "rom1281", rom1281);
        WriteString(f, "rompl30", rompl30);
        WriteString(f, "rompl31", rompl31);
        WriteString(f, "rompl32", rompl32);
        WriteString(f, "rompl33", rompl33);
        WriteString(f, "fda", fda);
        WriteString(f, "fdb", fdb);
        WriteBoolean(f, "if1", ValueToSave(&ZXConfig::if1));
        WriteString(f, "if1Rom", if1Rom);
        WriteBoolean(f, "crlf", crlf);
        WriteBoolean(f, "strcr", strcr);
        for (int drive = 1; drive <= 8; drive++) {
            char name[4] = {'m', char('0' + drive), '\0'};
            WriteString(f, name, m[drive - 1]);
        }
        WriteBoolean(f, "mf128", ValueToSave(&ZXConfig::mf128));
        WriteString(f, "mf128Rom", mf128Rom);
        if (stereo >= 0 && stereo < 3) WriteString(f, "stereo", kpStereoNames[stereo]);
        WriteBoolean(f, "tapeTraps", tapeTraps);
        WriteBoolean(f, "tapeAutoStart", tapeAutoStart);
        WriteBoolean(f, "tapeAutoStop", tapeAutoStop);
        WriteBoolean(f, "tapeFastLoad", tapeFastLoad);
        if (joyInterface >= 0 && joyInterface < kJoyInterfaceCount)
            WriteString(f, "joyInterface", kpJoyInterfaceNames[joyInterface]);
        WriteBoolean(f, "joyKeysOnly", joyKeysOnly);
    }
    const bool made = !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    // Empty when the text could not be made whole.
    std::string result = made && closed ? std::string(text, size) : std::string();
    std::free(text);
    mLock.Unlock();
    return result;
}
