/*
 * Turns one table of formats into a desktop MIME package and into the type set on single files.
 * Install writes the package through WritePackage, which compares PackageText with the file on
 * disk, and then starts the database update if the result calls for it. SetFileType takes its type
 * from the same table through MimeTypeFor, so a file's tag and the installed package cannot name
 * different types. TagOpenedFiles hooks that tagging into the opening of files.
 */
#include "host/ZXMime.h"

#include "core/util.h"
#include "host/kit/FindDirectory.h"
#include "host/kit/Node.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Row order matters: the first row of an index is its fallback type, and PackageText writes the
// rows in this order, so a reordered table makes WritePackage replace the installed file.
const ZXMimeTypes::Format ZXMimeTypes::kFormats[kNumFormats] = {
    {"application/x-spectrum-sna", "ZX Spectrum SNA snapshot", ".sna", {}, kSnapshotFileType},
    {"application/x-spectrum-z80", "ZX Spectrum Z80 snapshot", ".z80", {}, kSnapshotFileType},
    {"application/x-spectrum-szx", "ZX Spectrum SZX snapshot", ".szx", {"ZXST"}, kSnapshotFileType},
    {"application/x-spectrum-tap", "ZX Spectrum TAP tape image", ".tap", {}, kTapeFileType},
    {"application/x-spectrum-tzx",
     "ZX Spectrum TZX tape image",
     ".tzx",
     {"ZXTape!"},
     kTapeFileType},
    {"application/x-spectrum-dsk",
     "ZX Spectrum +3 disk image",
     ".dsk",
     {"MV - CPC", "EXTENDED CPC DSK"},
     kDiskFileType},
    {"application/x-spectrum-mdr", "ZX Microdrive cartridge image", ".mdr", {}, kCartridgeFileType},
    {"application/x-spectrum-scr", "ZX Spectrum screen dump", ".scr", {}, kScreenDumpFileType},
    {"application/x-spectrum-rom", "ZX Spectrum ROM image", ".rom", {}, kRomFileType},
};

namespace {

constexpr const char kPackageName[] = "/packages/qelo.xml";

// Creates one level only, so a caller has to make the parent first. A name that exists already
// counts as success.
bool MakeDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// The file's bytes when it holds at most `limit` of them; otherwise (or when
// it cannot be read) something longer than `limit` or empty.
std::string ReadBounded(const std::string& path, size_t limit) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return text;
    char buffer[4096];
    size_t got;
    // The limit is tested between chunks, so the result may overshoot it: with a limit of 5000 and
    // a 20000-byte file, reading stops at 8192 bytes, enough to show that the file is too long.
    while (text.size() <= limit && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

// Starts update-mime-database on the directory in the background, with no
// file descriptor of ours, and waits only for the shell that launches it.
void UpdateDatabase(const std::string& mimeDir) {
    const char* script = "command -v update-mime-database >/dev/null 2>&1 || exit 0;"
                         " (update-mime-database \"$1\" &)";
    // The second "sh" becomes $0 and the directory $1. Passed this way, spaces or quotes in the
    // path are not parsed as script.
    const char* argv[] = {"sh", "-c", script, "sh", mimeDir.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The updater outlives the shell, and would otherwise keep inherited files and sockets open
    // after we close them.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid;
    if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
        int status;
        // Collects the shell so that it does not stay a zombie; a wait cut short by a signal is
        // repeated.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

// Double quotes pass through unchanged, and the results also go inside quoted attributes, so the
// strings in kFormats must not contain any.
std::string XmlEscaped(const char* text) {
    std::string out;
    for (; *text; text++) {
        switch (*text) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += *text;
        }
    }
    return out;
}

} // namespace

std::string ZXMimeTypes::PackageText() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- The file types of Qelo, the ZX Spectrum emulator. -->\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const Format& f : kFormats) {
        text += "  <mime-type type=\"" + XmlEscaped(f.mimeType) + "\">\n";
        text += "    <comment>" + XmlEscaped(f.comment) + "</comment>\n";
        // Only the first slot is tested, so a format with a single magic has to put it there.
        if (f.magic[0]) {
            text += "    <magic priority=\"60\">\n";
            for (const char* magic : f.magic)
                if (magic)
                    text += "      <match type=\"string\" offset=\"0\" value=\"" +
                            XmlEscaped(magic) + "\"/>\n";
            text += "    </magic>\n";
        }
        text += "    <glob pattern=\"*" + XmlEscaped(f.extension) + "\"/>\n";
        text += "  </mime-type>\n";
    }
    text += "</mime-info>\n";
    return text;
}

// Rows of other indices are skipped before the name is looked at: "Game.TZX" as a tape gives the
// .tzx type, while "game.sna" as a tape gives the .tap type, the first tape row. A null path also
// gets the first row, and an index without rows gives null.
const char* ZXMimeTypes::MimeTypeFor(const char* path, int index) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    const char* first = nullptr;
    for (const Format& f : kFormats) {
        if (f.index != index) continue;
        if (!first) first = f.mimeType;
        if (dot && strcasecmp(dot, f.extension) == 0) return f.mimeType;
    }
    return first;
}

int ZXMimeTypes::WritePackage(const std::string& mimeDir) {
    const std::string text = PackageText();
    const std::string path = mimeDir + kPackageName;
    // An unreadable file reads as empty and so differs from the text, which leads to a fresh
    // write.
    if (ReadBounded(path, text.size()) == text) return 0;
    if (!MakeDirectory(mimeDir) || !MakeDirectory(mimeDir + "/packages")) return -1;
    return ReplaceFile(path.c_str(), text.data(), text.size()) ? 1 : -1;
}

void ZXMimeTypes::Install() {
    char dataDir[B_PATH_NAME_LENGTH];
    if (find_directory(B_USER_DATA_DIRECTORY, -1, true, dataDir, sizeof dataDir) != B_OK) return;
    const std::string mimeDir = std::string(dataDir) + "/mime";
    const int written = WritePackage(mimeDir);
    struct stat st;
    const bool noCache = stat((mimeDir + "/mime.cache").c_str(), &st) != 0;
    // A current package without mime.cache still needs the update, for example when the tool was
    // absent at an earlier start. A failed write (-1) starts nothing.
    if (written == 1 || (written == 0 && noCache)) UpdateDatabase(mimeDir);
}

status_t ZXMimeTypes::SetFileType(const char* path, int index) {
    BNode node(path);
    if (status_t status = node.InitCheck(); status != B_OK) return status;
    BNodeInfo info(&node);
    if (status_t status = info.InitCheck(); status != B_OK) return status;
    // Tested after the node checks, so a file that cannot be reached is an error even for a
    // negative index.
    if (index < 0) return B_OK;
    if (index >= kNumFileTypes) return B_BAD_VALUE;
    return info.SetType(MimeTypeFor(path, index));
}

void ZXMimeTypes::TagOpenedFiles() {
    // The status is dropped, so a failed tag is not reported to the code that opens the file.
    SetFileTagger([](const char* path, int index) { SetFileType(path, index); });
}
