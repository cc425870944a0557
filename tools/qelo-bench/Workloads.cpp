#include "tools/qelo-bench/Workloads.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "z80/emul.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace qelo::bench {

const char* const kWorkloads[3] = {"idle", "basic", "mix"};

namespace {

namespace fs = std::filesystem;

std::string current; // the workload prepared

fs::path ExeDir() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path(".") : exe.parent_path();
}

// Frames that every ROM needs to reach its prompt from power-on.
constexpr int kBootFrames = 250;

// The settings record of the run: defaults and the ROM image only. The
// settings directories point at a scratch folder while it is built, so the
// user's settings file is neither read nor written.
bool BringUp(const std::string& rom) {
    char scratch[] = "/tmp/qelo-bench-XXXXXX";
    if (!mkdtemp(scratch)) {
        std::perror("qelo-bench: cannot make a scratch folder");
        return false;
    }
    setenv("XDG_CONFIG_HOME", scratch, 1);
    setenv("XDG_CONFIG_DIRS", scratch, 1);
    static std::vector<std::string> args = {"qelo-bench", "--machine", "48"};
    static std::vector<char*> argv;
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    const std::string appDir = ExeDir().string();
    // Lives for the whole run and is never destroyed, so nothing is saved.
    ZXConfig* conf = new ZXConfig(argc, argv.data(), appDir.c_str());
    ZXConfig::smpConf = conf;
    fs::remove_all(scratch);
    if (!rom.empty()) {
        free(conf->rom48);
        conf->rom48 = strdup(rom.c_str());
    }
    conf->if1 = false;
    conf->mf128 = false;
    conf->joystick = false;

    InitMemory();
    Z80_Init();
    if (ReadROMs() == -1) return false;
    for (int row = 0; row < 8; ++row)
        KeyPorts[row].store(0xFF); // no key held (the view does this normally)
    if (EmulateSetup() < 0) return false;
    IntFrequency(0, nullptr); // no pacing, so no timer
    Unpaced = true;
    EmulateFrames(kBootFrames);
    return true;
}

uint16_t Word(uint16_t address) {
    return static_cast<uint16_t>(ReadByte(address) | ReadByte(address + 1) << 8);
}

// Presses one key (half-row and bit) for a few frames, then releases it.
void Tap(int row, uint8_t bit) {
    PressBits(KeyPorts[row], static_cast<uint8_t>(~bit));
    EmulateFrames(4);
    ReleaseBits(KeyPorts[row], bit);
    EmulateFrames(6);
}

// 10 LET x=0: FOR i=1 TO 1000000: LET x=x+SIN i*1.5: NEXT i
// as the ROM stores it (made with zmakebas): line number, length, tokens,
// each number followed by 0x0E and its five-byte form.
const uint8_t kFloatLoop[] = {
    0x00, 0x0A, 0x39, 0x00, 0xF1, 0x78, 0x3D, 0x30, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3A, 0xEB,
    0x69, 0x3D, 0x31, 0x0E, 0x00, 0x00, 0x01, 0x00, 0x00, 0xCC, 0x31, 0x30, 0x30, 0x30, 0x30, 0x30,
    0x30, 0x0E, 0x94, 0x74, 0x24, 0x00, 0x00, 0x3A, 0xF1, 0x78, 0x3D, 0x78, 0x2B, 0xB2, 0x69, 0x2A,
    0x31, 0x2E, 0x35, 0x0E, 0x81, 0x40, 0x00, 0x00, 0x00, 0x3A, 0xF3, 0x69, 0x0D};

// The 48K ROM's system variables and routines used here.
constexpr uint16_t kVars = 23627, kProg = 23635;
constexpr uint16_t kMakeRoom = 0x1655; // BC spaces after HL, pointers moved
constexpr uint16_t kPrinterBuffer = 0x5B00;

