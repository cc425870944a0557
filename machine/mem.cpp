#include "machine/mem.h"

#include "core/util.h"
#include "machine/cpu.h"
#include "machine/io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

uint8_t* RealMemory[kNumPages];
uint8_t* TheMemory[4];
int RealPageNumbers[4];
int BasicRom;
int ScreenSelect = 9;

namespace {

bool inited = false;
std::vector<RomHook> romHooks; // in the order registered

// Loads the image named by a setting into the start of a page. Sizes other
// than 8 KB and 16 KB are used as far as they go, with a warning; a file that
// opens but cannot be read (a directory, an I/O error) fails like a missing
// one rather than leaving the page's old bytes in place unnoticed.
// quietlyMissing: a ROM that is not there fails without a message.
bool LoadImage(const std::string& name, int page, bool quietlyMissing = false) {
    const char* shown = name.c_str();
    const FileHandle file(name.empty() ? nullptr : OpenOrvFile(shown, "r", kRomFileType));
    if (!file) {
        if (name.empty()) errno = ENOENT;
        if (!(quietlyMissing && errno == ENOENT))
            OrvMesg(MESG_ERROR_ERRNO, "can't open ROM image <%s>", shown);
        return false;
    }
    const size_t count = fread(RealMemory[page], 1, kPageSize, file.get());
    if (ferror(file.get())) {
        OrvMesg(MESG_ERROR_ERRNO, "can't open ROM image <%s>", shown);
        return false;
    }
    if (count != kPageSize && count != kPageSize / 2)
        OrvMesg(MESG_WARNING, "ROM image <%s> is only %d bytes", shown, static_cast<int>(count));
    return true;
}

} // namespace

int BasicRomOf(int model) {
    return model == 48 ? 0 : model == 128 ? 1 : 3;
}

void InitMemory() {
    if (inited) {
        OrvMesg(MESG_ERROR, "attempt to re-initialise memory (failed)");
        return;
    }
    for (int page = 0; page < kNumPages; ++page) {
        RealMemory[page] = static_cast<uint8_t*>(calloc(1, kPageSize));
        if (!RealMemory[page]) OrvMesg(MESG_FATAL, "can't allocate 16K for page %d", page);
    }
    inited = true;
}

void PageIn(int slot, int page) {
    const bool plus3 = ZXConfig::smpConf->machine == 3;
    if (!plus3 && slot == 0 && page > 3) {
        OrvMesg(MESG_WARNING, "attempt to page RAM in at 0x0000 (ignored)");
        return;
    }
    TheMemory[slot] = RealMemory[page];
    RealPageNumbers[slot] = page;
    if (plus3 && slot == 0 && page <= 3) {
        PageIn(1, 9);
        PageIn(2, 6);
        PageIn(3, (Last0x7FFD & 7) + 4);
    }
}

void InitPages() {
    PageIn(0, 0);
    PageIn(1, 9);
    PageIn(2, 6);
    PageIn(3, 4);
}

int SelectModel(int model, int reset) {
    if (model != 48 && model != 128 && model != 3) {
        OrvMesg(MESG_ERROR, "no such memory model %d", model);
        return -1;
    }
    ZXConfig& conf = *ZXConfig::smpConf;
    if (model == conf.machine) return -1;
    conf.machine = model;
    BasicRom = BasicRomOf(model);
    if (reset)
        Z80_Reset();
    else
        InitPages();
    return ReadROMs() == -1 ? -1 : 0;
}

int ReadROMs() {
    ZXConfig& conf = *ZXConfig::smpConf;
    bool failed = false;
    switch (conf.machine) {
    case 48: failed |= !LoadImage(conf.rom48, 0); break;
    case 128:
        failed |= !LoadImage(conf.rom1280, 0);
        failed |= !LoadImage(conf.rom1281, 1);
        break;
    case 3:
        failed |= !LoadImage(conf.rompl30, 0);
        failed |= !LoadImage(conf.rompl31, 1);
        failed |= !LoadImage(conf.rompl32, 2);
        failed |= !LoadImage(conf.rompl33, 3);
        break;
    default: break;
    }
    if (failed) return -1;
    // Without its ROM a device runs switched off, for this run only; the
    // Interface 1, on by default, goes quietly unless the command line asked
    // for it (a fresh install has no Interface 1 ROM).
    if (conf.machine != 3) {
        if (conf.if1) {
            const bool quiet = !conf.if1Asked && !ZXConfig::Verbose();
            if (!LoadImage(conf.if1Rom, 2, quiet)) {
                if (!quiet || errno != ENOENT) OrvMesg(MESG_WARNING, "IF1 emulation disabled");
                conf.SwitchOffForRun(&ZXConfig::if1);
            }
        }
        if (conf.mf128 && !LoadImage(conf.mf128Rom, 3)) {
            OrvMesg(MESG_WARNING, "MF128 emulation disabled");
            conf.SwitchOffForRun(&ZXConfig::mf128);
        }
    }
    for (RomHook hook : romHooks)
        hook();
    return 0;
}

void InstallRomImage(int page, const uint8_t* image, size_t size) {
    memcpy(RealMemory[page], image, size < kPageSize ? size : kPageSize);
    for (RomHook hook : romHooks)
        hook();
}

void OnRomsLoaded(RomHook hook) {
    romHooks.push_back(hook);
}
