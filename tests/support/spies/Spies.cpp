/*
 * Merges three sources into one ordered log: calls to the recording host and ports, screen marks
 * the machine still holds, and text written to standard error. Install connects them and empties
 * the log. Marks and messages arrive late, so CatchUp fetches them before a call is recorded and
 * before the log is read or cleared, which keeps each line ahead of what happened after it.
 */
#include "tests/support/spies/Spies.h"

#include "core/util.h"
#include "machine/host.h"
#include "machine/io.h"
#include "machine/mem.h"
#include "machine/screen.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qelo::test::spy {

uint8_t inPortEF = 0xFF, inPortE7 = 0xFF;
uint8_t readJoystick = 0;

namespace {

std::vector<std::string> log;
int messagesFd = -1; // the read end of the pipe that standard error goes into

// Standard error since the last look, as "OrvMesg(<level>): <text>" lines.
void CollectMessages() {
    if (messagesFd < 0) return;
    const int savedErrno = errno; // the tests look at the errno they caused
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    // The read end does not block, so an empty pipe ends the loop with an error instead of hanging
    // the test.
    for (ssize_t n; (n = read(messagesFd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    errno = savedErrno;
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    struct Prefix {
        const char* text;
        int level, levelWithReason;
    };
    // The level depends on the prefix and, for warnings and errors, on whether a reason line
    // follows.
    constexpr Prefix kPrefixes[] = {
        {"warning: ", MESG_WARNING, MESG_WARNING_ERRNO},
        {"error: ", MESG_ERROR, MESG_ERROR_ERRNO},
        {"fatal: ", MESG_FATAL, MESG_FATAL},
        {"debug: ", MESG_DEBUG, MESG_DEBUG},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A reason line has already counted towards the level of the message before it.
        if (line.rfind("  -> reason: ", 0) == 0) continue;
        const size_t colon = line.find(": ");
        // Drops everything up to the first ": ", so "qelo: warning: no tape" leaves "warning: no
        // tape", which the table turns into a warning with the text "no tape". A line matching no
        // prefix keeps MESG_INFO.
        std::string body = colon == std::string::npos ? line : line.substr(colon + 2);
        const bool reason = i + 1 < lines.size() && lines[i + 1].rfind("  -> reason: ", 0) == 0;
        int level = MESG_INFO;
        for (const Prefix& p : kPrefixes)
            if (body.rfind(p.text, 0) == 0) {
                level = reason ? p.levelWithReason : p.level;
                body = body.substr(std::string(p.text).size());
                break;
            }
        log.push_back("OrvMesg(" + std::to_string(level) + "): " + body);
    }
}

// The marks that are still waiting reach the host (and the log) first, then
// the messages printed before this call.
void CatchUp() {
    // The refresh can call DrawScreen, which appends to the log itself.
    ScreenRefresh();
    CollectMessages();
}

void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...) {
    CatchUp();
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    log.push_back(text);
}

// Joins neighbouring marked bytes into runs: marks at 0, 1, 2 and 100 hex give
// "Draw(0000-0002,0100)".
std::string Marks(const uint8_t* changed) {
    std::string text;
    for (int o = 0; o < 6144; ++o) {
        if (!changed[o]) continue;
        int last = o;
        while (last + 1 < 6144 && changed[last + 1])
            ++last;
        char part[16];
        if (last == o)
            snprintf(part, sizeof part, "%04x", o);
        else
            snprintf(part, sizeof part, "%04x-%04x", o, last);
        text += (text.empty() ? "" : ",") + std::string(part);
        // The loop's ++o then goes on behind the run.
        o = last;
    }
    return "Draw(" + text + ")";
}

class RecordingHost final : public MachineHost {
  public:
    // Only the screen bytes are logged (the border drawn alone is not).
    void DrawScreen(const uint8_t*, const FrameRect&, const uint8_t* bytes) override {
        // Not Record or CatchUp: this is called from within ScreenRefresh, and they would start it
        // again.
        CollectMessages();
        const std::string marks = Marks(bytes);
        if (marks != "Draw()") log.push_back(marks);
    }
    uint8_t ReadJoystick() override {
        Record("ReadJoystick()");
        return readJoystick;
    }
};

RecordingHost host;

void RecordRomsLoaded() {
    Record("RomsLoaded()");
}

} // namespace

void Install() {
    SetHost(&host);
    if1Ports = {
        [](uint8_t v) { Record("OutPortEF(%02x)", v); },
        [](uint8_t v) { Record("OutPortE7(%02x)", v); },
        [] {
            Record("InPortEF()");
            return inPortEF;
        },
        [] {
            Record("InPortE7()");
            return inPortE7;
        },
    };
    // Install may run many times in one process, but the hook is registered once.
    static bool hooked = false;
    if (!hooked) OnRomsLoaded(RecordRomsLoaded);
    hooked = true;
    // Standard error goes into a pipe (no file: a test may limit the file
    // size, fork or drop its rights, and the messages still arrive).
    int ends[2];
    // If the pipe cannot be made, messagesFd stays -1 and the log simply holds no messages.
    if (messagesFd < 0 && pipe2(ends, O_CLOEXEC) == 0) {
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        // Nobody reads while a test is printing, so the pipe needs room for all its output between
        // two looks; a full pipe would block the writer.
        fcntl(ends[0], F_SETPIPE_SZ, 1 << 20);
        // Text buffered so far still belongs to the old standard error.
        std::fflush(stderr);
        dup2(ends[1], 2);
        close(ends[1]);
        messagesFd = ends[0];
    }
    Clear();
}

// Returns the live log, not a copy: later records change what the reference shows.
std::vector<std::string>& Log() {
    CatchUp();
    return log;
}

void Clear() {
    // Fetches pending marks and messages first, so that they are thrown away too and do not appear
    // in the next reading.
    CatchUp();
    log.clear();
}

std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const std::string& line : Log())
        if (line.rfind("OrvMesg(", 0) == 0) out.push_back(line);
    return out;
}

std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const std::string& line : Log())
        if (line.rfind("OrvMesg(", 0) != 0) out.push_back(line);
    return out;
}

std::string Cell(uint16_t attributeAddress) {
    uint8_t changed[6144] = {};
    // Bits 8 and 9 select the third of the screen, the low byte the cell in it: 5921 gives 0821,
    // and the cell's rows follow 256 bytes apart up to 0f21. The address must lie in 5800..5aff,
    // or the marks would leave the array.
    const unsigned start = ((attributeAddress & 0x300) << 3) | (attributeAddress & 0xFF);
    for (unsigned o = start; o < start + 8 * 256; o += 256)
        changed[o] = 1;
    return Marks(changed);
}

} // namespace qelo::test::spy
