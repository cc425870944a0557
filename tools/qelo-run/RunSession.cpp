// One batch run: hooks into the execution loop, the questions' answers and
// the outputs at the end.
#include "tools/qelo-run/RunSession.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "host/PictureDump.h"
#include "host/ZXAudio.h"
#include "host/ZXWindow.h"
#include "host/kit/Application.h"
#include "host/kit/headless/Headless.h"
#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "machine/screentext.h"
#include "media/png.h"
#include "media/snapshot.h"
#include "media/tapeport.h"
#include "media/taperecording.h"
#include "peripherals/zxprinter.h"
#include "session/main.h"
#include "tools/qelo-run/PrintCapture.h"
#include "tools/qelo-run/Wav.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Set by PrepareRun on the main thread before the emulation thread exists.
RunOptions gOptions;
std::unique_ptr<KeyPlayer> gPlayer;
WavRecorder gWav;        // listens from the start when --run-wav is given
bool gLoadHeard = false; // --run-tape: the deck has been heard by a loading loop
std::vector<ScriptStep> gSteps;
size_t gNextStep = 0;
bigtime_t gStartTime = 0;

// Written by the emulation thread; read by FinishRun after it has ended.
BWindow* gMainWindow = nullptr;
bool gEndHookInstalled = false;
bool gEnded = false; // the end hook ran
bool gOutputFailed = false;
std::string gText;
long long gFrames = 0, gTstates = 0;
double gSeconds = 0;
std::string gReason;              // why the run ended (--run-stats-json)
PrintCapture gPrint;              // channel S through RST 16
PrintCapture gPrinterText;        // channel P through RST 16
std::vector<uint8_t> gLastScreen; // the displayed screen at the last frame
long gSilentFrames = 0;           // frames since it last changed
ZXAudio::Figures gSound = {};
int gMachine = 48;

// The main window (the one that holds the emulator view). Its class says
// so without locking it; a window that was never shown stays locked by the
// thread that made it.
BWindow* FindMainWindow() {
    if (!be_app) return nullptr;
    for (int32 i = 0; i < be_app->CountWindows(); ++i)
        if (auto* w = dynamic_cast<ZXWindow*>(be_app->WindowAt(i))) return w;
    return nullptr;
}

// Key strokes go to the main window's focus view as the desktop delivers
// them; a change of the shift keys alone reaches the view at its next
// pulse there, so it gets one at once here to keep runs repeatable.
class ViewKeys : public KeySink {
  public:
    explicit ViewKeys(BWindow* window) : mWindow(window) {}
    // Key 0: none (a stroke of modifier keys alone).
    void Press(int32_t rawKey) override {
        if (rawKey) kit::headless::PressKey(mWindow, rawKey);
    }
    void Release(int32_t rawKey) override {
        if (rawKey) kit::headless::ReleaseKey(mWindow, rawKey);
    }
    void PressText(int32_t rawKey, const std::string& text) override {
        kit::headless::SendKey(mWindow, true, text.c_str(), rawKey);
    }
    void ReleaseText(int32_t rawKey, const std::string& text) override {
        kit::headless::SendKey(mWindow, false, text.c_str(), rawKey);
    }
    // FLAGS (23611) bit 5, set by the ROM's keyboard scan for a new key and
    // cleared by the editor (48K, 128K and +3 alike) when it takes it.
    bool KeyNotTaken() override { return (ReadByte(kFlags) & 0x20) != 0; }
    void ModifiersChanged() override { kit::headless::Pulse(mWindow); }
    // The matrix as the view left it; CAPS SHIFT (row 0 bit 0) and SYMBOL
    // SHIFT (row 7 bit 1) left out.
    uint64_t SpectrumKeys() override {
        uint64_t keys = 0;
        for (int row = 0; row < 8; row++)
            keys |= uint64_t(~KeyPorts[row].load(std::memory_order_relaxed) & 0x1F) << (5 * row);
        return keys & ~((uint64_t(1) << 0) | (uint64_t(1) << (5 * 7 + 1)));
    }

