/*
 * Parses the options, then hands each remaining argument to the tool's make callback, carrying on
 * after a failure.
 */
#include "tools/common/BlankImageTool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int RunBlankImageTool(const BlankImageTool& tool, int argc, char** argv) {
    std::vector<struct option> names = tool.names;
    // Each long name returns its short letter, so both spellings reach the same case below.
    names.push_back({"force", no_argument, nullptr, 'f'});
    names.push_back({"help", no_argument, nullptr, 'h'});
    names.push_back({nullptr, 0, nullptr, 0});
    const std::string letters = std::string(tool.flags) + "fh";
    bool force = false;
    int c;
    while ((c = getopt_long(argc, argv, letters.c_str(), names.data(), nullptr)) != -1) {
        switch (c) {
        case 'f': force = true; break;
        case 'h': fputs(tool.usage, stdout); return 0;
        case '?': fputs(tool.usage, stderr); return 2;
        // The tool's own flags take effect as they are parsed, before any image is made.
        default: tool.onFlag(c); break;
        }
    }
    if (optind >= argc) {
        fputs(tool.usage, stderr);
        return 2;
    }
    int status = 0;
    for (int i = optind; i < argc; i++) {
        if (!tool.make(argv[i], force)) {
            fprintf(stderr, "%s: %s: %s%s\n", tool.program, argv[i], strerror(errno),
                    errno == EEXIST ? " (use --force to replace it)" : "");
            // Remembered to the end, so a later success does not hide an earlier failure.
            status = 1;
        }
    }
    return status;
}
