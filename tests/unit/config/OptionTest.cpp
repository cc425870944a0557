// Every argument kind of ProcessOption, the key names, and the usage and
// version texts.
#include "ConfigRun.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Gives points a form that EXPECT_EQ can compare and print. to_string writes six decimals, so
// 120.5 and 80 become "120.500000,80.000000"; expected values must go through this function as
// well.
std::string Point(SettingsPoint p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// The option applied on a fresh record from the command line; the value is
// read back with `field`.
template <typename F> auto Applied(const std::vector<std::string>& options, F field) {
    ConfigRun run;
    // Element 0 is the program's name, as in a real argument vector; the options start behind it.
    std::vector<std::string> args{"qelo"};
    args.insert(args.end(), options.begin(), options.end());
    // Nothing may be printed, so the cases below with unusable values also show that these are
    // passed over silently. options must not be empty, since its first element labels a failure.
    EXPECT_EQ(run.Make(args), "") << options[0];
    // The return type is a plain auto, so the caller gets a copy. That matters because run, and
    // the record in it, are destroyed on return.
    return field(run.conf());
}

} // namespace

TEST(ProcessOption, Booleans) {
    // Only yes, on and true, in upper or lower case, switch an option on. Anything else is false
    // rather than an error: "1", the empty text, and "yess", which shows that the whole word must
    // match.
    struct Case {
        const char* value;
        bool flashing;
    } cases[] = {{"YES", true},  {"yes", true}, {"On", true},     {"TRUE", true}, {"1", false},
                 {"off", false}, {"no", false}, {"false", false}, {"", false},    {"yess", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Applied({"--flashing", c.value}, [](ZXConfig& z) { return z.flashing; }),
                  c.flashing)
            << c.value;
    // The other boolean options get one value each, which ties every name to its own field; the
    // spelling rules are covered by the cases above.
    EXPECT_TRUE(Applied({"--tapFormat", "on"}, [](ZXConfig& z) { return z.tapFormat; }));
    EXPECT_FALSE(Applied({"--joystick", "off"}, [](ZXConfig& z) { return z.joystick; }));
    EXPECT_FALSE(Applied({"--sound", "no"}, [](ZXConfig& z) { return z.sound.load(); }));
    EXPECT_FALSE(Applied({"--if1", "no"}, [](ZXConfig& z) { return z.if1; }));
    EXPECT_TRUE(Applied({"--crlf", "true"}, [](ZXConfig& z) { return z.crlf; }));
    EXPECT_TRUE(Applied({"--strcr", "true"}, [](ZXConfig& z) { return z.strcr; }));
    EXPECT_TRUE(Applied({"--mf128", "true"}, [](ZXConfig& z) { return z.mf128; }));
    EXPECT_FALSE(Applied({"--tapeTraps", "no"}, [](ZXConfig& z) { return z.tapeTraps; }));
    EXPECT_FALSE(Applied({"--tapeAutoStart", "no"}, [](ZXConfig& z) { return z.tapeAutoStart; }));
    EXPECT_FALSE(Applied({"--tapeAutoStop", "no"}, [](ZXConfig& z) { return z.tapeAutoStop; }));
    EXPECT_FALSE(Applied({"--tapeFastLoad", "no"}, [](ZXConfig& z) { return z.tapeFastLoad; }));
}

TEST(ProcessOption, JoyInterfaceTakesItsNames) {
    // The position in the list is the stored number, 0 for none up to 5 for fuller. The mixed
    // spellings show that case does not matter.
    const struct {
        const char* value;
        int type;
    } cases[] = {{"none", 0},      {"kempston", 1}, {"Sinclair1", 2},
                 {"sinclair2", 3}, {"CURSOR", 4},   {"fuller", 5}};
    for (const auto& c : cases)
        EXPECT_EQ(
            Applied({"--joyInterface", c.value}, [](ZXConfig& z) { return int(z.joyInterface); }),
            c.type)
            << c.value;
    EXPECT_TRUE(
        Applied({"--joyKeysOnly", "yes"}, [](ZXConfig& z) { return z.joyKeysOnly.load(); }));
    // A name of no interface is refused; the default (Kempston) stays.
    ConfigRun run;
    run.Make({"qelo"});
    // 184 is the code of --joyInterface in the option table. ProcessOption is called directly
    // because the refusal is in its return value, which Applied does not pass on.
    EXPECT_FALSE(run.conf().ProcessOption(184, "protek"));
    EXPECT_EQ(run.conf().joyInterface, 1);
}

TEST(ProcessOption, StereoTakesItsNames) {
    // The stored numbers are 0 for mono, 1 for ABC and 2 for ACB. "Mono" next to "mono" and "abc"
    // next to "ACB" show that case does not matter.
    struct Case {
        const char* value;
        int stereo;
    } cases[] = {{"mono", 0}, {"abc", 1}, {"ACB", 2}, {"Mono", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Applied({"--stereo", c.value}, [](ZXConfig& z) { return int(z.stereo); }),
                  c.stereo)
            << c.value;
}

TEST(ProcessOption, FlagsIgnoreAnyArgument) {
    EXPECT_TRUE(Applied({"--mono"}, [](ZXConfig& z) { return z.mono; }));
    EXPECT_TRUE(Applied({"--kbdShown"}, [](ZXConfig& z) { return z.kbdShown; }));
    ConfigRun run;
    run.Make({"qelo"});
    // 129 is the code of --mono. The option takes no argument, so a "false" handed to it is
    // ignored and the flag is still set.
    EXPECT_TRUE(run.conf().ProcessOption(129, "false"));
    EXPECT_TRUE(run.conf().mono);
}

TEST(ProcessOption, Points) {
    // A value needs two finite numbers with a comma between them; "120", "x,3" and "inf,3" all
    // leave 100,100. A minus sign and an exponent are accepted. "1e2,3" has the same x as that
    // fallback, so it is the 3 that shows the text was really read.
    struct Case {
        const char* value;
        std::string location;
    } cases[] = {
        {"120.5,80", Point({120.5f, 80})}, {"120", Point({100, 100})}, {"-5,7", Point({-5, 7})},
        {"1e2,3", Point({100, 3})},        {"x,3", Point({100, 100})}, {"inf,3", Point({100, 100})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Applied({"--location", c.value}, [](ZXConfig& z) { return Point(z.location); }),
                  c.location)
            << c.value;
    // The keyboard window's two points use the same notation, so one value each is enough to tie
    // the names to their fields.
    EXPECT_EQ(Applied({"--kbdLocation", "1,2"}, [](ZXConfig& z) { return Point(z.kbdLocation); }),
              Point({1, 2}));
    EXPECT_EQ(Applied({"--kbdSize", "640,200"}, [](ZXConfig& z) { return Point(z.kbdSize); }),
              Point({640, 200}));
}

TEST(ProcessOption, Integers) {
    // The member pointer lets one table serve several fields of the same type. Leading blanks are
    // skipped and trailing text is dropped, so " 7000abc" gives 7000. A text without any number
    // changes nothing: "abc" leaves the tolerance at 20 instead of setting it to 0.
    struct Case {
        const char* option;
        const char* value;
        int expected;
        int32_t ZXConfig::*field;
    } cases[] = {
        {"--refresh", "5", 5, &ZXConfig::refresh},
        {"--refresh", "0", 0, &ZXConfig::refresh}, // stored unchecked
        {"--cycles", "70908", 70908, &ZXConfig::cycles},
        {"--cycles", " 7000abc", 7000, &ZXConfig::cycles},
        {"--tolerance", "-4", -4, &ZXConfig::tolerance},
        {"--tolerance", "abc", 20, &ZXConfig::tolerance},
        {"--ms", "40", 40, &ZXConfig::ms},
        {"--issue", "2", 2, &ZXConfig::issue},
    };
    // The option is printed along with the value because some options occur in several cases.
    for (const Case& c : cases)
        EXPECT_EQ(Applied({c.option, c.value}, [&](ZXConfig& z) { return z.*c.field; }), c.expected)
            << c.option << " " << c.value;
}

TEST(ProcessOption, KeyNames) {
    // Names are found whatever their case, as "ControlLeft" and "SPACE" show. 94 is 0x5e, the code
    // of space, which is also the default for fire; "ctrl" and the empty text name no key and
    // leave it in place.
    struct Case {
        const char* value;
        int fire;
    } cases[] = {{"ControlLeft", 0x5c}, {"ctrl", 94},    {"SPACE", 94},
                 {"f12", 0x0d},         {"break", 0x7d}, {"", 94}};
    for (const Case& c : cases)
        EXPECT_EQ(Applied({"--joyFire", c.value}, [](ZXConfig& z) { return int(z.joyFire); }),
                  c.fire)
            << c.value;
    // All four directions go into one command line and have four different codes, so two options
    // that were mixed up would show in the result.
    EXPECT_EQ(
        Applied({"--joyUp", "up", "--joyDown", "down", "--joyLeft", "left", "--joyRight", "right"},
                [](ZXConfig& z) {
                    return std::vector<int>{z.joyUp, z.joyDown, z.joyLeft, z.joyRight};
                }),
        (std::vector<int>{0x57, 0x62, 0x61, 0x63}));
}

TEST(ProcessOption, StringsAreOwnedCopies) {
    // The value contains a blank and a slash to show that it is stored whole. The lambda copies
    // the field out before Applied destroys the record and its argument strings.
    struct Case {
        const char* option;
        std::string ZXConfig::*field;
    } cases[] = {
        {"--libDir", &ZXConfig::libDir},   {"--kbdImage", &ZXConfig::kbdImage},
        {"--joyDev", &ZXConfig::joyDev},   {"--rom48", &ZXConfig::rom48},
        {"--rom1280", &ZXConfig::rom1280}, {"--rom1281", &ZXConfig::rom1281},
        {"--rompl30", &ZXConfig::rompl30}, {"--rompl31", &ZXConfig::rompl31},
        {"--rompl32", &ZXConfig::rompl32}, {"--rompl33", &ZXConfig::rompl33},
        {"--fda", &ZXConfig::fda},         {"--fdb", &ZXConfig::fdb},
        {"--if1Rom", &ZXConfig::if1Rom},   {"--mf128Rom", &ZXConfig::mf128Rom},
        {"--tape", &ZXConfig::tape},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Applied({c.option, "some/file name"}, [&](ZXConfig& z) { return z.*c.field; }),
                  "some/file name")
            << c.option;
    // The current directory is read through CurrentDir(), so it cannot be a row of the table
    // above.
    EXPECT_EQ(
        Applied({"--currentDir", "some/file name"}, [](ZXConfig& z) { return z.CurrentDir(); }),
        "some/file name");
    // The short form must reach the same field as --libDir.
    EXPECT_EQ(Applied({"-L", "/roms"}, [](ZXConfig& z) { return z.libDir; }), "/roms");
}

TEST(ProcessOption, CartridgeOptionsReplaceOnlyTheirDrive) {
    // Collects all the drives, not just the one that was set: drive 3 is element 2, and the others
    // must keep their default names MDR1 to MDR8.
    auto drives = Applied({"--m3", "games.mdr"}, [](ZXConfig& z) {
        std::vector<std::string> names;
        for (const std::string& name : z.m)
            names.push_back(name);
        return names;
    });
    EXPECT_EQ(drives, (std::vector<std::string>{"MDR1", "MDR2", "games.mdr", "MDR4", "MDR5", "MDR6",
                                                "MDR7", "MDR8"}));
    // The last drive is element 7, the upper end of the range of codes.
    EXPECT_EQ(Applied({"--m8", "last"}, [](ZXConfig& z) { return z.m[7]; }), "last");
}

TEST(ProcessOption, CodesThatAreNotApplied) {
    ConfigRun run;
    run.Make({"qelo"});
    // 137, 141, 142 and 143 are debug, slowdown, keyFaster and keySlower: they stand in the option
    // table, yet ProcessOption reports them as not applied. getopt_long returns '?' for an option
    // it does not know and -1 at the end of the options. 184 is a valid code, but "1" names no
    // joystick interface.
    for (int code : {137, 141, 142, 143, int('?'), 0, 184, -1})
        EXPECT_FALSE(run.conf().ProcessOption(code, "1")) << code;
    // 134 is --scale, which requires a value; a null one must be refused, not read.
    EXPECT_FALSE(run.conf().ProcessOption(134, nullptr)) << "an argument is needed";
}

TEST(KeyNames, TableAndDefaults) {
    // A few fixed points of the table. The empty name at 0 marks a code without a key, and the
    // entries up to 0x7d would reveal a row that was lost or added in between.
    EXPECT_STREQ(kpKeyNames[0x00], "");
    EXPECT_STREQ(kpKeyNames[0x01], "escape");
    EXPECT_STREQ(kpKeyNames[0x27], "q");
    EXPECT_STREQ(kpKeyNames[0x5e], "space");
    EXPECT_STREQ(kpKeyNames[0x6b], "power");
    EXPECT_STREQ(kpKeyNames[0x7c], "sysrq");
    EXPECT_STREQ(kpKeyNames[0x7d], "break");
    int named = 0;
    for (int code = 0; code < 128; code++) {
        // The comparison adds 1 for each code that has a name.
        named += kpKeyNames[code][0] != '\0';
        if (kpKeyNames[code][0]) {
            // The way back from name to code. If two codes shared a name, the search could return
            // just one of them, and the other would fail here.
            EXPECT_EQ(KeyCodeForName(kpKeyNames[code]), code) << "names are unique";
        }
    }
    // Of the 128 codes 109 are named, so 19 are empty. The next loop checks some of those,
    // including both ends of the table.
    EXPECT_EQ(named, 109);
    for (int code : {0x00, 0x6c, 0x70, 0x7b, 0x7e, 0x7f})
        EXPECT_STREQ(kpKeyNames[code], "") << code;
    const char* const defaults[] = {"q", "a", "o", "p", "space"};
    // The fifth default, space, is the same key that KeyNames expects when fire gets an unknown
    // name.
    for (int i = 0; i < 5; i++)
        EXPECT_STREQ(kpDefaultActions[i], defaults[i]);
    // -1 cannot be mistaken for a key, because codes start at 0. A null name is allowed and gives
    // the same answer.
    EXPECT_EQ(KeyCodeForName("nosuch"), -1);
    EXPECT_EQ(KeyCodeForName(nullptr), -1);
}

TEST(KOptions, NamesCodesAndArguments) {
    // Holds the fields of getopt_long's struct option that differ from row to row; flag is
    // compared separately.
    struct Row {
        const char* name;
        int hasArg;
        int code;
    };
    // Rows are compared by position, so a new option must be entered at the same place here as in
    // kOptions. Options with a short form use its letter as their code. The others count up from
    // 128, beyond the ASCII letters, so the two kinds cannot collide.
    std::vector<Row> expected = {
        {"help", no_argument, 'h'},
        {"version", no_argument, 'v'},
        {"libDir", required_argument, 'L'},
        {"currentDir", required_argument, 'D'},
        {"location", required_argument, 128},
        {"mono", no_argument, 129},
        {"kbdImage", required_argument, 130},
        {"kbdLocation", required_argument, 131},
        {"kbdSize", required_argument, 132},
        {"kbdShown", no_argument, 133},
        {"scale", required_argument, 134},
        {"flashing", required_argument, 135},
        {"refresh", required_argument, 136},
        {"debug", required_argument, 137},
        {"machine", required_argument, 138},
        {"cycles", required_argument, 139},
        {"ms", required_argument, 140},
        {"slowdown", required_argument, 141},
        {"keyFaster", required_argument, 142},
        {"keySlower", required_argument, 143},
        {"tapFormat", required_argument, 144},
        {"joyUp", required_argument, 145},
        {"joyDown", required_argument, 146},
        {"joyLeft", required_argument, 147},
        {"joyRight", required_argument, 148},
        {"joyFire", required_argument, 149},
        {"joystick", required_argument, 150},
        {"joyDev", required_argument, 151},
        {"tolerance", required_argument, 152},
        {"sound", required_argument, 153},
        {"rom48", required_argument, 154},
        {"issue", required_argument, 155},
        {"rom1280", required_argument, 156},
        {"rom1281", required_argument, 157},
        {"rompl30", required_argument, 158},
        {"rompl31", required_argument, 159},
        {"rompl32", required_argument, 160},
        {"rompl33", required_argument, 161},
        {"fda", required_argument, 162},
        {"fdb", required_argument, 163},
        {"if1", required_argument, 164},
        {"if1Rom", required_argument, 165},
        {"crlf", required_argument, 166},
        {"strcr", required_argument, 167},
    };
    // A row keeps just the pointer to its name. These literals live as long as the program, while
    // a string put together inside the loop would be gone by the time of the comparison.
    static const char* const kDrives[] = {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"};
    // Drive 1 gets 167 + 1 = 168 and drive 8 gets 175, which is why mf128 continues at 176.
    for (int drive = 1; drive <= 8; drive++)
        expected.push_back({kDrives[drive - 1], required_argument, 167 + drive});
    expected.push_back({"mf128", required_argument, 176});
    expected.push_back({"mf128Rom", required_argument, 177});
    expected.push_back({"stereo", required_argument, 178});
    expected.push_back({"tape", required_argument, 179});
    expected.push_back({"tapeTraps", required_argument, 180});
    expected.push_back({"tapeAutoStart", required_argument, 181});
    expected.push_back({"tapeAutoStop", required_argument, 182});
    expected.push_back({"tapeFastLoad", required_argument, 183});
    expected.push_back({"joyInterface", required_argument, 184});
    expected.push_back({"joyKeysOnly", required_argument, 185});
    // Declared outside the loop, since the checks after it need the number of entries found.
    size_t i = 0;
    for (; kOptions[i].name; i++) {
        // ASSERT, not EXPECT: the test has to stop before expected[i] is read past its end.
        ASSERT_LT(i, expected.size());
        EXPECT_STREQ(kOptions[i].name, expected[i].name);
        EXPECT_EQ(kOptions[i].has_arg, expected[i].hasArg) << expected[i].name;
        // With a null flag getopt_long returns val, the code that ProcessOption expects.
        EXPECT_EQ(kOptions[i].flag, nullptr);
        EXPECT_EQ(kOptions[i].val, expected[i].code) << expected[i].name;
    }
    // Catches a kOptions that ends early; the loop by itself would accept a shorter table. The
    // expected list has 62 rows.
    EXPECT_EQ(i, expected.size());
    // getopt_long finds the end of the table by an entry of zeros, so the one behind the last name
    // must be cleared as well.
    EXPECT_EQ(kOptions[i].has_arg, 0);
    EXPECT_EQ(kOptions[i].val, 0);
}

namespace {

// Compared byte for byte with what is printed, including the column of the descriptions and the
// final newline. The usage line is not part of it because it depends on the program's name. The
// options debug, slowdown, keyFaster and keySlower, which ProcessOption does not apply, are not
// listed.
const char kOptionsText[] = R"(Available options:
  -h, --help                    display this message
  -v, --version                 display version number and options
  -L <path>, --libDir <path>    specify library search path
  -D <dir>,  --currentDir <dir> specify current (file panel) directory
  --location <X,Y>              specify window position
  --mono                        use only black and white
  --kbdImage <name>             image file for keyboard window
  --kbdLocation <X,Y>           specify keyboard window position
  --kbdSize <X,Y>               specify keyboard window size
  --kbdShown                    show keyboard window
  --scale <n>                   Spectrum to host screen scaling factor
  --flashing <bool>             enable flashing attributes
  --refresh <n>                 refresh screen every <n> frames
  --machine [48|128|3]          emulate the specified Spectrum type
  --cycles <n>                  specify number of T-states per frame
  --ms <n>                      specify number of milliseconds per frame
  --tapFormat <bool>            SAVE to one .TAP file (else single-block files)
  --joyUp <key>                 define key for joystick up
  --joyDown <key>               define key for joystick down
  --joyLeft <key>               define key for joystick left
  --joyRight <key>              define key for joystick right
  --joyFire <key>               define key for joystick fire
  --joystick <bool>             enable/disable the host joystick
  --joyDev <name>               specify joystick device
  --joyInterface <name>         joystick interface: kempston, sinclair1, sinclair2,
                                cursor, fuller or none
  --joyKeysOnly <bool>          joystick keys type nothing else while a joystick is on
  --tolerance <int>             specify joystick displacement tolerance
  --sound <bool>                enable/disable sound
  --stereo [mono|abc|acb]       sound-chip channels: mono, or stereo in ABC or ACB order
  --rom48 <fname>               specify the file to use as 48K ROM image
  --issue [2|3]                 emulate specified issue on 48K Spectrums
  --rom128{0,1} <fname>         use the specified file as 128K ROM image
  --rompl3{0-3} <fname>         specify the file to use as +3 ROM image
  --fd[ab] <fname>              specify file to use as virtual disk drive
  --if1 <bool>                  enable Interface 1
  --if1Rom <fname>              specify the file to use as IF1 ROM image
  --crlf <bool>                 enable CR/LF translation on RS232 input
  --strcr <bool>                strip CR on RS232 output
  --m<n> <fname>                put Microdrive cartridge file in drive <n>
  --mf128 <bool>                enable Multiface 128
  --mf128Rom <fname>            specify the file to use as MF128 ROM image
  --tape <fname>                put a tape file (TZX, TAP, PZX, CSW) in the deck
  --tapeTraps <bool>            LOAD takes the deck's standard blocks at once
  --tapeAutoStart <bool>        start the deck when a program listens to it
  --tapeAutoStop <bool>         stop the deck when no program listens any more
  --tapeFastLoad <bool>         run at full speed while the deck plays to a loader

Microdrive emulation reads and writes .MDR files.
Qelo reads and writes .SNA & .Z80 format snapshots.
)";

// The adjacent literals form a single text. It starts with an empty line and, unlike the help,
// does not contain the program's name.
const char kVersionText[] = "\nThis is Qelo, based on Orv 2.0.4 with the following compile time "
                            "options:\n *  Qelo is built for a little-endian architecture.\n";

} // namespace

TEST(ProcessOption, HelpAndVersionPrintTheirTextsAndTheProgramGoesOn) {
    // The directory is cut from argument 0, so "./qelo-run" appears as "qelo-run". getopt_long
    // accepts a shortened long option if it is unambiguous, hence "--vers". That case also shows
    // that one information option does not stop the next: both texts are printed, in the order of
    // the arguments.
    struct Case {
        std::vector<std::string> args;
        std::string printed;
    } cases[] = {
        {{"/usr/bin/qelo", "--help"},
         std::string("Usage: qelo [options] [snapshot file]\n") + kOptionsText},
        {{"./qelo-run", "-h", "game.sna"},
         std::string("Usage: qelo-run [options] [snapshot file]\n") + kOptionsText},
        {{"qelo", "--version"}, kVersionText},
        {{"qelo", "-v"}, kVersionText},
        {{"qelo", "--vers", "--help"},
         kVersionText + std::string("Usage: qelo [options] [snapshot file]\n") + kOptionsText},
    };
    for (const Case& c : cases) {
        ConfigRun run;
        // That Make returns at all is part of the test: printing a text must not end the process.
        // Each case has at least two arguments, so args[1] exists as a label.
        EXPECT_EQ(run.Make(c.args), c.printed) << c.args[1];
        // Options are taken out of the vector and the rest stays: the program and game.sna leave 2
        // elements, the other cases just the program. The size is tested first because args[2]
        // does not exist in the shorter cases.
        EXPECT_EQ(run.Args().size(), c.args.size() == 3 && c.args[2] == "game.sna" ? 2u : 1u);
    }
}

// The program's start asks for the usage text before any record exists: the
// text names the program by its argument 0, and the message prefix stays
// the record's own (never a pointer into the argument vector).
TEST(PrintInformationOptions, NamesTheProgramWithoutTakingItsArgumentAsPrefix) {
    // argv needs writable characters, which string literals are not, so the arguments live in
    // strings that outlast both calls.
    std::string name = "/opt/games/qelo-copy", help = "--help", other = "--scale";
    char* argv[] = {name.data(), help.data(), other.data(), nullptr};
    // Here the text goes to standard output, whereas the record's own help is captured from
    // standard error in Make.
    testing::internal::CaptureStdout();
    // The count leaves out the closing null. --scale comes without its value, and the answer is
    // still true because of --help.
    EXPECT_TRUE(PrintInformationOptions(3, argv));
    const std::string printed = testing::internal::GetCapturedStdout();
    // Finding the line at position 0 means that nothing was printed before it. The text after it
    // is not compared here.
    EXPECT_EQ(printed.rfind("Usage: qelo-copy [options] [snapshot file]\n", 0), 0u) << printed;
    // The program was called qelo-copy, so a prefix taken from argument 0 would differ.
    EXPECT_STREQ(ZXConfig::smpProgName, "qelo");
    char* plain[] = {name.data(), other.data(), nullptr};
    // The same call without --help reports false.
    EXPECT_FALSE(PrintInformationOptions(2, plain));
}
