// File names taken from tape headers in Spectrum memory. A running program
// controls those bytes, so they must not reach outside the directories a
// tape file is looked for in.
#include "media/loadsave.h"

std::string NameFromMemory(const char* chars, int length) {
    std::string name(chars, static_cast<size_t>(length));
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    return name;
}

bool IsRefusedName(const std::string& name) {
    return name == "." || name == "..";
}

int TrimmedNameLength(const char* name) {
    int length = kHeaderNameSize;
    while (length > 0 && name[length - 1] == ' ')
        length--;
    return length;
}

int SaveNameLength(const char* name) {
    int length = kHeaderNameSize;
    while (length > 1 && name[length - 1] == ' ')
        length--;
    return length;
}

std::string InSaveFolder(const std::string& name) {
    const std::string& folder = SaveFolderName;
    if (folder.empty() || folder == ".") return name;
    return folder + (folder.back() == '/' ? "" : "/") + name;
}
