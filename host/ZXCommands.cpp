// The main window's commands and questions, run on the emulation thread at a
// frame boundary (see ZXHost.h): the command codes that the view's function
// keys and context menu put on its event port, the file panel, and the host
// joystick.
#include "host/ZXHost.h"

#include "config/ZXConfig.h"
#include "core/fileuse.h"
#include "core/util.h"
#include "host/ZXFileDialog.h"
#include "host/ZXView.h"
#include "host/joystick.h"
#include "host/kit/Alert.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "media/snapshot.h"
#include "media/tapeport.h"
#include "peripherals/fdc.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

void AskAndRun(const char* prompt, bool save, void (*action)(const char* name)) {
    if (const char* name = Dialog(prompt, save)) action(name);
}

// The chosen image goes in whatever it holds (the drive reports it to the
// ROM), and one that cannot be used is also noted.
void InsertCheckedDisk(const char* name, char drive) {
    InsertDisk(name, drive);
    if (!DiskImageUsable(name))
        NoteUnusableFile(std::string("disk image <") + name + "> for drive " + drive);
    else
        NoteFileUsed(name, kDiskFileType);
}

bool EndsWith(const std::string& name, const char* extension) {
    const size_t n = std::strlen(extension);
    return name.size() >= n && strcasecmp(name.c_str() + name.size() - n, extension) == 0;
}

// A file dropped on the window, by its kind: a disk image goes into drive A
// of the +3, a snapshot is loaded and a tape goes into the deck; a
// cartridge is explained in the notice.
void OpenDroppedFile(const char* path) {
    const std::string name = path;
    if (EndsWith(name, ".dsk")) {
        if (ZXConfig::smpConf->machine == 3)
            InsertCheckedDisk(path, 'A');
        else
            OrvMesg(MESG_ERROR, "disk image <%s>: disks need the +3 (F9)", path);
    } else if (EndsWith(name, ".mdr")) {
        OrvMesg(MESG_ERROR, "cartridge <%s>: give it at start with --m1 (and the others)", path);
    } else {
        OpenSnapshotOrTape(path);
    }
}

} // namespace

bool ZXHost::RunCommand() {
    int32_t code = 0;
    char data[4096];
    const ssize_t size =
        read_port_etc(mView.EventPort(), &code, data, sizeof data - 1, B_TIMEOUT, 0);
    if (size < 0) return false;
    data[size] = '\0';
    switch (uint32_t(code)) {
    case kCmdOpenFile: OpenDroppedFile(data); break;
    case kCmdNmi: Z80_NMI(); break;
    case kCmdSaveSnapshot:
        AskAndRun("Name of snapshot to save", true, [](const char* n) {
            if (WriteSnapshot(n) != 0) NoteUnusableFile(std::string("snapshot <") + n + ">");
        });
        break;
    case kCmdLoadSnapshot:
        AskAndRun("Name of snapshot to load", false, [](const char* n) { OpenSnapshotOrTape(n); });
        break;
    case kCmdDiskA:
        if (ZXConfig::smpConf->machine == 3)
            AskAndRun("Disk image for drive A", false,
                      [](const char* n) { InsertCheckedDisk(n, 'A'); });
        break;
    case kCmdDiskB:
        if (ZXConfig::smpConf->machine == 3)
            AskAndRun("Disk image for drive B", false,
                      [](const char* n) { InsertCheckedDisk(n, 'B'); });
        break;
    case kCmdSelectModel: {
        BAlert* alert = new BAlert("", "Select memory model.", "48", "128", "+3", B_WIDTH_AS_USUAL,
                                   B_EMPTY_ALERT);
        const int32_t answer = alert->Go();
        const int model = answer == 0 ? 48 : answer == 1 ? 128 : answer == 2 ? 3 : 0;
        if (model) SelectModel(model, 1);
        break;
    }
    case kCmdScreenDump:
        AskAndRun("Name of screen dump to save", true, [](const char* n) {
            if (WriteScreenDump(n) != 0) NoteUnusableFile(std::string("screen dump <") + n + ">");
        });
        break;
    case kCmdReset: Z80_Reset(); break;
    case kCmdToggleSound: ZXConfig::smpConf->sound = !ZXConfig::smpConf->sound; break;
    case kCmdJoyKeysOnly: ZXConfig::smpConf->joyKeysOnly = !ZXConfig::smpConf->joyKeysOnly; break;
    case kCmdQuit: Quit(0);
    default:
        if (IsJoystickCode(uint32_t(code)))
            ZXConfig::smpConf->joyInterface = int32_t(uint32_t(code) - kCmdJoystickInterface);
        else
            TapeCommand(uint32_t(code)); // the deck's, else ignored
        break;
    }
    return true;
}

std::string ZXHost::AskFileName(const char* prompt, bool save) {
    // Once shutdown is under way no panel opens: the answer is "none".
    if (QuestionsClosed()) return {};
    ZXFileDialog* dialog = new ZXFileDialog(save ? B_SAVE_PANEL : B_OPEN_PANEL, prompt);
    return dialog->Go();
}

bool ZXHost::StartJoystick() {
    return InitJoy() == 0;
}

uint8_t ZXHost::ReadJoystick() {
    return static_cast<uint8_t>(ReadJoy());
}
