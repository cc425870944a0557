// The RS232 traps: the Interface 1 ROM's serial input and output routines,
// replaced by one byte read from standard input or written to standard
// output, whose file status flags stay as the shell set them (no
// O_NONBLOCK: a process killed in any way leaves the terminal usable). Each
// trap returns to the ROM routine's caller by popping PC.
#include "config/ZXConfig.h"
#include "core/os/os.h"
#include "core/util.h"
#include "machine/cpu.h"
#include "machine/mem.h"
#include "peripherals/if1.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;

// How long one byte may wait for a full output pipe to drain. A reader that
// has stopped reading must not freeze the emulation for good: once a wait
// has run out, later bytes are not waited for until a write succeeds again.
constexpr int kOutputWaitMs = 2000;
constexpr int kOutputPollMs = 50;
bool outputStalled = false;

void Return() {
    Cpu.PC = ReadWord(Cpu.SP);
    Cpu.SP = static_cast<uint16_t>(Cpu.SP + 2);
}

void NoByteWaiting() {
    Cpu.SetCarry(0);
    Cpu.SetZero(1);
}

// Writes one byte to descriptor 1. The descriptor's flags are never changed
// (the terminal or pipe is shared with the shell): poll says when it can
// take a byte, so a blocking descriptor never blocks here. A full pipe is
// waited for (the real line would hold the Spectrum back by its handshake
// too), within limits.
ssize_t WriteByteOut(uint8_t v) {
    int waited = 0;
    for (int timeout = 0;; timeout = kOutputPollMs) {
        pollfd p{1, POLLOUT, 0};
        const int ready = poll(&p, 1, timeout);
        if (ready < 0 && errno != EINTR) return -1;
        if (ready > 0) {
            // Writable, or in error: the write then tells the reason.
            ssize_t n = write(1, &v, 1);
            if (n == 1) {
                outputStalled = false;
                return n;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n != -1 || (errno != EAGAIN && errno != EWOULDBLOCK)) return n;
        }
        if (outputStalled || waited >= kOutputWaitMs || kill_requested()) {
            outputStalled = true;
            errno = EAGAIN;
            return -1;
        }
        waited += timeout;
    }
}

// Reads one byte from descriptor 0 without changing its flags: a regular
// file is read at once, anything else only when poll says a byte (or the
// end) is there. Returns what read returned; -1 with EAGAIN when nothing
// is waiting. (Another program reading the same terminal could take the
// byte between the poll and the read; the read would then wait for the
// next one.)
ssize_t ReadByteIn(uint8_t& byte) {
    if (stdinFileType != kStreamFile) {
        pollfd p{0, POLLIN, 0};
        const int ready = poll(&p, 1, 0);
        if (ready < 0) return -1;
        if (ready == 0) {
            errno = EAGAIN;
            return -1;
        }
    }
    return read(0, &byte, 1);
}

} // namespace

void RS232IpTrap() {
    uint8_t byte = 0;
    errno = 0; // a stale indicator must not read as an error
    ssize_t n = ReadByteIn(byte);
    if (n == 1) {
        Cpu.A = (byte == kLF && ZXConfig::smpConf->crlf) ? kCR : byte;
    } else if (stdinFileType == kStreamTerminal || stdinFileType == kStreamPipe) {
        if (errno == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            NoByteWaiting();
        } else {
            OrvMesg(MESG_ERROR_ERRNO, "read error on stdin - got %d bytes", static_cast<int>(n));
            NoByteWaiting();
        }
    } else if (stdinFileType == kStreamFile) {
        if (n == 0) {
            Cpu.SetCarry(0);
            Cpu.SetZero(0);
        } else {
            OrvMesg(MESG_ERROR_ERRNO, "read error on stdin - got %d bytes", static_cast<int>(n));
            NoByteWaiting();
        }
    } else {
        OrvMesg(MESG_ERROR, "don't know what I'm reading");
        NoByteWaiting();
    }
    Return();
}

void RS232OpTrap() {
    uint8_t v = Cpu.A;
    if (v == kCR && ZXConfig::smpConf->strcr) {
        Return();
        return;
    }
    if (v == kCR && ZXConfig::smpConf->crlf) v = kLF;
    if (WriteByteOut(v) == 1)
        fflush(stdout);
    else
        OrvMesg(MESG_ERROR_ERRNO, "couldn't write to stdout");
    Return();
}
