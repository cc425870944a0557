// Interface 1 start-up and exit: the RS232 patches in its ROM, the cartridge
// check and write-back, and what standard input and output are connected to.
#include "peripherals/if1.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "machine/io.h"
#include "machine/mem.h"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

int stdinFileType = kStreamUnknown;
int stdoutFileType = kStreamUnknown;

namespace {

// If1Init did its work; if1Quit then runs whatever the settings say by now
// (a failed ROM reload clears `if1` at run time).
bool started = false;

// The ROM editions, recognised by the first bytes of their serial routines.
struct Edition {
    uint16_t input, output;
};
constexpr Edition kEditions[] = {
    {0x0B9A, 0x0C5A}, // edition 1
    {0x0B98, 0x0D07}, // edition 2
};

void Patch(uint8_t* rom, uint16_t at, uint8_t trap) {
    rom[at] = 0xED;
    rom[at + 1] = trap;
}

void ClassifyInto(int fd, int& type) {
    type = ClassifyStream(fd);
    if (type == kStreamUnknown && ZXConfig::Verbose())
        OrvMesg(MESG_WARNING, "don't know where fd %d is coming from", fd);
}

} // namespace

int ClassifyStream(int fd) {
    if (isatty(fd)) return kStreamTerminal;
    struct stat st;
    if (fstat(fd, &st) == 0) {
        if (S_ISREG(st.st_mode)) return kStreamFile;
        if (S_ISFIFO(st.st_mode)) return kStreamPipe;
    }
    return kStreamUnknown;
}

void SetRs232Traps() {
    uint8_t* rom = RealMemory[2];
    if (!rom) return;
    for (const Edition& e : kEditions) {
        if (rom[e.input] == 0xF3 && rom[e.output] == 0x06) {
            Patch(rom, e.input, 0xFE);
            Patch(rom, e.output, 0xFF);
            return;
        }
    }
    OrvMesg(MESG_WARNING, "unknown IF1 rom, RS232 to stdio is disabled");
}

void If1RomReloaded() {
    const ZXConfig& conf = *ZXConfig::smpConf;
    if (started && conf.if1 && conf.machine != 3) SetRs232Traps();
}

void If1Init() {
    ZXConfig* conf = ZXConfig::smpConf;
    if (!conf || !conf->if1 || started) return;
    OnQuit(if1Quit);
    // A reader that goes away must give a write error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    started = true;
    static bool hooked = false;
    if (!hooked) OnRomsLoaded(If1RomReloaded);
    hooked = true;
    if1Ports = {OutPortEF, OutPortE7, InPortEF, InPortE7};
    SetRs232Traps();
    const char* names[8];
    for (int drive = 0; drive < 8; drive++)
        names[drive] = conf->m[drive].c_str();
    setupCartridgeFiles(names);
    ClassifyInto(0, stdinFileType);
    ClassifyInto(1, stdoutFileType);
}

void if1Quit() {
    if (!started) return;
    started = false;
    flushCartridges();
}
