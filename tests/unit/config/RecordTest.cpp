// The settings record: defaults, the program name, validation with its
// warnings and the hint line, and the arguments left for the core.
#include "ConfigRun.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using Args = std::vector<std::string>;

// Make returns the text a run prints, so an empty string means a silent start. The defaults pinned
// here appear again in written form in Golden of SettingsFileTest.cpp, for example joyUp 39 as
// joyUp=q and stereo 1 as stereo=abc, so a changed default has to be changed in both places.
TEST(ZXConfig, DefaultsWithoutSettingsFileOrOptions) {
    ConfigRun run;
    EXPECT_EQ(run.Make({"qelo"}), "") << "no warning and no hint";
    const ZXConfig& c = run.conf();
    EXPECT_EQ(c.libDir, ".:./lib");
    EXPECT_EQ(c.CurrentDir(), ".");
    EXPECT_EQ(c.location, (SettingsPoint{100, 100}));
    EXPECT_FALSE(c.mono);
    EXPECT_EQ(c.kbdImage, "ZXKeyboard.tiff");
    EXPECT_EQ(c.kbdLocation, (SettingsPoint{300, 300}));
    EXPECT_EQ(c.kbdSize, (SettingsPoint{0, 0}));
    EXPECT_FALSE(c.kbdShown);
    EXPECT_EQ(c.scale, 2);
    EXPECT_TRUE(c.flashing);
    EXPECT_EQ(c.refresh, 2);
    EXPECT_EQ(c.machine, 48);
    // Zero stands for the model's own frame length: it is also what an out-of-range --cycles falls
    // back to.
    EXPECT_EQ(c.cycles, 0);
    EXPECT_EQ(c.ms, 20);
    EXPECT_TRUE(c.tapFormat);
    EXPECT_EQ(c.joyUp, 39);
    EXPECT_EQ(c.joyDown, 60);
    EXPECT_EQ(c.joyLeft, 47);
    EXPECT_EQ(c.joyRight, 48);
    EXPECT_EQ(c.joyFire, 94);
    EXPECT_TRUE(c.joystick);
    EXPECT_EQ(c.joyDev, "joystick1");
    EXPECT_EQ(c.tolerance, 20);
    EXPECT_TRUE(c.sound);
    EXPECT_EQ(c.stereo, 1);
    EXPECT_EQ(c.rom48, "spectrum.rom");
    EXPECT_EQ(c.issue, 3);
    EXPECT_EQ(c.rom1280, "128-0.rom");
    EXPECT_EQ(c.rom1281, "128-1.rom");
    EXPECT_EQ(c.rompl30, "pl3-0.rom");
    EXPECT_EQ(c.rompl31, "pl3-1.rom");
    EXPECT_EQ(c.rompl32, "pl3-2.rom");
    EXPECT_EQ(c.rompl33, "pl3-3.rom");
    EXPECT_EQ(c.fda, "disk-a.dsk");
    EXPECT_EQ(c.fdb, "disk-b.dsk");
    EXPECT_TRUE(c.if1);
    EXPECT_EQ(c.if1Rom, "if1.rom");
    EXPECT_FALSE(c.crlf);
    EXPECT_FALSE(c.strcr);
    // Drives count from 1 in names and options but from 0 in the array: m[0] holds MDR1, and --m2
    // sets m[1].
    for (int drive = 1; drive <= 8; drive++)
        EXPECT_EQ(c.m[drive - 1], "MDR" + std::to_string(drive));
    EXPECT_FALSE(c.mf128);
    EXPECT_EQ(c.mf128Rom, "mf128.rom");
    // Argument zero stays in the list, so a run without arguments leaves one entry, not none.
    EXPECT_EQ(run.Args(), Args{"qelo"});
}

// Two search paths are kept apart: libDir comes from the settings and is relative by default,
// dataDir is built from the directory passed as the second argument of Make. The "/../" is
// compared literally, so the path must not be normalised.
TEST(ZXConfig, TheDataDirectoriesAreTheApplicationDirectoryAndItsLib) {
    ConfigRun run;
    run.Make({"qelo"}, "/opt/qelo");
    EXPECT_EQ(run.conf().libDir, ".:./lib");
    EXPECT_EQ(run.conf().dataDir, "/opt/qelo:/opt/qelo/lib:/opt/qelo/../share/qelo");
    // With -L the given path replaces libDir as a whole; the default ".:./lib" is not appended to
    // it.
    ConfigRun withL;
    withL.Make({"qelo", "-L", "/roms"}, "/opt/qelo");
    EXPECT_EQ(withL.conf().libDir, "/roms");
    EXPECT_EQ(withL.conf().dataDir, "/opt/qelo:/opt/qelo/lib:/opt/qelo/../share/qelo")
        << "-L keeps the data directories";
}

