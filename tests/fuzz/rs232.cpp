// Fuzzes the RS232 traps: the input's first byte chooses the line-ending
// settings and whether standard input is a pipe or a regular file; the rest
// is what arrives on standard input. Every byte must come out of the input
// trap as the settings say, in order, then "no byte" (pipe) or the end
// (file); each byte sent back through the output trap must reach standard
// output (a pipe) as the settings say. The descriptors' flags never change.
#include "snapshot_fuzz.h"

#include "peripherals/if1.h"

#include <fcntl.h>
#include <string>

namespace {

constexpr uint16_t kStack = 0x9000;
constexpr uint16_t kCaller = 0x1234;
constexpr size_t kMaxInput = 32768; // below a pipe's capacity, in and out

void Trap(void (*trap)(), uint8_t a) {
    Cpu.SP = kStack;
    Cpu.PC = 0x0B9A;
    Cpu.A = a;
    trap();
    if (Cpu.PC != kCaller || Cpu.SP != kStack + 2) __builtin_trap();
}

int Flags(int fd) {
    return fcntl(fd, F_GETFL);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    snapshot_fuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput + 1) return 0;
    ZXConfig& conf = *ZXConfig::smpConf;
    conf.crlf = data[0] & 1;
    conf.strcr = data[0] & 2;
    const bool asFile = data[0] & 4;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    WriteByte(kStack, kCaller & 0xFF);
    WriteByte(kStack + 1, kCaller >> 8);

    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) abort();
    int source = in[0];
    if (asFile) {
        const std::string name = snapshot_fuzz::gDir + "/rs232-in";
        snapshot_fuzz::WriteBytes(name, data + 1, size - 1);
        source = open(name.c_str(), O_RDONLY);
        if (source < 0) abort();
    } else if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        abort();
    }
    close(in[1]);
    const int savedIn = dup(0), savedOut = dup(1);
    dup2(source, 0);
    dup2(out[1], 1);
    const int inFlags = Flags(0), outFlags = Flags(1);
    stdinFileType = ClassifyStream(0);
    stdoutFileType = ClassifyStream(1);

    std::string expected;
    for (unsigned char c : input) {
        Cpu.SetCarry(1);
        Cpu.SetZero(0);
        Trap(RS232IpTrap, 0x42);
        const uint8_t want = (c == 0x0A && conf.crlf) ? 0x0D : c;
        if (Cpu.A != want || Cpu.Carry() != 1) __builtin_trap();
        Trap(RS232OpTrap, Cpu.A);
        if (!(want == 0x0D && conf.strcr))
            expected += char(want == 0x0D && conf.crlf ? 0x0A : want);
    }
    Trap(RS232IpTrap, 0x42); // nothing more: no byte, or the end of the file
    if (Cpu.A != 0x42 || Cpu.Carry() != 0 || Cpu.Zero() != (asFile ? 0 : 1)) __builtin_trap();
    if (Flags(0) != inFlags || Flags(1) != outFlags) __builtin_trap();

    dup2(savedIn, 0);
    dup2(savedOut, 1);
    close(savedIn);
    close(savedOut);
    close(source);
    if (source != in[0]) close(in[0]);
    close(out[1]);
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        got.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    if (got != expected) __builtin_trap();
    return 0;
}
