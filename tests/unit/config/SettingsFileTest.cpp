// The settings file: the written text, reading it back, hand-edited lines,
// long lines, the system-wide fallback and never replacing a good file with
// a partly written one.
#include "ConfigRun.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What a run with the defaults (and the application directory /opt/qelo)
// writes: the header and every entry in order; the flags mono and kbdShown
// appear only when set.
std::string Golden(bool flags) {
    // The first literal is wrapped in a std::string so that + joins text; the two flag lines split
    // the rest into separate literals. Numbers of a position are written with six decimals, keys
    // and the stereo mode by name. The application directory does not appear, since the data
    // directories are not saved.
    return std::string("# Configuration options written by qelo.\n"
                       "\n"
                       "libDir=.:./lib\n"
                       "currentDir=.\n"
                       "location=100.000000,100.000000\n") +
           (flags ? "mono\n" : "") +
           "kbdImage=ZXKeyboard.tiff\n"
           "kbdLocation=300.000000,300.000000\n"
           "kbdSize=0.000000,0.000000\n" +
           (flags ? "kbdShown\n" : "") +
           "scale=2\n"
           "flashing=true\n"
           "refresh=2\n"
           "machine=48\n"
           "cycles=0\n"
           "ms=20\n"
           "tapFormat=true\n"
           "joyUp=q\n"
           "joyDown=a\n"
           "joyLeft=o\n"
           "joyRight=p\n"
           "joyFire=space\n"
           "joystick=true\n"
           "joyDev=joystick1\n"
           "tolerance=20\n"
           "sound=true\n"
           "rom48=spectrum.rom\n"
           "issue=3\n"
           "rom1280=128-0.rom\n"
           "rom1281=128-1.rom\n"
           "rompl30=pl3-0.rom\n"
           "rompl31=pl3-1.rom\n"
           "rompl32=pl3-2.rom\n"
           "rompl33=pl3-3.rom\n"
           "fda=disk-a.dsk\n"
           "fdb=disk-b.dsk\n"
           "if1=true\n"
           "if1Rom=if1.rom\n"
           "crlf=false\n"
           "strcr=false\n"
           "m1=MDR1\n"
           "m2=MDR2\n"
           "m3=MDR3\n"
           "m4=MDR4\n"
           "m5=MDR5\n"
           "m6=MDR6\n"
           "m7=MDR7\n"
           "m8=MDR8\n"
           "mf128=false\n"
           "mf128Rom=mf128.rom\n"
           "stereo=abc\n"
           "tapeTraps=true\n"
           "tapeAutoStart=true\n"
           "tapeAutoStop=true\n"
           "tapeFastLoad=true\n"
           "joyInterface=kempston\n"
           "joyKeysOnly=false\n";
}

// Counts the entries by their line ends, so the text must begin with the header and a blank line
// and its last line must end in a line break.
int Entries(const std::string& text) {
    int lines = 0;
    // Stepping past the found line break is needed, or find would return the same position again.
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at++)
        lines++;
    return lines - 2; // the header and the blank line after it
}

} // namespace

TEST(SettingsFile, ARunWritesTheHeaderAndEveryEntryInOrder) {
    ConfigRun run;
    EXPECT_EQ(run.Make({"qelo", "--mono", "--kbdShown"}, "/opt/qelo"), "");
    EXPECT_FALSE(fs::exists(run.UserFile())) << "written at the end of the run";
    EXPECT_EQ(run.Destroy(), "");
    EXPECT_EQ(run.ReadUserFile(), Golden(true));
    // With both flags set there are 55 entries; a run with the defaults writes 53.
    EXPECT_EQ(Entries(run.ReadUserFile()), 55);

    ConfigRun defaults;
    // The path in argument zero does not reach the file: the header names the program as plain
    // "qelo", as in the first run.
    defaults.Make({"/usr/bin/qelo"}, "/opt/qelo");
    defaults.Destroy();
    EXPECT_EQ(defaults.ReadUserFile(), Golden(false));
}