TEST(ZXConfig, ProgramNameIsArgumentZeroAfterItsLastSlash) {
    // The rows cover a name without a slash, an absolute path, and a relative path whose last part
    // holds a hyphen and must not be cut there.
    struct Case {
        const char* argument0;
        const char* name;
    } cases[] = {{"qelo", "qelo"}, {"/usr/bin/qelo", "qelo"}, {"./build/qelo-run", "qelo-run"}};
    for (const Case& c : cases) {
        ConfigRun run;
        run.Make({c.argument0});
        // The name is a static member shared by the runs, so it is checked inside the loop, before
        // the next Make sets it again.
        EXPECT_STREQ(ZXConfig::smpProgName, c.name);
    }
}

// ZXConfig is built directly, without ConfigRun, so that the test itself owns the storage behind
// argv and can overwrite it afterwards.
TEST(ZXConfig, ProgramNameOutlivesTheArgumentVector) {
    std::string argument0 = "/usr/bin/qelo-copy";
    // As for main, the vector ends with a null pointer that argc does not count.
    char* argv[] = {argument0.data(), nullptr};
    int argc = 1;
    ZXConfig::smUseSettingsFile = false; // no settings file is read or written
    ZXConfig conf(argc, argv, nullptr);
    // The new text has the same length, so it overwrites the characters in place. A name kept as a
    // pointer into argv would now read "xxxxxxxxx" instead of "qelo-copy".
    argument0.assign(argument0.size(), 'x'); // the vector's storage is reused
    EXPECT_STREQ(ZXConfig::smpProgName, "qelo-copy");
}

