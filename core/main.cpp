// The entry of the emulation core: start-up in its fixed order, the
// execution loop, and the shutdown on termination signals.
#include "core/main.h"

#include "config/ZXConfig.h"
#include "core/audio.h"
#include "core/dialog.h"
#include "core/util.h"
#include "machine/joystick.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "media/snapshot.h"
#include "peripherals/fdc.h"
#include "peripherals/if1.h"
#include "z80/emul.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

// Written by the signal handler on whichever thread the signal hit, read by
// the emulation thread at the next frame boundary.
volatile std::sig_atomic_t pendingSignal = 0;

constexpr int kQuitSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT};

void InstallSignalHandlers() {
    struct sigaction action = {};
    action.sa_handler = quitEmulator;
    action.sa_flags = SA_RESTART; // other threads' calls carry on undisturbed
    sigemptyset(&action.sa_mask);
    for (int signal : kQuitSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : kQuitSignals)
        sigaction(signal, &action, nullptr);
}

void FillScreenWithNoise() {
    srand(getpid());
    for (int address = 0x4000; address <= 0x5AFF; address++)
        WriteByte(static_cast<uint16_t>(address), static_cast<uint8_t>(rand() & 0xFF));
}

} // namespace

void zx_main(int argc, char** argv) {
    if (initEmulator(argc, argv) != -1) Emulate();
    Quit(1);
}

int initEmulator(int argc, char** argv) {
    ZXConfig& conf = *ZXConfig::smpConf;
    AudioInit();
    if (DialogInit() == -1) return -1;
    if (conf.joystick && InitJoy() == -1) {
        OrvMesg(MESG_WARNING, "joystick initialisation failed");
        conf.joystick = false;
    }
    InitMemory();
    Z80_Init();
    if (ReadROMs() == -1) return -1;
    InitFDC();
    If1Init();
    if (argc >= 2)
        ReadSnapshot(argv[1]); // a snapshot that fails leaves the reset machine
    else
        FillScreenWithNoise();
    ScreenRefresh();
    InstallSignalHandlers();
    return 0;
}

// Only notes the signal: the shutdown runs hooks that are not safe inside a
// handler, so CheckSignals does it on the emulation thread. A second signal
// before that has happened (a shutdown that hangs) takes the signal's own
// default action, so the user can always stop the program.
void quitEmulator(int signal) {
    if (pendingSignal) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    pendingSignal = signal;
}

void CheckSignals() {
    if (pendingSignal) Quit(2);
}