  private:
    static constexpr uint16_t kFlags = 23611;
    BWindow* mWindow;
};

// The picture straight from the window (locked meanwhile), each pixel as a
// square of `scale` pixels, as the desktop window opens and as F10 saves it.
bool WritePicture(const std::string& path) {
    const int32 scale = ZXConfig::smpConf ? ZXConfig::smpConf->scale : 1;
    return WriteWindowPng(gMainWindow, path.c_str(), scale) == 0;
}

// What the run leaves behind. withWindow: the window and the display are
// still all there (the display's exit hook has not run).
void CollectOutputs(bool withWindow) {
    gEnded = true;
    gSeconds = double(system_time() - gStartTime) / 1e6;
    gFrames = nInterrupts;
    gTstates = TstatesRun();
    gSound = ZXAudio::Output().GetFigures();
    gMachine = ZXConfig::smpConf ? ZXConfig::smpConf->machine.load() : 48;
    if (withWindow) ShowFrame(); // the picture as the beam has drawn it by now
    if (!gOptions.dump.empty() && WriteScreenDump(gOptions.dump.c_str()) != 0) gOutputFailed = true;
    if (!gOptions.png.empty()) {
        if (!withWindow) {
            OrvMesg(MESG_ERROR, "the run ended before its first frame: no picture for <%s>",
                    gOptions.png.c_str());
            gOutputFailed = true;
        } else if (!WritePicture(gOptions.png)) {
            gOutputFailed = true;
        }
    }
    if (!gOptions.wav.empty() && !gWav.Write(gOptions.wav)) gOutputFailed = true;
    if (!gOptions.record.empty() && !StopRecording()) gOutputFailed = true;
    if (gOptions.text) gText = ScreenTextLines();
}

// The exit hook installed at the first frame, newer than all of the
// start-up's: it runs first, before the display's hook closes the window.
void EndOfRun() {
    if (!gEnded) CollectOutputs(true);
}

// Installed before the application starts, so it runs last: it catches a
// run that ended before its first frame hook (a signal noted during the
// first scan line is acted on before the frame hook). By then the window is
// closing and waits for this thread with its lock held, so there is no
// picture. A start that failed before the loop was set up (no line length
// yet) leaves nothing.
void LateEndOfRun() {
    if (!gEnded && cyclesPerLine > 0) CollectOutputs(false);
}

void InstallEndHook() {
    if (gEndHookInstalled) return;
    gEndHookInstalled = true;
    gMainWindow = FindMainWindow();
    OnQuit(EndOfRun);
}

[[noreturn]] void Stop(int status, const char* reason) {
    InstallEndHook();
    gReason = reason;
    Quit(status);
}

// The displayed screen's bitmap and attributes, and the border.
bool ScreenChanged() {
    const uint8_t* screen = RealMemory[ScreenSelect];
    bool changed = gLastScreen.size() != 6913 ||
                   std::memcmp(gLastScreen.data(), screen, 6912) != 0 ||
                   gLastScreen[6912] != uint8_t(LastBorderColor);
    if (changed) {
        gLastScreen.assign(screen, screen + 6912);
        gLastScreen.push_back(uint8_t(LastBorderColor));
    }
    return changed;
}

// The conditions of the run options, in the order of their statuses.
void CheckConditions() {
    const RunOptions& o = gOptions;
    if (o.haveUntilText && ScreenTextLines().find(o.untilText) != std::string::npos)
        Stop(0, "until-text");
    if (o.untilMemAddress >= 0 && ReadByte(uint16_t(o.untilMemAddress)) == o.untilMemValue)
        Stop(0, "until-mem");
    if (o.untilSilent > 0) {
        gSilentFrames = ScreenChanged() ? 0 : gSilentFrames + 1;
        if (gSilentFrames >= o.untilSilent) Stop(0, "until-silent");
    }
}

