// qelo-mkmdr: makes blank Microdrive cartridge images for the Interface 1
// drives (settings m1 to m8), ready to be formatted from BASIC.
#include "peripherals/if1.h"
#include "tools/common/BlankImageTool.h"

int main(int argc, char** argv) {
    bool protect = false;
    const BlankImageTool tool = {
        "qelo-mkmdr",
        "usage: qelo-mkmdr [--protect] [--force] FILE...\n"
        "Makes blank Microdrive cartridges (.MDR, 137923 bytes: 254 unformatted\n"
        "sectors) for the Interface 1 drives (m1 .. m8). Format one in BASIC with\n"
        "FORMAT \"m\";1;\"name\".\n"
        "  -p, --protect  make the cartridge write-protected\n"
        "  -f, --force    replace files that exist already\n"
        "  -h, --help     show this text\n",
        "p",
        {{"protect", no_argument, nullptr, 'p'}},
        [&](int) { protect = true; },
        [&](const char* path, bool force) { return WriteBlankCartridge(path, protect, force); },
    };
    return RunBlankImageTool(tool, argc, argv);
}
