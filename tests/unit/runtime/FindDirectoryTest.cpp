// The settings and data directories from the XDG variables.
#include "host/kit/FindDirectory.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// Sets or (for nullptr) clears a variable.
void Env(const char* name, const char* value) {
    // An empty string is not null, so it sets the variable to nothing; the cases below tell that
    // apart from an unset one.
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// Folds path and status into one string, so that a single comparison covers both and a failure
// shows its code.
std::string Find(directory_which which, bool create = false) {
    char path[B_PATH_NAME_LENGTH];
    status_t status = find_directory(which, -1, create, path, sizeof path);
    return status == B_OK ? path : "error " + std::to_string(status);
}

} // namespace

TEST(FindDirectory, FollowsTheXdgVariables) {
    // An unset, empty or relative value falls back to the default. From a list the first absolute
    // entry counts, so "rel:/z/sys" gives /z/sys and "::/q/" gives /q, and trailing slashes are
    // dropped.
    struct Case {
        const char *configHome, *configDirs, *dataHome;
        std::string user, common, data;
    } cases[] = {
        {"/x/config", "/x/sys:/y/sys", "/x/data", "/x/config", "/x/sys", "/x/data"},
        {nullptr, nullptr, nullptr, "/home/u/.config", "/etc/xdg", "/home/u/.local/share"},
        {"", "", "", "/home/u/.config", "/etc/xdg", "/home/u/.local/share"},
        {"relative/dir", "rel:/z/sys", "rel", "/home/u/.config", "/z/sys", "/home/u/.local/share"},
        {"/x/config/", "::/q/", "/x/data//", "/x/config", "/q", "/x/data"},
    };
    // The user defaults are built from HOME, so it is fixed before the cases run.
    Env("HOME", "/home/u");
    for (const Case& c : cases) {
        Env("XDG_CONFIG_HOME", c.configHome);
        Env("XDG_CONFIG_DIRS", c.configDirs);
        Env("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(Find(B_USER_SETTINGS_DIRECTORY), c.user);
        EXPECT_EQ(Find(B_COMMON_SETTINGS_DIRECTORY), c.common);
        EXPECT_EQ(Find(B_USER_DATA_DIRECTORY), c.data);
    }
}

TEST(FindDirectory, CreatesOnRequestAndChecksTheBuffer) {
    qelo::test::TempDir dir;
    // Neither the directory nor its parents a and a/b exist, so creating it has to make all three
    // levels.
    const std::string home = dir.file("a/b/config");
    Env("XDG_CONFIG_HOME", home.c_str());
    EXPECT_EQ(Find(B_USER_SETTINGS_DIRECTORY), home) << "found without being made";
    EXPECT_FALSE(std::filesystem::exists(home));
    EXPECT_EQ(Find(B_USER_SETTINGS_DIRECTORY, true), home);
    EXPECT_TRUE(std::filesystem::is_directory(home));

    // Room for three characters and the terminator, too little for the path.
    char small[4];
    EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, -1, false, small, sizeof small),
              B_NAME_TOO_LONG);
    EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, -1, false, nullptr, 10), B_BAD_VALUE);
    // The same short buffer gives B_BAD_VALUE here, because the directory constant is not a known
    // one.
    EXPECT_EQ(find_directory(directory_which(1), -1, false, small, sizeof small), B_BAD_VALUE);

    // A plain file stands where a parent directory is needed, so creation fails. The rfind from
    // position 0 tests only that the result begins with "error ", whatever the code.
    qelo::test::WriteFile(dir.file("file"), {});
    Env("XDG_CONFIG_HOME", (dir.file("file") + "/config").c_str());
    EXPECT_EQ(Find(B_USER_SETTINGS_DIRECTORY, true).rfind("error ", 0), 0u)
        << "a file in the way cannot become the directory";
}