TEST(ZXConfig, InvalidValuesAreCorrectedWithAWarningAndTheHint) {
    // The hint repeats argument zero as typed, "./bin/qelo", while the warnings start with the
    // bare program name "qelo". Using a path here keeps the two apart.
    const std::string hint = "Type: ./bin/qelo -help to see a list of options.\n";
    // Each row gives the full expected state, so a correction that disturbs another setting shows
    // up too. The timer rows 0 and 1001 lie just outside 1 to 1000. On the +3, an Interface 1
    // asked for with "--if1 on" is reported when it is disabled. The last row draws four warnings
    // but a single hint at the end.
    struct Case {
        Args options;
        std::string messages;
        int machine, ms, scale, issue;
        bool if1, mf128;
    } cases[] = {
        {{"--machine", "16"},
         "qelo: warning: invalid emulation mode 16, using 48\n",
         48,
         20,
         2,
         3,
         true,
         false},
        {{"--ms", "0"},
         "qelo: warning: timer value 0 out of range (1 to 1000), setting to default 20\n",
         48,
         20,
         2,
         3,
         true,
         false},
        {{"--ms", "2147483647"},
         "qelo: warning: timer value 2147483647 out of range (1 to 1000), setting to default 20\n",
         48,
         20,
         2,
         3,
         true,
         false},
        {{"--ms", "1001"},
         "qelo: warning: timer value 1001 out of range (1 to 1000), setting to default 20\n",
         48,
         20,
         2,
         3,
         true,
         false},
        {{"--scale", "4"},
         "qelo: warning: scale factor out of range, setting to default 2\n",
         48,
         20,
         2,
         3,
         true,
         false},
        {{"--scale", "0"},
         "qelo: warning: scale factor out of range, setting to default 2\n",
         48,
         20,
         2,
         3,
         true,
         false},
        {{"--issue", "5"},
         "qelo: warning: invalid issue type 5, using 3\n",
         48,
         20,
         2,
         3,
         true,
         false},
        {{"--machine", "3", "--if1", "on"},
         "qelo: Interface 1 not supported by the +3, disabling\n",
         3,
         20,
         2,
         3,
         false,
         false},
        {{"--machine", "3", "--if1", "no", "--mf128", "on"},
         "qelo: Multiface 128 not supported by the +3, disabling\n",
         3,
         20,
         2,
         3,
         false,
         false},
        {{"--machine=3", "--mf128=yes"}, // the Interface 1 nobody asked for goes quietly
         "qelo: Multiface 128 not supported by the +3, disabling\n",
         3,
         20,
         2,
         3,
         false,
         false},
        {{"--machine", "7", "--ms", "-3", "--scale", "9", "--issue", "1"},
         "qelo: warning: invalid emulation mode 7, using 48\n"
         "qelo: warning: timer value -3 out of range (1 to 1000), setting to default 20\n"
         "qelo: warning: scale factor out of range, setting to default 2\n"
         "qelo: warning: invalid issue type 1, using 3\n",
         48,
         20,
         2,
         3,
         true,
         false},
    };
    for (const Case& c : cases) {
        ConfigRun run;
        // The options go behind argument zero, which the parser takes as the program name and not
        // as an option.
        Args args{"./bin/qelo"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The whole output is compared, so an extra message or a second hint fails as well. The
        // failure label reads options[0] and options[1], so a new row needs at least two entries.
        EXPECT_EQ(run.Make(args), c.messages + hint) << c.options[0] << " " << c.options[1];
        const ZXConfig& conf = run.conf();
        EXPECT_EQ(conf.machine, c.machine);
        EXPECT_EQ(conf.ms, c.ms);
        EXPECT_EQ(conf.scale, c.scale);
        EXPECT_EQ(conf.issue, c.issue);
        EXPECT_EQ(conf.if1, c.if1);
        EXPECT_EQ(conf.mf128, c.mf128);
    }
}

// Positions and sizes that no screen could show, and frame lengths the
// loop cannot run, would stop every start: they are brought into bounds
// with a warning, from the command line and from the settings file alike.
TEST(ZXConfig, PositionsSizesAndFrameLengthsAreKeptInBounds) {
    const std::string hint = "Type: qelo -help to see a list of options.\n";
    // Positions and sizes are clamped coordinate by coordinate: -5,300 becomes 0,300 and keeps its
    // good half. A bad cycle count is not clamped to the nearest bound but goes back to 0. The
    // last row sits exactly on several limits, such as 2496 cycles, 1000 ms and a position of
    // -16384,16384, and must pass without a message.
    struct Case {
        Args options;
        std::string messages;
        SettingsPoint location, kbdLocation, kbdSize;
        int ms, cycles;
    } cases[] = {
        {{"--kbdSize", "100000,100000", "--kbdShown"},
         "qelo: warning: keyboard window size 100000,100000 out of range (0 to 4096), using "
         "4096,4096\n",
         {100, 100},
         {300, 300},
         {4096, 4096},
         20,
         0},
        {{"--kbdSize", "-5,300"},
         "qelo: warning: keyboard window size -5,300 out of range (0 to 4096), using 0,300\n",
         {100, 100},
         {300, 300},
         {0, 300},
         20,
         0},
        {{"--location", "1e38,1e38"},
         "qelo: warning: window position 1e+38,1e+38 out of range (-16384 to 16384), using "
         "16384,16384\n",
         {16384, 16384},
         {300, 300},
         {0, 0},
         20,
         0},
        {{"--kbdLocation", "-20000,5"},
         "qelo: warning: keyboard window position -20000,5 out of range (-16384 to 16384), using "
         "-16384,5\n",
         {100, 100},
         {-16384, 5},
         {0, 0},
         20,
         0},
        {{"--cycles", "311"},
         "qelo: warning: 311 T-states per frame out of range (2496 to 6988800), setting to "
         "the model's own\n",
         {100, 100},
         {300, 300},
         {0, 0},
         20,
         0},
        {{"--cycles", "2147483647"},
         "qelo: warning: 2147483647 T-states per frame out of range (2496 to 6988800), setting "
         "to the model's own\n",
         {100, 100},
         {300, 300},
         {0, 0},
         20,
         0},
        {{"--cycles", "2496", "--ms", "1000", "--location", "-16384,16384", "--kbdSize", "4096,0"},
         "",
         {-16384, 16384},
         {300, 300},
         {4096, 0},
         1000,
         2496},
    };
    for (const Case& c : cases) {
        // Each row runs twice with the same expected text, which pins that both sources go through
        // the same checks and wording.
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(c.options[0] + " " + c.options[1] + (fromFile ? " (file)" : ""));
            ConfigRun run;
            Args args{"qelo"};
            if (fromFile) {
                std::string text;
                for (size_t i = 0; i < c.options.size(); i++) {
                    // Turns the options into settings lines: the leading "--" is dropped and a
                    // value is joined on with "=". The first row becomes "kbdSize=100000,100000"
                    // and "kbdShown" on lines of their own.
                    text += c.options[i].substr(2);
                    // An entry that does not begin with "--" is the value of the option before it.
                    // A negative value such as "-5,300" has a single dash and so still counts as a
                    // value. Taking it advances i, so the loop does not treat it as an option of
                    // its own.
                    if (i + 1 < c.options.size() && c.options[i + 1].rfind("--", 0) != 0)
                        text += "=" + c.options[++i];
                    text += "\n";
                }
                // The file has to exist before Make, which reads it; args then holds nothing but
                // the program name.
                run.WriteUserFile(text);
            } else {
                args.insert(args.end(), c.options.begin(), c.options.end());
            }
            // The hint is expected only after a warning; the row within bounds must print nothing
            // at all.
            EXPECT_EQ(run.Make(args), c.messages + (c.messages.empty() ? "" : hint));
            const ZXConfig& conf = run.conf();
            EXPECT_EQ(conf.location, c.location);
            EXPECT_EQ(conf.kbdLocation, c.kbdLocation);
            EXPECT_EQ(conf.kbdSize, c.kbdSize);
            EXPECT_EQ(conf.ms, c.ms);
            EXPECT_EQ(conf.cycles, c.cycles);
        }
    }
}