// One ConfigRun serves both runs, so the second Make reads what the first Destroy wrote.
TEST(SettingsFile, TheNextRunReadsItBackWithoutAnyMessage) {
    ConfigRun run;
    run.Make({"qelo", "--machine", "128", "--location", "12.5,7", "--joyFire", "controlleft",
              "--m2", "work.mdr", "--mono", "-L", "/roms"},
             "/opt/qelo");
    run.Destroy();
    const std::string first = run.ReadUserFile();
    EXPECT_NE(first.find("\nmachine=128\n"), std::string::npos);

    // Another application directory is given on purpose: the second file must still equal the
    // first.
    EXPECT_EQ(run.Make({"qelo"}, "/somewhere/else"), "");
    EXPECT_EQ(run.conf().machine, 128);
    // 12.5 has an exact float value, so it survives the decimal text unchanged and can be compared
    // for equality.
    EXPECT_EQ(run.conf().location, (SettingsPoint{12.5f, 7}));
    // The file holds the key's name, and reading it back gives the code again.
    EXPECT_EQ(run.conf().joyFire, 0x5c);
    EXPECT_EQ(run.conf().m[1], "work.mdr");
    EXPECT_TRUE(run.conf().mono);
    EXPECT_EQ(run.conf().libDir, "/roms") << "the saved path replaces the built default";
    EXPECT_EQ(run.Destroy(), "");
    EXPECT_EQ(run.ReadUserFile(), first);
}

// The file is applied first and the command line on top of it, and the result is what Destroy
// saves. A value given for one run therefore becomes the setting of the next.
TEST(SettingsFile, CommandLineOverridesTheFileAndCorrectionsAreSaved) {
    ConfigRun run;
    run.WriteUserFile("machine=128\nscale=2\n");
    run.Make({"qelo", "--scale", "3", "--machine", "3"});
    EXPECT_EQ(run.conf().scale, 3);
    EXPECT_FALSE(run.conf().if1);
    run.Destroy();
    const std::string text = run.ReadUserFile();
    // The line breaks on both sides make the search match a whole line: "machine=3" alone would
    // also be found in "machine=31". The header ensures that a line break precedes the first entry
    // as well.
    EXPECT_NE(text.find("\nscale=3\n"), std::string::npos);
    EXPECT_NE(text.find("\nmachine=3\n"), std::string::npos);
    EXPECT_NE(text.find("\nif1=true\n"), std::string::npos)
        << "the +3 runs without the Interface 1; the setting stays the user's";
}

