// Exit hooks newest first, Quit ending the thread with its status, and a
// hook that quits again.
#include "core/os/os.h"
#include "core/util.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Registers exit hooks that add their names to this shared string, quits, and compares the string
// and the status. Quit runs on a spawned thread, because on any other it ends the process. Hooks
// stay registered after they run, so the exact traces need a process in which no earlier test has
// registered any.
std::string trace;

struct QuitRun {
    int status;
    bool returned = false;
};

status_t CallQuit(void* data) {
    auto* run = static_cast<QuitRun*>(data);
    Quit(run->status);
    run->returned = true; // never reached
    return -1;
}

status_t RunOnEmulationThread(QuitRun& run) {
    thread_id id = spawn_thread(CallQuit, "Emulation", B_NORMAL_PRIORITY, &run);
    EXPECT_EQ(resume_thread(id), B_OK);
    // Differs from every status the tests pass, so a match must come from the thread.
    status_t status = -1;
    EXPECT_EQ(wait_for_thread(id, &status), B_OK);
    return status;
}

} // namespace

TEST(Quit, RunsTheHooksNewestFirstAndEndsTheThreadWithItsStatus) {
    // The normal start's registrations: the screen hook first, if1Quit last.
    OnQuit([] { trace += "quitScreen "; });
    OnQuit([] { trace += "quitJoy "; });
    OnQuit([] { trace += "if1Quit "; });
    // One registration serves all three rounds, as running the hooks does not remove them.
    for (int status : {0, 1, 2}) {
        trace.clear();
        QuitRun run{status};
        EXPECT_EQ(RunOnEmulationThread(run), status);
        EXPECT_FALSE(run.returned);
        EXPECT_EQ(trace, "if1Quit quitJoy quitScreen ");
    }
}

TEST(Quit, AHookThatQuitsAgainLetsTheRemainingHooksRunOnce) {
    OnQuit([] { trace += "last "; });
    // Runs second of three: its Quit(5) goes on with the one hook left and replaces the outer
    // status 1.
    OnQuit([] {
        trace += "quitting ";
        Quit(5);
    });
    OnQuit([] { trace += "first "; });
    QuitRun run{1};
    EXPECT_EQ(RunOnEmulationThread(run), 5) << "the inner Quit ends the thread";
    EXPECT_EQ(trace, "first quitting last ");
}

TEST(Quit, RunQuitHooksAloneReturnsAndCanRunAgain) {
    OnQuit([] { trace += "a"; });
    OnQuit([] { trace += "b"; });
    RunQuitHooks();
    RunQuitHooks();
    // Each run gives "ba", newest first.
    EXPECT_EQ(trace, "baba");
    // Both entries are still linked after two runs.
    ASSERT_NE(onQuitList, nullptr);
    EXPECT_NE(onQuitList->next, nullptr);
}

TEST(QuitDeathTest, QuitOnAThreadNotSpawnedEndsTheProcessAfterTheHooks) {
    EXPECT_EXIT(
        {
            OnQuit([] { fputs("hook ran\n", stderr); });
            Quit(2);
        },
        ::testing::ExitedWithCode(2), "hook ran");
}
