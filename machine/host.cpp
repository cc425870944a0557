// The stand-alone host and the calls that reach the host in use.
#include "machine/host.h"

#include "core/os/os.h"
#include "core/util.h"

void MachineHost::DrawScreen(const uint8_t*, const FrameRect&, const uint8_t*) {}
bool MachineHost::StartJoystick() {
    return false;
}
uint8_t MachineHost::ReadJoystick() {
    return 0;
}
std::string MachineHost::AskFileName(const char*, bool) {
    return {};
}
bool MachineHost::RunCommand() {
    return false;
}

namespace {

MachineHost standAlone;
MachineHost* host = &standAlone;

} // namespace

MachineHost& TheHost() {
    return *host;
}

void SetHost(MachineHost* newHost) {
    host = newHost ? newHost : &standAlone;
}

void CheckEvents() {
    for (;;) {
        // A closed main window asks for the normal shutdown at a frame boundary.
        if (kill_requested()) Quit(0);
        if (!host->RunCommand()) return;
    }
}

const char* Dialog(const char* prompt, bool save) {
    static std::string answer;
    // Once shutdown is under way no question is asked: the answer is "none".
    answer = kill_requested() ? std::string() : host->AskFileName(prompt, save);
    return answer.empty() ? nullptr : answer.c_str();
}
