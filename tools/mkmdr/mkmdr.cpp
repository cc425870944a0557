// qelo-mkmdr: makes blank Microdrive cartridge images for the Interface 1
// drives (settings m1 to m8), ready to be formatted from BASIC.
#include "peripherals/if1.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <getopt.h>

namespace {

const char kUsage[] = "usage: qelo-mkmdr [--protect] [--force] FILE...\n"
                      "Makes blank Microdrive cartridges (.MDR, 137923 bytes: 254 unformatted\n"
                      "sectors) for the Interface 1 drives (m1 .. m8). Format one in BASIC with\n"
                      "FORMAT \"m\";1;\"name\".\n"
                      "  -p, --protect  make the cartridge write-protected\n"
                      "  -f, --force    replace files that exist already\n"
                      "  -h, --help     show this text\n";

const struct option kMkmdrOptions[] = {
    {"protect", no_argument, nullptr, 'p'},
    {"force", no_argument, nullptr, 'f'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

} // namespace

int main(int argc, char** argv) {
    bool protect = false, force = false;
    int c;
    while ((c = getopt_long(argc, argv, "pfh", kMkmdrOptions, nullptr)) != -1) {
        switch (c) {
        case 'p': protect = true; break;
        case 'f': force = true; break;
        case 'h': fputs(kUsage, stdout); return 0;
        default: fputs(kUsage, stderr); return 2;
        }
    }
    if (optind >= argc) {
        fputs(kUsage, stderr);
        return 2;
    }
    int status = 0;
    for (int i = optind; i < argc; i++) {
        if (!WriteBlankCartridge(argv[i], protect, force)) {
            fprintf(stderr, "qelo-mkmdr: %s: %s%s\n", argv[i], strerror(errno),
                    errno == EEXIST ? " (use --force to replace it)" : "");
            status = 1;
        }
    }
    return status;
}
