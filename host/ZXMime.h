// The emulator's six file types: their table, their installation in the
// desktop's file type database and the tagging of single files. On Linux the
// database is a shared-mime-info package, $XDG_DATA_HOME/mime/packages/qelo.xml,
// and a file's type is its extended attribute user.mime_type (host/kit/Node.h).
#pragma once

#include "core/os/os.h"

#include <string>

class ZXMimeTypes {
  public:
    static constexpr int kNumFileTypes = 6;
    // By file type index: MIME type, short description, long description.
    static const char* const kFileTypes[kNumFileTypes][3];

    // Makes the six types known to the desktop. Never fails the start: the
    // package is written only when missing or different, and the database
    // update runs in the background where update-mime-database is present.
    static void Install();
    // Tags the file with the type of the index. B_OK (also for a negative
    // index, which changes nothing), B_BAD_VALUE for an index above 5, or
    // the failure to reach the file or to set its attribute.
    static status_t SetFileType(const char* path, int index);

    // The package text made from kFileTypes (the same as data/qelo-mime.xml).
    static std::string PackageText();
    // Writes mimeDir/packages/qelo.xml when it is missing or different,
    // replacing it whole: 1 written, 0 already current, -1 failed.
    static int WritePackage(const std::string& mimeDir);
};
