// Saves that fail leave the old file: a file system that takes no more
// (RLIMIT_FSIZE), a process killed in the middle of the write, a folder that
// cannot be written. Each runs in a child process, so the limit and the
// kill touch nothing else; the parent looks at the file afterwards.
#include "tests/unit/snapshot/SnapshotFixture.h"

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qelo::test {
namespace {

struct Writer {
    const char* name;
    int (*write)(const char*);
} const kWriters[] = {
    {"old.z80", WriteZ80File},
    {"old.sna", WriteSnaFile},
    {"old.szx", WriteSzxFile},
    {"old.scr", WriteScreenDump},
};

void KillSelf(int) {
    raise(SIGKILL);
}

class SaveFault : public SnapshotTest {
  protected:
    // Runs the save in a child with the file size limited to limit bytes. With
    // kill the child dies by SIGKILL at the first write past the limit;
    // otherwise the write fails and the child exits with the save's status.
    // Returns the child's wait status.
    int SaveInChild(const Writer& w, const std::string& path, rlim_t limit, bool kill) {
        const pid_t child = fork();
        if (child == 0) {
            signal(SIGXFSZ, kill ? KillSelf : SIG_IGN);
            const rlimit r = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &r);
            FillState(31); // other contents than the old file
            _exit(w.write(path.c_str()) == -1 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
};

TEST_F(SaveFault, FullFileSystemKeepsTheOldFileAndTellsTheUser) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        Boot(128);
        FillState(2);
        const std::string path = File(w.name);
        ASSERT_EQ(w.write(path.c_str()), 0);
        const Bytes old = ReadFile(path);
        const int status = SaveInChild(w, path, 1024, false);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report the failure";
        EXPECT_EQ(ReadFile(path), old);
    }
}

TEST_F(SaveFault, KillDuringTheSaveKeepsTheOldFile) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        Boot(48);
        FillState(5);
        const std::string path = File(w.name);
        ASSERT_EQ(w.write(path.c_str()), 0);
        const Bytes old = ReadFile(path);
        const int status = SaveInChild(w, path, 512, true);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_EQ(ReadFile(path), old);
    }
}

TEST_F(SaveFault, ReadOnlyFolderKeepsTheOldFile) {
    const std::string dir = File("ro");
    std::filesystem::create_directory(dir);
    chmod(File("").c_str(), 0711); // the scratch folder: reached by anyone
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        Boot(48);
        FillState(7);
        const std::string path = dir + "/" + w.name;
        ASSERT_EQ(w.write(path.c_str()), 0);
        const Bytes old = ReadFile(path);
        chmod(path.c_str(), 0666);
        chmod(dir.c_str(), 0555);
        const pid_t child = fork();
        if (child == 0) {
            // Root writes into any folder: the save runs as nobody then.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
            spy::Clear();
            FillState(8);
            const bool failed = w.write(path.c_str()) == -1;
            const bool told = spy::Messages().back() ==
                              "OrvMesg(4): couldn't write <" + path + ">, the file is as it was";
            _exit(failed && told ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        chmod(dir.c_str(), 0755);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadFile(path), old);
    }
}

} // namespace
} // namespace qelo::test
