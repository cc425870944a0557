// Writes a manual page (roff, man macros) for qelo or qelo-run on standard
// output, made from the option texts the programs print for --help, so the
// two never disagree. Usage: qelo-manpage qelo|qelo-run VERSION
#include "config/ZXConfig.h"
#include "tools/qelo-run/RunOptions.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// Backslashes and leading dots or quotes would be roff requests.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// An options text: a heading line ("Available options:"), option lines
// "  -x, --name <arg>   what it does" (the description after a run of two
// or more blanks), continuation lines indented further, and plain lines.
void WriteOptions(const char* text) {
    std::istringstream in(text);
    std::string line;
    bool inList = false;
    while (std::getline(in, line)) {
        if (line.empty()) {
            std::puts(".PP");
            inList = false;
            continue;
        }
        if (line.rfind("  ", 0) != 0) { // a heading or a plain sentence
            if (line.back() == ':') {
                std::printf(".SS %s\n", Roff(line.substr(0, line.size() - 1)).c_str());
            } else {
                std::printf("%s\n", Roff(line).c_str());
            }
            inList = false;
            continue;
        }
        const size_t start = line.find_first_not_of(' ');
        if (start >= 4 && inList) { // continues the description above
            std::printf("%s\n", Roff(line.substr(start)).c_str());
            continue;
        }
        // The description follows the first run of blanks that is not
        // followed by another option name ("-D <dir>,  --currentDir <dir>").
        size_t gap = line.find("  ", start);
        while (gap != std::string::npos) {
            const size_t next = line.find_first_not_of(' ', gap);
            if (next == std::string::npos || line[next] != '-') break;
            gap = line.find("  ", next);
        }
        const std::string option = line.substr(start, gap == std::string::npos ? gap : gap - start);
        std::string description;
        if (gap != std::string::npos) {
            const size_t d = line.find_first_not_of(' ', gap);
            if (d != std::string::npos) description = line.substr(d);
        }
        std::printf(".TP\n.B %s\n%s\n", Roff(option).c_str(), Roff(description).c_str());
        inList = true;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "qelo") != 0 && std::strcmp(argv[1], "qelo-run") != 0)) {
        std::fprintf(stderr, "usage: %s qelo|qelo-run VERSION\n", argv[0]);
        return 2;
    }
    const bool run = std::strcmp(argv[1], "qelo-run") == 0;
    std::printf(".TH %s 1 \"\" \"Qelo %s\" \"User Commands\"\n", Roff(argv[1]).c_str(), argv[2]);
    std::puts(".SH NAME");
    std::printf("%s \\- %s\n", Roff(argv[1]).c_str(),
                run ? "run the Qelo ZX Spectrum emulator without a window"
                    : "a ZX Spectrum emulator for Linux");
    std::puts(".SH SYNOPSIS");
    std::printf(".B %s\n[\\fIoptions\\fR] [\\fIsnapshot or tape file\\fR]\n",
                Roff(argv[1]).c_str());
    std::puts(".SH DESCRIPTION");
    if (run)
        std::puts("Runs the emulated 48K, 128K or +3 without a window, for scripts, tests of "
                  "Spectrum software and benchmarks. The run options come first; every other "
                  "option is a setting, as for \\fBqelo\\fR(1).");
    else
        std::puts("Emulates the Sinclair ZX Spectrum 48K, 128K and +3 in a GTK window. Every "
                  "setting can be given as an option and is remembered in the settings file "
                  "\\fI$XDG_CONFIG_HOME/Qelo_settings\\fR.");
    std::puts(".SH OPTIONS");
    if (run) WriteOptions(kRunUsageText);
    WriteOptions(UsageText());
    std::puts(".SH SEE ALSO");
    std::puts(run ? ".BR qelo (1)" : ".BR qelo-run (1)");
    return 0;
}