// The status when --run-frames runs out: the first condition given.
int FramesOutStatus() {
    const RunOptions& o = gOptions;
    if (o.untilPc >= 0) return kStatusPcNotReached;
    if (o.haveUntilText) return kStatusTextNotShown;
    if (o.untilMemAddress >= 0) return kStatusMemNotMet;
    if (o.untilSilent > 0) return kStatusNotSilent;
    if (o.exitPort >= 0) return kStatusNoExitPort;
    return 0;
}

// The steps of the script due at this frame.
void RunSteps() {
    for (; gNextStep < gSteps.size() && gSteps[gNextStep].frame <= nInterrupts; ++gNextStep) {
        const ScriptStep& s = gSteps[gNextStep];
        std::string name = s.argument;
        switch (s.action) {
        case ScriptStep::kKeys:
            if (gPlayer)
                gPlayer->Append(s.strokes, nInterrupts);
            else
                gPlayer = std::make_unique<KeyPlayer>(s.strokes, nInterrupts, gOptions.hold);
            break;
        case ScriptStep::kText:
            if (ScreenTextLines().find(s.argument) == std::string::npos)
                Stop(kStatusTextNotShown, "script-text");
            break;
        case ScriptStep::kMem:
            if (ReadByte(uint16_t(s.address)) != s.value) Stop(kStatusMemNotMet, "script-mem");
            break;
        case ScriptStep::kDump:
            if (WriteScreenDump(name.c_str()) != 0) gOutputFailed = true;
            break;
        case ScriptStep::kPng:
            ShowFrame();
            if (!WritePicture(name)) gOutputFailed = true;
            break;
        case ScriptStep::kSnapshot:
            if (WriteSnapshot(name.data()) != 0) gOutputFailed = true;
            break;
        case ScriptStep::kStop: Stop(0, "script-stop");
        }
    }
}

// --run-tape at the first frame: the deck plays, and without a key script
// of its own the run types what starts a tape load.
void StartTape() {
    if (Deck.Loaded() && !Deck.Playing()) TapeCommand(kCmdTapePlay);
    if (gPlayer || gOptions.haveKeys || !gOptions.script.empty()) return;
    std::vector<KeyStroke> strokes;
    std::string error;
    const bool menu = ZXConfig::smpConf->machine != 48; // Tape Loader comes first
    if (ParseKeyScript(menu ? "\n" : "j\"\"\n", strokes, error))
        gPlayer = std::make_unique<KeyPlayer>(std::move(strokes), gOptions.keysAt, gOptions.hold);
}

void OnFrame() {
    InstallEndHook();
    // A file it was told to use that cannot be used ends the run at once.
    if (UnusableFileCount() > 0) Stop(kStatusFailed, "unusable-file");
    RunSteps();
    if (!gOptions.tape.empty() && nInterrupts == 1) StartTape();
    // --run-tape: the boot and the typing before the first loading loop
    // run unpaced (there is nothing to watch); fast loading takes over then.
    if (!gOptions.tape.empty() && !gOptions.fast) {
        if (TapeFastLoading()) gLoadHeard = true;
        Unpaced = !gLoadHeard;
    }
    if (gPlayer && gMainWindow) {
        ViewKeys keys(gMainWindow);
        gPlayer->Frame(nInterrupts, keys);
    }
    CheckConditions();
    if (gOptions.frames > 0 && nInterrupts >= gOptions.frames) Stop(FramesOutStatus(), "frames");
}

void OnStopPc() {
    Stop(0, "until-pc");
}

// The exit port: 0..255 matches the low byte of the port (OUT (n),A puts A
// on the high byte), a larger number the whole address.
void OnOut(uint16_t port, uint8_t value) {
    const long p = gOptions.exitPort;
    if (p > 0xFF ? port == p : (port & 0xFF) == p) Stop(value, "exit-port");
}

