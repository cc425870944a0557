// The Spectrum file formats Qelo reads and writes, under the
// application/x-spectrum-... names other Spectrum programs on Linux use:
// their table (glob pattern, magic where the format has one, and the file
// type index of core/util.h they belong to), their installation in the
// desktop's file type database and the tagging of single files. On Linux the
// database is a shared-mime-info package (data/qelo-mime.xml, installed by
// cmake --install and, for a run from the build tree, written at start to
// $XDG_DATA_HOME/mime/packages/qelo.xml), and a file's type is its extended
// attribute user.mime_type (host/kit/Node.h). The type a file is tagged
// with is the format of its name within its index (a .z80 snapshot
// application/x-spectrum-z80, a .tzx tape application/x-spectrum-tzx).
#pragma once

#include "core/os/os.h"

#include <string>

class ZXMimeTypes {
  public:
    static constexpr int kNumFileTypes = 6; // the indices 0 .. 5 of core/util.h
    struct Format {
        const char* mimeType;
        const char* comment;
        const char* extension; // with its dot; the glob is "*" and this
        const char* magic[2];  // at offset 0; none, one or two
        int index;             // the file type index
    };
    static constexpr int kNumFormats = 9;
    static const Format kFormats[kNumFormats];
    // The type a file of the index gets by its name: the format of its
    // extension within the index, else the index's first format.
    static const char* MimeTypeFor(const char* path, int index);

    // Makes the types known to the desktop. Never fails the start: the
    // package is written only when missing or different, and the database
    // update runs in the background where update-mime-database is present.
    static void Install();
    // Tags the file with the type of the index. B_OK (also for a negative
    // index, which changes nothing), B_BAD_VALUE for an index above 5, or
    // the failure to reach the file or to set its attribute.
    static status_t SetFileType(const char* path, int index);
    // Makes every file the emulation opens carry its type: the file opening
    // of core/util.h tags through SetFileType from then on.
    static void TagOpenedFiles();

    // The package text made from kFormats (the same as data/qelo-mime.xml).
    static std::string PackageText();
    // Writes mimeDir/packages/qelo.xml when it is missing or different,
    // replacing it whole: 1 written, 0 already current, -1 failed.
    static int WritePackage(const std::string& mimeDir);
};
