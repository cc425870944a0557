// Where the platform keeps per-user and system-wide files. On Linux these are
// the XDG base directories: the user's settings in $XDG_CONFIG_HOME (or
// ~/.config), the system-wide settings in the first entry of
// $XDG_CONFIG_DIRS (or /etc/xdg), the user's data in $XDG_DATA_HOME (or
// ~/.local/share). Relative entries in those variables are ignored, as the
// XDG rules ask.
#pragma once

#include "core/os/os.h"

#include <sys/types.h>

enum directory_which {
    B_USER_SETTINGS_DIRECTORY = 0xbbe,
    B_COMMON_SETTINGS_DIRECTORY = 0x7d2,
    B_USER_DATA_DIRECTORY = 0xbc0,
};

constexpr int32_t B_PATH_NAME_LENGTH = 1024;

// Fills returnedPath (pathLength bytes, NUL included) with the directory.
// With createIt the directory is made (mode 0700, parents too) when missing.
// The volume is ignored (one file system tree). Results: B_OK, B_BAD_VALUE
// (unknown directory or no buffer), B_NAME_TOO_LONG (buffer too small),
// B_ENTRY_NOT_FOUND (no home directory), or the failure to create it.
status_t find_directory(directory_which which, dev_t volume, bool createIt, char* returnedPath,
                        int32_t pathLength);