// The BASIC ROM's RST 16 jumps to PRINT-A-2, which digits also enter (from
// OUT-CODE): the code in A goes to the current channel, whose letter stands
// 4 bytes into it (CURCHL, 23633). Only where the paged ROM's RST 16 is that
// jump (the 48K ROM and the BASIC ROMs of the 128K and +3), and not during
// the editor's automatic listing (TV_FLAG, 23612, bit 4).
constexpr uint16_t kPrintA2 = 0x15F2;

void OnPrint() {
    if (RealPageNumbers[0] != BasicRom || ReadByte(0x0010) != 0xC3 ||
        ReadWord(0x0011) != kPrintA2 || (ReadByte(23612) & 0x10) || !(ReadByte(23611) & 0x80))
        return;
    const uint16_t channel = ReadWord(23633);
    const uint8_t letter = ReadByte(uint16_t(channel + 4));
    if (letter == 'S') gPrint.Put(Cpu.A);
    if (letter == 'P') gPrinterText.Put(Cpu.A);
}

bool WriteText(const std::string& path, const std::string& text) {
    if (path != "-") {
        if (ReplaceFile(path.c_str(), text.data(), text.size())) return true;
        OrvMesg(MESG_ERROR_ERRNO, "failed to write <%s>", path.c_str());
        return false;
    }
    const bool good =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (!good) OrvMesg(MESG_ERROR_ERRNO, "failed to write the text on standard output");
    return good;
}

void ReportUnanswered(const kit::headless::Question& q) {
    if (q.answered) return;
    const char* what = q.kind == kit::headless::Question::kAlert ? q.text.c_str() : q.title.c_str();
    OrvMesg(MESG_WARNING, "no answer given for \"%s\": cancelled", what);
}

bool IsPng(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
}

// The ZX Printer's paper, black dots on white, one pixel a dot; a run that
// printed nothing gives one blank row.
bool WritePaper(const std::string& path) {
    const std::vector<uint8_t>& dots = ZxPrinterPaper();
    const int32 rows = int32(dots.size() / kZxPrinterDots);
    std::vector<uint32_t> pixels(size_t(kZxPrinterDots) * size_t(rows ? rows : 1), 0xFFFFFF);
    for (size_t i = 0; i < dots.size(); ++i)
        if (dots[i]) pixels[i] = 0x000000;
    const std::vector<uint8_t> png = EncodePng(kZxPrinterDots, rows ? rows : 1, pixels.data());
    if (!ReplaceFile(path.c_str(), png.data(), png.size())) {
        OrvMesg(MESG_ERROR_ERRNO, "failed to write <%s>", path.c_str());
        return false;
    }
    return true;
}

} // namespace

double RealClockHz(int machine) {
    return machine == 48 ? 3500000.0 : 3546900.0;
}

std::string FormatStats(long long frames, long long tstates, double seconds, int machine) {
    const double mhz = seconds > 0 ? double(tstates) / seconds / 1e6 : 0;
    const double multiple = mhz * 1e6 / RealClockHz(machine);
    char text[512];
    std::snprintf(text, sizeof text,
                  "frames: %lld\n"
                  "T-states: %lld\n"
                  "host seconds: %.3f\n"
                  "emulated MHz: %.1f\n"
                  "speed: %.2f times the real %s\n",
                  frames, tstates, seconds, mhz, multiple,
                  machine == 48    ? "48K"
                  : machine == 128 ? "128K"
                                   : "+3");
    return text;
}

std::string FormatStatsJson(long long frames, long long tstates, double seconds, int machine,
                            const std::string& reason, int status) {
    const double mhz = seconds > 0 ? double(tstates) / seconds / 1e6 : 0;
    char text[512];
    std::snprintf(text, sizeof text,
                  "{\"frames\": %lld, \"tstates\": %lld, \"host_seconds\": %.3f, "
                  "\"emulated_mhz\": %.1f, \"machine\": \"%s\", \"exit_reason\": \"%s\", "
                  "\"exit_status\": %d}\n",
                  frames, tstates, seconds, mhz,
                  machine == 48    ? "48K"
                  : machine == 128 ? "128K"
                                   : "+3",
                  reason.c_str(), status);
    return text;
}

