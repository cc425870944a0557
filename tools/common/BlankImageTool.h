// The command line shared by the tools that make blank media images
// (qelo-mkdsk, qelo-mkmdr): a tool's own flags, then -f/--force and
// -h/--help, then one or more files. Each file is made in turn; a failure is
// reported as "PROGRAM: FILE: reason" and the others are still made.
#pragma once

#include <functional>
#include <getopt.h>
#include <vector>

struct BlankImageTool {
    const char* program;              // the prefix of its messages
    const char* usage;                // printed for --help and for usage errors
    const char* flags;                // getopt letters of its own flags (none take arguments)
    std::vector<struct option> names; // their long names
    std::function<void(int flag)> onFlag;
    // Makes one image; false with errno set when it cannot.
    std::function<bool(const char* path, bool force)> make;
};

// Exit status: 0 all made (or help shown), 1 some file failed, 2 usage error.
int RunBlankImageTool(const BlankImageTool& tool, int argc, char** argv);
