// One batch run: hooks into the execution loop, the questions' answers and
// the outputs at the end.
#include "tools/qelo-run/RunSession.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "host/ZXWindow.h"
#include "host/kit/Application.h"
#include "host/kit/headless/Headless.h"
#include "machine/cpu.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "machine/screentext.h"
#include "media/snapshot.h"
#include "tools/qelo-run/Png.h"
#include "tools/qelo-run/Wav.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kLinesPerFrame = 312;

// Set by PrepareRun on the main thread before the emulation thread exists.
RunOptions gOptions;
std::unique_ptr<KeyPlayer> gPlayer;
WavRecorder gWav; // listens from the start when --run-wav is given
bigtime_t gStartTime = 0;

// Written by the emulation thread; read by FinishRun after it has ended.
BWindow* gMainWindow = nullptr;
bool gEndHookInstalled = false;
bool gInFrameHook = false; // OnFrame is running
int gLastHookFrame = 0;    // the frame whose hook ran last
bool gEnded = false;       // the end hook ran
bool gOutputFailed = false;
std::string gText;
long long gFrames = 0, gTstates = 0;
double gSeconds = 0;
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
    void Press(int32_t rawKey) override { kit::headless::PressKey(mWindow, rawKey); }
    void Release(int32_t rawKey) override { kit::headless::ReleaseKey(mWindow, rawKey); }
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

// Encodes the picture straight from the window (locked meanwhile), each
// pixel as a square of `scale` pixels, as the desktop window opens.
bool WritePicture(const std::string& path) {
    if (!gMainWindow || !gMainWindow->Lock()) {
        OrvMesg(MESG_ERROR, "no picture to write to <%s>", path.c_str());
        return false;
    }
    const BWindow::Picture& picture = gMainWindow->GetPicture();
    const int32 width = picture.width, height = picture.height;
    if (width < 1 || height < 1 || picture.pixels.size() < size_t(width) * size_t(height)) {
        gMainWindow->Unlock();
        OrvMesg(MESG_ERROR, "no picture to write to <%s>", path.c_str());
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        gMainWindow->Unlock();
        OrvMesg(MESG_ERROR_ERRNO, "couldn't open <%s> for writing", path.c_str());
        return false;
    }
    PngEncoder png([file](const uint8_t* bytes, size_t size) {
        return std::fwrite(bytes, 1, size, file) == size;
    });
    const int32 scale = ZXConfig::smpConf ? ZXConfig::smpConf->scale : 1;
    std::vector<uint32_t> row(size_t(width) * size_t(scale));
    bool good = png.Begin(width * scale, height * scale);
    for (int32 y = 0; good && y < height; ++y) {
        const uint32_t* source = picture.pixels.data() + size_t(y) * size_t(width);
        for (int32 x = 0; x < width * scale; ++x)
            row[size_t(x)] = source[x / scale];
        for (int32 copy = 0; good && copy < scale; ++copy)
            good = png.Row(row.data());
    }
    gMainWindow->Unlock();
    good = good && png.End() && std::fflush(file) == 0;
    const int error = errno;
    good = std::fclose(file) == 0 && good;
    if (!good) {
        errno = error ? error : errno;
        OrvMesg(MESG_ERROR_ERRNO, "failed to write <%s>", path.c_str());
    }
    return good;
}

// What the run leaves behind. withWindow: the window and the display are
// still all there (the display's exit hook has not run).
void CollectOutputs(bool withWindow) {
    gEnded = true;
    gSeconds = double(system_time() - gStartTime) / 1e6;
    gFrames = nInterrupts;
    // The quit key and signals act in the frame work before the frame hook.
    const bool inFrameWork =
        gInFrameHook || (Vline == 0 && nInterrupts > 0 && nInterrupts != gLastHookFrame);
    gTstates = TstatesSoFar(inFrameWork);
    gMachine = ZXConfig::smpConf ? ZXConfig::smpConf->machine : 48;
    if (withWindow) ScreenRefresh(); // the picture as the screen memory is now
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

void OnFrame() {
    gInFrameHook = true;
    InstallEndHook();
    // A file it was told to use that cannot be used ends the run at once.
    if (UnusableFileCount() > 0) Quit(1);
    if (gPlayer && gMainWindow) {
        ViewKeys keys(gMainWindow);
        gPlayer->Frame(nInterrupts, keys);
    }
    if (gOptions.frames > 0 && nInterrupts >= gOptions.frames) Quit(0);
    gLastHookFrame = nInterrupts;
    gInFrameHook = false;
}

void OnStopPc() {
    InstallEndHook();
    Quit(0);
}

void ReportUnanswered(const kit::headless::Question& q) {
    if (q.answered) return;
    const char* what = q.kind == kit::headless::Question::kAlert ? q.text.c_str() : q.title.c_str();
    OrvMesg(MESG_WARNING, "no answer given for \"%s\": cancelled", what);
}

} // namespace

double RealClockHz(int machine) {
    return machine == 48 ? 3500000.0 : 3546900.0;
}

long long TstatesSoFar(bool inFrameWork) {
    const long long perLine = cyclesPerLine;
    if (nInterrupts <= 0) return Vline * perLine + Tstates;
    // Frame n's work runs when line 0 completes, so the first frame is one
    // line long and every later one kLinesPerFrame lines. During the frame
    // work Vline still reads 0 and Tstates holds what ran past the line.
    long long lines = 1 + (nInterrupts - 1LL) * kLinesPerFrame;
    if (!inFrameWork) lines += (Vline + kLinesPerFrame - 1) % kLinesPerFrame;
    return lines * perLine + Tstates;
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

void PrepareRun(const RunOptions& options, std::vector<KeyStroke> strokes) {
    gOptions = options;
    gStartTime = system_time();
    Unpaced = options.fast;
    if (!options.wav.empty()) SoundAddSink(&gWav);
    FrameHook = OnFrame;
    if (options.untilPc >= 0) {
        StopAtPc = int(options.untilPc);
        StopAtPcHook = OnStopPc;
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
    if (gEnded && gOptions.stats)
        std::fputs(FormatStats(gFrames, gTstates, gSeconds, gMachine).c_str(), stderr);
    if ((gOutputFailed || UnusableFileCount() > 0) && emulatorStatus == 0) return 1;
    return emulatorStatus;
}