std::string ScreenTextLines() {
    std::string text;
    for (int row = 0; row < kScreenTextRows; ++row) {
        std::string line = ScreenTextRow(row);
        line.erase(line.find_last_not_of(' ') + 1);
        text += line;
        text += '\n';
    }
    return text;
}

void PrepareRun(const RunOptions& options, std::vector<KeyStroke> strokes,
                std::vector<ScriptStep> steps) {
    gOptions = options;
    gSteps = std::move(steps);
    gStartTime = system_time();
    Unpaced = options.fast;
    if (!options.wav.empty()) SoundAddSink(&gWav);
    if (!options.record.empty() && !StartRecording(options.record.c_str())) gOutputFailed = true;
    FrameHook = OnFrame;
    NoiseSeed = 0; // the same screen noise in every run
    if (options.untilPc >= 0) {
        StopAtPc = int(options.untilPc);
        StopAtPcHook = OnStopPc;
    }
    if (options.exitPort >= 0) OutHook = OnOut;
    ZxPrinterAttached = !options.printer.empty();
    if (!options.print.empty() || !options.printer.empty()) {
        WatchPc = kPrintA2;
        WatchPcHook = OnPrint;
    }
    if (!strokes.empty())
        gPlayer = std::make_unique<KeyPlayer>(std::move(strokes), options.keysAt, options.hold);
    for (const std::string& answer : options.answers) {
        if (answer == "-")
            kit::headless::QueueFileCancel();
        else
            kit::headless::QueueFileAnswer(answer);
    }
    if (options.model)
        kit::headless::QueueAlertAnswer(options.model == 48 ? 0 : options.model == 128 ? 1 : 2);
    kit::headless::SetQuestionObserver(ReportUnanswered);
    OnQuit(LateEndOfRun);
}

int FinishRun(int emulatorStatus) {
    if (gEnded && gOptions.text) {
        std::fputs(gText.c_str(), stdout);
        if (std::fflush(stdout) != 0) {
            OrvMesg(MESG_ERROR_ERRNO, "failed to write the screen text");
            gOutputFailed = true;
        }
    }
    if (gEnded && !gOptions.print.empty() && !WriteText(gOptions.print, gPrint.Text()))
        gOutputFailed = true;
    if (gEnded && !gOptions.printer.empty() &&
        !(IsPng(gOptions.printer) ? WritePaper(gOptions.printer)
                                  : WriteText(gOptions.printer, gPrinterText.Text())))
        gOutputFailed = true;
    if (gEnded && gOptions.stats) {
        std::fputs(FormatStats(gFrames, gTstates, gSeconds, gMachine).c_str(), stderr);
        if (gSound.open)
            std::fprintf(stderr,
                         "sound frames queued: %lld\nsound frames played: %lld\n"
                         "sound underruns: %lld\nsound frames muted for fast loading: %lld\n"
                         "sound frames before the device opened: %lld\n",
                         gSound.queued, gSound.played, gSound.underruns, gSound.fastLoadMuted,
                         gSound.beforeOpen);
    }
    int status = emulatorStatus;
    if ((gOutputFailed || UnusableFileCount() > 0) && status == 0) status = kStatusFailed;
    if (gEnded && !gOptions.statsJson.empty()) {
        const std::string reason = !gReason.empty()          ? gReason
                                   : status == kStatusSignal ? "signal"
                                   : status == 0             ? "quit"
                                                             : "failed";
        if (!WriteText(gOptions.statsJson,
                       FormatStatsJson(gFrames, gTstates, gSeconds, gMachine, reason, status)) &&
            status == 0)
            status = kStatusFailed;
    }
    return status;
}
