// The entry of the emulation core: start-up in its fixed order, the
// execution loop, and the shutdown on termination signals.
#include "session/main.h"

#include "config/ZXConfig.h"

#include "core/util.h"
#include "machine/cpu.h"
#include "machine/devices.h"
#include "machine/host.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "media/loadsave.h"
#include "media/snapshot.h"
#include "media/tapeport.h"
#include "peripherals/fdc.h"
#include "peripherals/if1.h"
#include "peripherals/zxprinter.h"
#include "session/pacing.h"
#include "sound/sound.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// Written by the signal handler on whichever thread the signal hit, read by
// the emulation thread at the next frame boundary: an atomic, so that the
// other thread sees it (a lock-free atomic is safe in a handler too).
std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kQuitSignals[] = {SIGINT, SIGHUP, SIGTERM, SIGQUIT};

// The watcher's pipe: the handler writes a byte, the watcher reads it.
int watchPipe[2] = {-1, -1};
std::atomic<void (*)()> signalObserver{nullptr};

void WatchSignals() {
    char byte;
    while (read(watchPipe[0], &byte, 1) != 0) {
        if (auto observer = signalObserver.load()) observer();
    }
}

void StartSignalWatcher() {
    if (watchPipe[0] >= 0 || pipe2(watchPipe, O_CLOEXEC) != 0) return;
    std::thread(WatchSignals).detach();
}

void InstallSignalHandlers() {
    StartSignalWatcher();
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
    srand(NoiseSeed >= 0 ? unsigned(NoiseSeed) : unsigned(getpid()));
    for (int address = 0x4000; address <= 0x5AFF; address++)
        WriteByte(static_cast<uint16_t>(address), static_cast<uint8_t>(rand() & 0xFF));
}

} // namespace

long NoiseSeed = -1;

void zx_main(int argc, char** argv) {
    if (initEmulator(argc, argv) != -1) Emulate();
    Quit(1);
}

void AttachDevices() {
    machineDevices = {
        {LevelLoaderTrap, Loader, Saver, RS232IpTrap, RS232OpTrap},
        DdCheck,
        [] { LastSnapshotName[0] = '\0'; }, // a reset machine runs no snapshot
        CheckSignals,
        [](int machine, int tstatesPerFrame, int ms) {
            StartPacing(FramePeriodNs(machine, tstatesPerFrame, ms));
        },
        WaitForFrame,
        TapeEarRead,
        TapeFrame,
        ZxPrinterAttached ? ZxPrinterIn : nullptr,
        ZxPrinterAttached ? ZxPrinterOut : nullptr,
    };
    snapshotDrives = {DriveImageName, InsertDisk};
    static bool hooked = false;
    if (!hooked) OnRomsLoaded(SetLoadSaveTraps);
    hooked = true;
}

int StartMachine() {
    AttachDevices();
    InitMemory();
    Z80_Init();
    if (ReadROMs() == -1) return -1;
    InitFDC();
    If1Init();
    return 0;
}

int initEmulator(int argc, char** argv) {
    ZXConfig& conf = *ZXConfig::smpConf;
    SoundInit();
    if (conf.joystick && !TheHost().StartJoystick()) {
        if (conf.joystickAsked || ZXConfig::Verbose())
            OrvMesg(MESG_WARNING, "joystick initialisation failed");
        conf.SwitchOffForRun(&ZXConfig::joystick);
    }
    if (StartMachine() == -1) return -1;
    if (argc >= 2)
        OpenSnapshotOrTape(argv[1]); // a file that fails leaves the reset machine, and says so
    else
        FillScreenWithNoise();
    if (!conf.tape.empty()) InsertTape(conf.tape.c_str());
    ScreenRefresh();
    InstallSignalHandlers();
    // A verbose run says at the end how fast the frames really came.
    if (ZXConfig::Verbose())
        OnQuit([] { OrvMesg(MESG_INFO, "%.3f frames a second", PacedFrameRate()); });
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
    WakePacing(); // a long frame wait ends now
    if (watchPipe[1] >= 0) {
        const int saved = errno;
        const char byte = 1;
        if (write(watchPipe[1], &byte, 1) < 0) {
        }
        errno = saved;
    }
}

void SetSignalObserver(void (*observer)()) {
    signalObserver = observer;
}

void CheckSignals() {
    if (pendingSignal) Quit(2);
}