bool StartFloatLoop() {
    const uint16_t prog = Word(kProg);
    const uint16_t length = sizeof kFloatLoop;
    // Call MAKE-ROOM from the prompt and return into the (unused) printer
    // buffer; then the machine goes on where it was.
    const Z80Registers saved = Cpu;
    Z80_StoreFlags();
    const uint8_t savedF = Cpu.F;
    Cpu.HL = static_cast<uint16_t>(prog - 1);
    Cpu.BC = length;
    Cpu.SP = static_cast<uint16_t>(Cpu.SP - 2);
    WriteByte(Cpu.SP, kPrinterBuffer & 0xFF);
    WriteByte(static_cast<uint16_t>(Cpu.SP + 1), kPrinterBuffer >> 8);
    Cpu.PC = kMakeRoom;
    for (long n = 0; Cpu.PC != kPrinterBuffer; ++n) {
        if (n > 10000000) {
            std::fprintf(stderr, "qelo-bench: MAKE-ROOM did not return\n");
            return false;
        }
        EmulateStep();
    }
    Cpu = saved;
    Cpu.F = savedF;
    Z80_RetrieveFlags();
    // The room opens at PROG, and MAKE-ROOM moved PROG with the pointers
    // above it: the program starts where PROG was.
    WriteByte(kProg, prog & 0xFF);
    WriteByte(static_cast<uint16_t>(kProg + 1), prog >> 8);
    if (Word(kVars) != prog + length) {
        std::fprintf(stderr, "qelo-bench: the ROM made no room for the program "
                             "(the basic workload needs the original 48K ROM)\n");
        return false;
    }
    for (uint16_t i = 0; i < length; ++i)
        WriteByte(static_cast<uint16_t>(prog + i), kFloatLoop[i]);
    Tap(2, 0x08); // R: RUN in K mode
    Tap(6, 0x01); // ENTER
    EmulateFrames(50);
    return true;
}

bool StartMix() {
    const fs::path path = ExeDir() / "lib" / "qelo-bench-mix.bin";
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> code{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "qelo-bench: cannot read %s\n", path.c_str());
        return false;
    }
    if (code.empty() || code.size() > 0x4000) {
        std::fprintf(stderr,
                     "qelo-bench: no instruction mix at %s (pasmo missing at build time?)\n",
                     path.c_str());
        return false;
    }
    for (size_t i = 0; i < code.size(); ++i)
        WriteByte(static_cast<uint16_t>(0x8000 + i), static_cast<uint8_t>(code[i]));
    Cpu.PC = 0x8000;
    return true;
}

} // namespace

bool Prepare(const std::string& workload, const std::string& rom) {
    current = workload;
    std::string image = rom;
    if (workload == "basic" && image.empty()) {
        const char* env = std::getenv("QELO_ROMS");
        const fs::path dir =
            env && *env ? fs::path(env) : ExeDir() / ".." / ".." / "shared" / "roms";
        image = (dir / "spectrum.rom").string();
        if (!fs::is_regular_file(image)) {
            std::fprintf(stderr,
                         "qelo-bench: the basic workload needs the original 48K ROM: "
                         "give it with --rom (not found at %s)\n",
                         image.c_str());
            return false;
        }
    } else if (workload != "idle" && workload != "basic" && workload != "mix") {
        std::fprintf(stderr, "qelo-bench: no workload \"%s\" (idle, basic, mix)\n",
                     workload.c_str());
        return false;
    }
    if (!BringUp(image)) return false;
    if (workload == "basic") return StartFloatLoop();
    if (workload == "mix") return StartMix();
    return true;
}

// Not inlined, so that a profiler can collect this part alone, e.g.
// valgrind --tool=callgrind --toggle-collect='qelo::bench::Measure*'.
__attribute__((noinline)) Result Measure(long frames) {
    const auto start = std::chrono::steady_clock::now();
    for (long done = 0; done < frames;) {
        const int chunk = static_cast<int>(std::min<long>(frames - done, INT_MAX));
        EmulateFrames(chunk);
        done += chunk;
    }
    const auto end = std::chrono::steady_clock::now();
    // Each frame counts off exactly 312 lines.
    const uint64_t perFrame = 312ull * static_cast<uint64_t>(cyclesPerLine);
    return {frames, perFrame * static_cast<uint64_t>(frames),
            std::chrono::duration<double>(end - start).count()};
}

bool StillRunning() {
    if (current == "basic") {
        constexpr uint16_t kErrNr = 23610, kPpc = 23621;
        if (ReadByte(kErrNr) != 0xFF || Word(kPpc) != 10) {
            std::fprintf(stderr, "qelo-bench: the BASIC loop is not running (report %d, line %d)\n",
                         ReadByte(kErrNr), Word(kPpc));
            return false;
        }
    } else if (current == "mix" && Cpu.PC < 0x8000) {
        std::fprintf(stderr, "qelo-bench: the instruction mix left its program (PC %04x)\n",
                     Cpu.PC);
        return false;
    }
    return true;
}

} // namespace qelo::bench
