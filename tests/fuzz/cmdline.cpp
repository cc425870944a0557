// Fuzzes the command line: the input, split at NUL bytes, is the argument
// vector after the program name (up to 64 arguments), read into a settings
// record with no settings file. The record must hold its bounds, the
// arguments left for the core must be the record's own vector, and the
// settings text must read back as itself: every line a known setting, each
// name once, and a fresh record given that text writes the same lines
// again (no value can add a line of its own). Run with -close_fd_mask=2 to
// silence the messages.
#include "config/ZXConfig.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Known(const std::string& name) {
    for (const struct option* o = kOptions; o->name; o++)
        if (name == o->name) return true;
    return false;
}

bool InBounds(const SettingsPoint& p, float low, float high) {
    return p.x >= low && p.x <= high && p.y >= low && p.y <= high;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZXConfig::smUseSettingsFile = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"qelo"};
    const char* text = reinterpret_cast<const char*>(data);
    for (size_t at = 0; at <= size && args.size() <= 64;) {
        const size_t length = strnlen(text + at, size - at);
        args.emplace_back(text + at, length);
        at += length + 1;
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    const std::vector<char*> given = argv;

    std::string written;
    {
        ZXConfig record(argc, argv.data(), nullptr);
        ZXConfig::smpConf = &record;
        using C = ZXConfig;
        if (argc < 1 || argv[argc] != nullptr || argv[0] != given[0]) __builtin_trap();
        for (int i = 1; i < argc; i++)
            if (std::find(given.begin() + 1, given.end(), argv[i]) == given.end()) __builtin_trap();
        if (record.ms < 1 || record.ms > C::kMaxMs ||
            (record.cycles != 0 && record.cycles < C::kMinCycles) ||
            record.cycles > C::kMaxCycles || record.scale < 1 || record.scale > 3 ||
            !InBounds(record.location, -C::kMaxPosition, C::kMaxPosition) ||
            !InBounds(record.kbdLocation, -C::kMaxPosition, C::kMaxPosition) ||
            !InBounds(record.kbdSize, 0, C::kMaxWindowSize))
            __builtin_trap();
        written = record.SettingsText();
        ZXConfig::smpConf = nullptr;
    }
    std::set<std::string> names;
    for (const std::string& line : Lines(written)) {
        if (line.empty() || line[0] == '#') continue;
        const std::string name = line.substr(0, line.find('='));
        if (!Known(name) || !names.insert(name).second) __builtin_trap();
    }
    char program[] = "qelo";
    char* none[] = {program, nullptr};
    int one = 1;
    ZXConfig fresh(one, none, nullptr);
    fresh.ApplySettingsText(written);
    const std::vector<std::string> again = Lines(fresh.SettingsText());
    for (const std::string& line : Lines(written))
        if (std::find(again.begin(), again.end(), line) == again.end()) __builtin_trap();
    return 0;
}