// Text that is no number is treated differently from a number out of range: it is ignored without
// a warning and the setting keeps its value. So 99999999999 is silent, while 2147483647, which
// still fits an int, draws a range warning in the tests above.
TEST(ZXConfig, ValidValuesAndUnreadableNumbersAreSilent) {
    struct Case {
        Args options;
        int scale, machine;
    } cases[] = {
        {{"--scale", "x"}, 2, 48},
        {{"--scale", "3", "--machine", "128"}, 3, 128},
        {{"--scale", "2", "--scale", "x"}, 2, 48}, // the unreadable one keeps the value
        {{"--machine", "99999999999"}, 2, 48},     // does not fit an int
    };
    for (const Case& c : cases) {
        ConfigRun run;
        Args args{"qelo"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(run.Make(args), "") << c.options[1];
        EXPECT_EQ(run.conf().scale, c.scale);
        EXPECT_EQ(run.conf().machine, c.machine);
    }
}

TEST(ZXConfig, OptionsNotAppliedGiveTheHintWithArgumentZero) {
    const std::string hint = "Type: /usr/bin/qelo -help to see a list of options.\n";
    // The field left lists what remains behind argument zero. The value in "--debug 1" is consumed
    // with its option although nothing is applied. After the unknown -D, "dir" belongs to no
    // option and stays as an argument; the same happens to "x" after "--m", which is a prefix of
    // several option names.
    struct Case {
        Args options;
        std::string parserSays; // the C library's own words, before the hint
        Args left;
    } cases[] = {
        {{"--debug", "1"}, "", {}},
        {{"--slowdown=2", "--keyFaster", "a", "--keySlower", "b"}, "", {}},
        {{"-D", "dir"}, "invalid option -- 'D'", {"dir"}},
        {{"--nosuch"}, "unrecognized option '--nosuch'", {}},
        {{"--scale"}, "option '--scale' requires an argument", {}},
        {{"--m", "x"}, "is ambiguous", {"x"}},
    };
    for (const Case& c : cases) {
        ConfigRun run;
        Args args{"/usr/bin/qelo"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string printed = run.Make(args);
        // Guards the subtraction below: with output shorter than the hint the unsigned difference
        // would wrap and substr would throw.
        ASSERT_GE(printed.size(), hint.size()) << c.options[0];
        EXPECT_EQ(printed.substr(printed.size() - hint.size()), hint) << c.options[0];
        // What is left once the hint is cut off the end: nothing, or the parser's message.
        const std::string before = printed.substr(0, printed.size() - hint.size());
        if (c.parserSays.empty())
            EXPECT_EQ(before, "") << c.options[0];
        else
            EXPECT_NE(before.find(c.parserSays), std::string::npos) << before;
        // Argument zero is kept with its full path; the program name is cut down elsewhere.
        Args left{"/usr/bin/qelo"};
        left.insert(left.end(), c.left.begin(), c.left.end());
        EXPECT_EQ(run.Args(), left) << c.options[0];
    }
}

TEST(ZXConfig, NonOptionArgumentsFollowArgumentZero) {
    struct Case {
        Args args;
        Args left;
        const char* libDir;
    } cases[] = {
        {{"qelo", "-L", "/roms", "game.z80"}, {"qelo", "game.z80"}, "/roms"},
        {{"qelo", "game.z80", "-L", "/roms"}, {"qelo", "game.z80"}, "/roms"},
        {{"qelo", "a.sna", "--scale", "2", "b.sna"}, {"qelo", "a.sna", "b.sna"}, ".:./lib"},
        {{"qelo", "--mono", "--", "--scale"}, {"qelo", "--scale"}, ".:./lib"},
        {{"qelo", "--libDir=/roms"}, {"qelo"}, "/roms"},
    };
    for (const Case& c : cases) {
        ConfigRun run;
        // Nothing is printed: left-over arguments are no error and bring no hint.
        EXPECT_EQ(run.Make(c.args), "");
        EXPECT_EQ(run.Args(), c.left) << c.args[1];
        EXPECT_EQ(run.conf().libDir, c.libDir) << c.args[1];
    }
}

TEST(ZXConfig, SetCurrentDirReplacesTheDirectory) {
    ConfigRun run;
    run.Make({"qelo"});
    run.conf().setCurrentDir("/home/user/games");
    EXPECT_EQ(run.conf().CurrentDir(), "/home/user/games");
    // A null pointer leaves the directory as it was; it does not reset it to ".".
    run.conf().setCurrentDir(nullptr);
    EXPECT_EQ(run.conf().CurrentDir(), "/home/user/games");
}

// The file panel (window thread) sets the folder while a SAVE (emulation
// thread) reads it: every read is one whole value (the sanitizer runs check
// that no access races).
TEST(ZXConfig, CurrentDirReadsAWholeValueWhileAnotherThreadSetsIt) {
    ConfigRun run;
    run.Make({"qelo"});
    // The lengths differ widely, so a read that mixed the two writes would match neither string.
    const std::string a = "/a", b = "/a/much/longer/folder/name/than/the/first/one";
    std::thread panel([&] {
        for (int i = 0; i < 2000; i++)
            run.conf().setCurrentDir((i % 2 ? a : b).c_str());
    });
    // Counts the reads that gave neither folder. "." is accepted too, because this loop may run
    // before the other thread's first call.
    int torn = 0;
    for (int i = 0; i < 2000; i++) {
        const std::string dir = run.conf().CurrentDir();
        torn += dir != "." && dir != a && dir != b;
    }
    // The thread is joined before the checks, and no ASSERT stands in between: leaving the test
    // with the thread still joinable would end the process. The last pass has i = 1999, which is
    // odd, so the final value is a.
    panel.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(run.conf().CurrentDir(), a);
}

// The commands switch the sound, the joystick interface, its keys-only mode
// and the model on the emulation thread while the window's menu and keys read
// them: each read is a value that was written (the sanitizer runs check that
// no access races).
TEST(ZXConfig, MenuSettingsReadWholeValuesWhileTheCommandsChangeThem) {
    ConfigRun run;
    run.Make({"qelo"});
    ZXConfig& c = run.conf();
    std::thread commands([&] {
        for (int i = 0; i < 2000; i++) {
            // Reading and then writing back is two steps, which works here because this thread is
            // the sole writer.
            c.sound = !c.sound;
            c.joyKeysOnly = !c.joyKeysOnly;
            c.joyInterface = i % kJoyInterfaceCount;
            c.machine = i % 2 ? 128 : 3;
        }
    });
    int wrong = 0, on = 0;
    for (int i = 0; i < 2000; i++) {
        // Both values are copied once, so the comparisons below judge a single read. Reading the
        // members again in each comparison could see two different values.
        const int type = c.joyInterface, model = c.machine;
        wrong += type < 0 || type >= kJoyInterfaceCount;
        // 48 is the default and can still be read before the first write; the writer itself stores
        // 128 and 3.
        wrong += model != 48 && model != 128 && model != 3;
        // Adds at most 2 per pass, hence the bound of 4000 after 2000 passes.
        on += c.sound + c.joyKeysOnly; // any value is one that was written
    }
    commands.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(on, 4000);
    // The last pass of the writer, i = 1999, is odd and leaves 128; the same index gives the
    // expected interface below.
    EXPECT_EQ(c.machine, 128);
    EXPECT_EQ(c.joyInterface, 1999 % kJoyInterfaceCount);
}
