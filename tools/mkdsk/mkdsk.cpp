// qelo-mkdsk: makes blank disk images for the +3 drives, in the CPCEMU .DSK
// format the emulator reads, as a fresh FORMAT leaves them.
#include "peripherals/fdc_blank.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <getopt.h>

namespace {

const char kUsage[] = "usage: qelo-mkdsk [--plus3 | --data] [--force] FILE...\n"
                      "Makes blank CPCEMU .DSK disk images for the +3 drives (fda, fdb).\n"
                      "  -3, --plus3   +3 format: 40 tracks, 9 sectors of 512 bytes, IDs 1-9,\n"
                      "                a +3 disk specification in the first sector (default)\n"
                      "  -d, --data    CPC data format: 40 tracks, 9 sectors, IDs 0xC1-0xC9\n"
                      "  -f, --force   replace files that exist already\n"
                      "  -h, --help    show this text\n";

const struct option kMkdskOptions[] = {
    {"plus3", no_argument, nullptr, '3'},
    {"data", no_argument, nullptr, 'd'},
    {"force", no_argument, nullptr, 'f'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

} // namespace

int main(int argc, char** argv) {
    BlankFormat format = BlankFormat::Plus3;
    bool force = false;
    int c;
    while ((c = getopt_long(argc, argv, "3dfh", kMkdskOptions, nullptr)) != -1) {
        switch (c) {
        case '3': format = BlankFormat::Plus3; break;
        case 'd': format = BlankFormat::Data; break;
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
        if (!WriteBlankDisk(argv[i], format, force)) {
            fprintf(stderr, "qelo-mkdsk: %s: %s%s\n", argv[i], strerror(errno),
                    errno == EEXIST ? " (use --force to replace it)" : "");
            status = 1;
        }
    }
    return status;
}
