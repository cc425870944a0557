// qelo-mkdsk: makes blank disk images for the +3 drives, in the CPCEMU .DSK
// format the emulator reads: formatted, or not formatted at all.
#include "peripherals/fdc_blank.h"
#include "tools/common/BlankImageTool.h"

// Supplies only what is particular to disks: the texts, the format options and the function that
// writes one image. RunBlankImageTool does the rest and its result is the exit status.
int main(int argc, char** argv) {
    // Both lambdas below capture this by reference: the option handler sets it and the writer
    // reads it, so it must outlive the tool's run. It keeps the default when no format option is
    // given.
    BlankFormat format = BlankFormat::Plus3;
    const BlankImageTool tool = {
        "qelo-mkdsk",
        "usage: qelo-mkdsk [--plus3 | --data | --unformatted] [--force] FILE...\n"
        "Makes blank CPCEMU .DSK disk images for the +3 drives (fda, fdb).\n"
        "  -3, --plus3        +3 format: 40 tracks, 9 sectors of 512 bytes, IDs 1-9,\n"
        "                     a +3 disk specification in the first sector (default)\n"
        "  -d, --data         CPC data format: 40 tracks, 9 sectors, IDs 0xC1-0xC9\n"
        "  -u, --unformatted  an extended image of 40 tracks not formatted, for\n"
        "                     FORMAT \"a:\" on the +3\n"
        "  -f, --force        replace files that exist already\n"
        "  -h, --help         show this text\n",
        "3du",
        {{"plus3", no_argument, nullptr, '3'},
         {"data", no_argument, nullptr, 'd'},
         {"unformatted", no_argument, nullptr, 'u'}},
        [&](int flag) {
            // Any flag other than d or u selects Plus3, so a new format needs its own case here.
            // Each call overwrites the choice: d followed by 3 ends with Plus3.
            format = flag == 'd'   ? BlankFormat::Data
                     : flag == 'u' ? BlankFormat::Unformatted
                                   : BlankFormat::Plus3;
        },
        [&](const char* path, bool force) { return WriteBlankDisk(path, format, force); },
    };
    return RunBlankImageTool(tool, argc, argv);
}
