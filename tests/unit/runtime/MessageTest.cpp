// The message reporter at every level, and level 5 ending only the thread
// that reported.
#include "config/ZXConfig.h"
#include "core/os/os.h"
#include "core/util.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Checks what OrvMesg writes to stderr at each level and what it passes to the observer. Reported
// makes one call with a chosen errno, captures its output and checks that errno survives. The
// fatal level does not return, so one test reports it from a spawned thread, which ends alone, and
// another from a thread not spawned, where the process ends. Each test that compares printed text
// first sets the program name, which begins the message.
std::string Reported(int level, int error) {
    CaptureStderr();
    // Set after the capture starts, since the capture's own system calls could change errno.
    errno = error;
    OrvMesg(level, "couldn't open <%s> for writing", "x.sna");
    EXPECT_EQ(errno, error) << "errno is left as it was";
    return GetCapturedStderr();
}

} // namespace

TEST(OrvMesg, PrintsTheLevelPrefixAndTheReasonLine) {
    ZXConfig::smpProgName = "qelo";
    const std::string text = "couldn't open <x.sna> for writing\n";
    const std::string reason = "  -> reason: No such file or directory\n";
    // Every case runs with ENOENT, so a missing reason line is due to the level and not to a clear
    // errno. The unknown levels 9 and -1 print with the program name alone.
    struct Case {
        int level;
        std::string expected;
    } cases[] = {
        {MESG_INFO, "qelo: " + text},
        {MESG_WARNING, "qelo: warning: " + text},
        {MESG_WARNING_ERRNO, "qelo: warning: " + text + reason},
        {MESG_ERROR, "qelo: error: " + text},
        {MESG_ERROR_ERRNO, "qelo: error: " + text + reason},
        {MESG_DEBUG, "qelo: debug: " + text},
        {9, "qelo: " + text},
        {-1, "qelo: " + text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Reported(c.level, ENOENT), c.expected) << "level " << c.level;
}

TEST(OrvMesg, UsesTheProgramName) {
    ZXConfig::smpProgName = "zx";
    CaptureStderr();
    OrvMesg(MESG_WARNING, "audio initialisation failed");
    EXPECT_EQ(GetCapturedStderr(), "zx: warning: audio initialisation failed\n");
}

namespace {

// The hooks are lambdas without captures, so they record their runs in a variable they can reach
// by name.
std::vector<std::string> hookTrace;

// Filled in by the spawned thread and read by the test only after wait_for_thread has returned.
struct FatalRun {
    thread_id caller = -1;
    bool returned = false;
};

status_t ReportFatal(void* data) {
    auto* run = static_cast<FatalRun*>(data);
    run->caller = find_thread(nullptr);
    OrvMesg(MESG_FATAL, "can't allocate 16K for page %d", 3);
    run->returned = true; // never reached
    return 0;
}

} // namespace

TEST(OrvMesg, FatalRunsTheHooksAndEndsOnlyTheCallingThread) {
    ZXConfig::smpProgName = "qelo";
    OnQuit([] { hookTrace.push_back("registered first"); });
    OnQuit([] { hookTrace.push_back("registered second"); });
    FatalRun run;
    CaptureStderr();
    // The thread does not run until resume_thread, so the capture and the hooks are in place
    // before it reports.
    thread_id id = spawn_thread(ReportFatal, "Emulation", B_NORMAL_PRIORITY, &run);
    ASSERT_EQ(resume_thread(id), B_OK);
    // Neither this -1 nor the 0 that ReportFatal would return equals the expected 1, so the status
    // must come from the fatal exit.
    status_t status = -1;
    ASSERT_EQ(wait_for_thread(id, &status), B_OK);
    EXPECT_EQ(GetCapturedStderr(), "qelo: fatal: can't allocate 16K for page 3\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(run.caller, id);
    EXPECT_FALSE(run.returned);
    EXPECT_EQ(hookTrace, (std::vector<std::string>{"registered second", "registered first"}));
    // This thread goes on.
    CaptureStderr();
    OrvMesg(MESG_INFO, "still here");
    EXPECT_EQ(GetCapturedStderr(), "qelo: still here\n");
}

TEST(OrvMesgDeathTest, FatalOnAThreadNotSpawnedEndsTheProcessWithStatusOne) {
    ZXConfig::smpProgName = "qelo";
    // The statement runs in a child process, so neither its exit nor its hook touches this one.
    // The pattern also fixes the order: the message is printed before the hooks run.
    EXPECT_EXIT(
        {
            OnQuit([] { fputs("hook ran\n", stderr); });
            OrvMesg(MESG_FATAL, "unsupported screen format");
        },
        ::testing::ExitedWithCode(1), "qelo: fatal: unsupported screen format\nhook ran\n");
}

TEST(OrvMesg, ErrorsAndOnlyErrorsReachTheObserver) {
    // Static, so that the lambda can use it without a capture.
    static std::vector<std::pair<int, std::string>> seen;
    seen.clear();
    SetMessageObserver([](int level, const std::string& text) { seen.emplace_back(level, text); });
    // MESG_FATAL is left out, as it would end the process on this thread.
    for (int level :
         {MESG_INFO, MESG_WARNING, MESG_WARNING_ERRNO, MESG_ERROR, MESG_ERROR_ERRNO, MESG_DEBUG})
        Reported(level, ENOENT);
    SetMessageObserver(nullptr);
    // With the observer removed, this error must add nothing to the list.
    Reported(MESG_ERROR, ENOENT);
    // The observer's text has no program name, level or line end, and the reason follows a colon
    // instead of standing on its own line.
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{
                        {MESG_ERROR, "couldn't open <x.sna> for writing"},
                        {MESG_ERROR_ERRNO,
                         "couldn't open <x.sna> for writing: No such file or directory"}}));
}