// Tells the value in use from the value to be saved: a device can be off during the run while the
// file still says true.
TEST(SettingsFile, DevicesSwitchedOffForTheRunKeepTheUsersValue) {
    ConfigRun run;
    run.WriteUserFile("if1=true\nmf128=true\njoystick=true\n");
    run.Make({"qelo", "--machine", "3"});
    EXPECT_FALSE(run.conf().if1);
    EXPECT_FALSE(run.conf().mf128);
    // Takes a pointer to the member, so the same call can serve different switches. Assigning
    // false directly would be a change of the setting and not a switch for the run.
    run.conf().SwitchOffForRun(&ZXConfig::joystick); // as a missing joystick does
    EXPECT_FALSE(run.conf().joystick);
    run.Destroy();
    const std::string text = run.ReadUserFile();
    for (const char* line : {"\nif1=true\n", "\nmf128=true\n", "\njoystick=true\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // The counterpart: an Interface 1 the user had turned off is saved as false, so the +3 does
    // not turn it on in the file.
    ConfigRun off;
    off.WriteUserFile("if1=false\n");
    off.Make({"qelo", "--machine", "3"});
    off.Destroy();
    EXPECT_NE(off.ReadUserFile().find("\nif1=false\n"), std::string::npos) << "the user's own off";
}

TEST(SettingsFile, HandEditedLinesAreAppliedOrReported) {
    ConfigRun run;
    // Names must match exactly, so "Machine" and " scale" with its leading space are unknown, and
    // debug is refused here although the command line takes it. A bare "scale" lacks its value,
    // while the flag kbdShown needs none. Unreadable values such as "oops" and "nokey" keep the
    // defaults and are not reported.
    run.WriteUserFile("# my settings\n"
                      "\n"
                      "Machine=128\n"
                      "debug=1\n"
                      " scale=2\n"
                      "machine=128\n"
                      "flashing=off\n"
                      "mono=false\n"
                      "kbdShown\n"
                      "scale\n"
                      "nosuch\n"
                      "libDir=/a=b:/c\n"
                      "rom48=spectrum.rom\r\n"
                      "tapFormat=On\n"
                      "location=oops\n"
                      "joyUp=nokey\n");
    // Unknown lines are reported in file order and do not stop the reading. No hint follows,
    // unlike after a bad option on the command line.
    EXPECT_EQ(run.Make({"qelo"}), "qelo: unrecognized configuration option Machine=128\n"
                                  "qelo: unrecognized configuration option debug=1\n"
                                  "qelo: unrecognized configuration option  scale=2\n"
                                  "qelo: unrecognized configuration option scale\n"
                                  "qelo: unrecognized configuration option nosuch\n");
    const ZXConfig& c = run.conf();
    EXPECT_EQ(c.machine, 128);
    EXPECT_FALSE(c.flashing);
    EXPECT_TRUE(c.mono) << "a flag ignores its value";
    EXPECT_TRUE(c.kbdShown);
    EXPECT_EQ(c.scale, 2);
    EXPECT_EQ(c.libDir, "/a=b:/c") << "split at the first '='";
    EXPECT_EQ(c.rom48, "spectrum.rom\r") << "a carriage return belongs to the value";
    EXPECT_TRUE(c.tapFormat);
    EXPECT_EQ(c.location, (SettingsPoint{100, 100}));
    EXPECT_EQ(c.joyUp, 39);
}

TEST(SettingsFile, LongLinesAreReadWholeAndAddNoSettings) {
    ConfigRun run;
    // A long folder name whose tail reads like a setting stays one value.
    const std::string dir = "/" + std::string(2000, 'a') + "/ms=5";
    // The folder name has 2006 characters, so a reader taking the line in fixed pieces could
    // mistake its tail for a setting. The line of 1023 characters probes the edge of a 1024-byte
    // buffer, where the text and its terminator fit but the line break does not.
    run.WriteUserFile("currentDir=" + dir + "\nmachine=128\n" + std::string(1023, 'b') + "\n");
    const std::string printed = run.Make({"qelo"});
    EXPECT_EQ(run.conf().CurrentDir(), dir);
    EXPECT_EQ(run.conf().ms, 20);
    // The long unknown name is reported once and in full, not once per piece.
    EXPECT_EQ(printed, "qelo: unrecognized configuration option " + std::string(1023, 'b') + "\n");
    EXPECT_EQ(run.conf().machine, 128);
}

// A folder name with a line break (the file panel can give one) cannot add
// lines to the file: the value is not saved, with a warning, and the rest
// reads back unchanged.
TEST(SettingsFile, AValueWithALineBreakIsNotSavedAndInjectsNothing) {
    ConfigRun run;
    run.Make({"qelo"});
    run.conf().setCurrentDir("/tmp/x\nms=5\nmachine=3");
    // The warning is printed while the text is built, so the capture has to start before
    // SettingsText.
    testing::internal::CaptureStderr();
    const std::string text = run.conf().SettingsText();
    // Fetching the text also ends the capture; gtest allows one capture of stderr at a time.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qelo: warning: setting currentDir holds a line break and is not saved\n");
    EXPECT_EQ(text.find("currentDir="), std::string::npos) << text;
    // Searching for the value 5 is enough to tell the injected line from the genuine "ms=20".
    EXPECT_EQ(text.find("ms=5"), std::string::npos) << text;
    run.Destroy();
    ConfigRun again;
    again.WriteUserFile(text);
    EXPECT_EQ(again.Make({"qelo"}), "");
    EXPECT_EQ(again.conf().ms, 20);
    EXPECT_EQ(again.conf().machine, 48);
    // With its line left out, the folder falls back to the default in the next run.
    EXPECT_EQ(again.conf().CurrentDir(), ".");
}

TEST(SettingsFile, TheSystemWideFileIsTheFallback) {
    ConfigRun run;
    run.WriteSystemFile("machine=128\n");
    EXPECT_EQ(run.Make({"qelo"}), "");
    EXPECT_EQ(run.conf().machine, 128);
    run.Destroy();
    EXPECT_TRUE(fs::exists(run.UserFile())) << "writing goes to the user's directory";

    // The two files are not merged: once a user file exists, a setting it lacks takes the built-in
    // default, so the machine is 48 and not 128.
    ConfigRun both;
    both.WriteSystemFile("machine=128\n");
    both.WriteUserFile("scale=2\n");
    both.Make({"qelo"});
    EXPECT_EQ(both.conf().machine, 48) << "the user's file alone is read";
    EXPECT_EQ(both.conf().scale, 2);
}

TEST(SettingsFile, AMissingUserDirectoryIsCreated) {
    ConfigRun run;
    // Neither "fresh" nor "config" below it is made by the test, so more than one level has to be
    // created.
    const std::string home = run.dir().file("fresh/config");
    // The final 1 replaces a value that is already set. The variable is changed before Make so
    // that the whole run sees the new place.
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    run.Make({"qelo"});
    EXPECT_EQ(run.Destroy(), "");
    EXPECT_TRUE(fs::exists(home + "/Qelo_settings"));
}

TEST(SettingsFile, AFileThatCannotBeWrittenIsNotReported) {
    ConfigRun run;
    // An ordinary file stands where a directory is needed, so "config" cannot be created beneath
    // it.
    const std::string blocked = run.dir().file("blocked");
    qelo::test::WriteFile(blocked, {});
    setenv("XDG_CONFIG_HOME", (blocked + "/config").c_str(), 1);
    run.Make({"qelo"});
    // The failed save prints nothing and does not stop the run from ending normally.
    EXPECT_EQ(run.Destroy(), "");
}

TEST(SettingsFile, APartlyWrittenFileNeverReplacesTheOldOne) {
    ConfigRun run;
    // These are 33 bytes, far below the limit set later, so the old file is written whole.
    const std::string old = "machine=128\n" + std::string(20, '#') + "\n";
    run.WriteUserFile(old);
    run.Make({"qelo"});
    // Files may not grow past 200 bytes now: the new text fails half way.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are lowered together, for the whole process. With SIGXFSZ ignored, a
    // write past 200 bytes fails with an error the program can handle; by default the signal would
    // end the process.
    struct rlimit limit = {200, 200};
    // Without the limit the save would succeed and the checks below would prove nothing, so the
    // test stops here.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_EQ(run.Destroy(), "");
    EXPECT_EQ(run.ReadUserFile(), old);
    // A new text that was begun under another name would show up as a second entry in this
    // directory.
    for (const auto& entry : fs::directory_iterator(run.dir().file("user")))
        EXPECT_EQ(entry.path().filename(), "Qelo_settings") << "no temporary file left";
}

TEST(SettingsFile, ALinkedSettingsFileStaysALinkAndKeepsItsPermissions) {
    ConfigRun run;
    const std::string real = run.dir().file("dotfiles/Qelo_settings");
    fs::create_directories(run.dir().file("dotfiles"));
    // The target exists, empty and with mode 0600, before the link and the run, so the run has
    // both a link and permissions to preserve.
    qelo::test::WriteFile(real, {});
    chmod(real.c_str(), 0600);
    fs::create_symlink(real, run.UserFile());
    run.Make({"qelo", "--scale", "2"});
    run.Destroy();
    // Renaming a new file over the link itself would turn it into a regular file.
    EXPECT_TRUE(fs::is_symlink(run.UserFile()));
    // Reading by the real path shows that the text reached the target of the link.
    auto bytes = qelo::test::ReadFile(real);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("\nscale=2\n"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SettingsFile, BatchRunsLeaveTheFileAlone) {
    ConfigRun run;
    run.WriteUserFile("machine=128\n");
    // Set before Make and left off until after Destroy, so that both the reading at the start and
    // the writing at the end are skipped.
    ZXConfig::smUseSettingsFile = false;
    run.Make({"qelo"});
    EXPECT_EQ(run.conf().machine, 48);
    run.Destroy();
    // The flag is static and outlives this run, so it is switched back on for later tests in the
    // same process.
    ZXConfig::smUseSettingsFile = true;
    EXPECT_EQ(run.ReadUserFile(), "machine=128\n");
}
