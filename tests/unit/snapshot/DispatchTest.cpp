// Which format a name selects, for loading and for saving, and the name the
// level files are found under.
#include "tests/unit/snapshot/SnapshotFixture.h"

#include <filesystem>

namespace qelo::test {
namespace {

using Dispatch = SnapshotTest;

// A 48K SNA is a 27-byte header and 49152 bytes of RAM, 49179 together.
constexpr size_t kSnaSize = 49179;

enum class Format { Sna, Z80, Sna128, Z80v3, Szx };

// Each file is written in the format its case expects, then asked for by name, and the first
// message of the load tells which reader ran. After an equals sign the first letter decides in
// either case, so game=Zip opens the file game as Z80. An x there is no format letter, so game=x
// stays whole as the file name.
TEST_F(Dispatch, LoadingChoosesTheReaderByName) {
    struct Case {
        std::string name;  // asked for, after the scratch folder
        std::string file;  // the file that is read
        Format format;     // as which format
        std::string last;  // LastSnapshotName, after the scratch folder
        bool lastInFolder; // whether LastSnapshotName starts with the folder
    } cases[] = {
        {"game=s", "game", Format::Sna, "game=s", true},
        {"game=S", "game", Format::Sna, "game=S", true},
        {"game=z", "game", Format::Z80, "game=z", true},
        {"game=Zip", "game", Format::Z80, "game=Zip", true},
        {"game=x", "game=x", Format::Sna, "game=x", true},
        {"Game.Z80", "Game.Z80", Format::Z80, "Game.Z80", true},
        {"game.z80x", "game.z80x", Format::Sna, "game.z80x", true},
        {"game.sna", "game.sna", Format::Sna, "game.sna", true},
        {"game", "game", Format::Sna, "game", true},
        {"a.z80.sna", "a.z80.sna", Format::Sna, "a.z80.sna", true},
        {"b.sna.z80", "b.sna.z80", Format::Z80, "b.sna.z80", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot(48);
        FillState(3);
        const std::string file = File(c.file);
        if (c.format == Format::Sna)
            ASSERT_EQ(WriteSnaFile(file.c_str()), 0);
        else
            ASSERT_EQ(WriteZ80File(file.c_str()), 0);
        // Drops what the save reported, so that message 0 below belongs to the load.
        spy::Clear();
        const std::string name = File(c.name);
        EXPECT_EQ(ReadSnapshot(name.c_str()), 0);
        EXPECT_EQ(name, File(c.name)) << "the name is left as given";
        ASSERT_FALSE(spy::Messages().empty());
        EXPECT_EQ(spy::Messages()[0], c.format == Format::Sna
                                          ? "OrvMesg(0): snapshot format is SNA"
                                          : "OrvMesg(0): snapshot format is Z80 v2.0");
        EXPECT_EQ(std::string(LastSnapshotName), File(c.last));
        // Several cases share the file game; without the removal a case could read what an earlier
        // one left.
        std::filesystem::remove(file);
    }
}

// The contents outweigh the name: a file saved as a.szx and renamed to a.sna still loads as SZX.
TEST_F(Dispatch, LoadingKnowsTheFormatByTheContents) {
    struct Case {
        int model;
        std::string saved, loaded; // written under one name, renamed to the other
        std::string format;        // the first message of the load
    } cases[] = {
        {48, "a.szx", "a.sna", "OrvMesg(0): snapshot format is SZX 1.5"},
        {128, "b.szx", "b.z80", "OrvMesg(0): snapshot format is SZX 1.5"},
        {128, "c.sna", "c.snap", "OrvMesg(0): snapshot format is SNA"},
        {48, "d.sna", "d", "OrvMesg(0): snapshot format is SNA"},
        {3, "e.z80", "e.szx-not", "OrvMesg(0): snapshot format is Z80 v3.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        Boot(c.model);
        FillState(9);
        std::string saved = File(c.saved);
        ASSERT_EQ(WriteSnapshot(saved.data()), 0);
        const MachineState state = Capture(c.model == 48);
        std::filesystem::rename(File(c.saved), File(c.loaded));
        // Starting from a scrambled 48K machine, the model, RAM and PC checked below can only come
        // from the file; the 128K and +3 cases must also switch the model.
        Boot(48);
        Scramble();
        spy::Clear();
        std::string loaded = File(c.loaded);
        ASSERT_EQ(ReadSnapshot(loaded.data()), 0);
        EXPECT_EQ(spy::Messages().at(0), c.format);
        EXPECT_EQ(conf().machine, c.model);
        // A 48K SNA keeps PC on the stack, in RAM below SP.
        if (c.saved != "d.sna") {
            EXPECT_EQ(Capture(c.model == 48).ram, state.ram);
        }
        // This holds for d.sna as well: its load has to take PC back from the stack.
        EXPECT_EQ(Cpu.PC, state.cpu.PC);
        std::filesystem::remove(File(c.loaded));
    }
}

// The text before the last comma, with .sna added, becomes LastSnapshotName, and the text after it
// is the file to load. With a,b before the comma, the split falls after b and gives a,b.sna. The
// added ending is what LevelFileName later replaces, so levels.sna leads to levels1.dat for level
// 1.
TEST_F(Dispatch, CommaNamesTheLevelsApart) {
    struct Case {
        std::string before, after; // around the last comma; after is in the scratch folder
        std::string last;
    } cases[] = {
        {"levels", "game.z80", "levels.sna"},
        {"a,b", "game.z80", "a,b.sna"},
        {"lv", "game.z80=z", "lv.sna"},
        {"", "game.z80", ".sna"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + "," + c.after);
        Boot(48);
        ASSERT_EQ(WriteZ80File(File("game.z80").c_str()), 0);
        spy::Clear();
        std::string name = c.before + "," + File(c.after);
        EXPECT_EQ(ReadSnapshot(name.data()), 0);
        EXPECT_EQ(spy::Messages()[0], "OrvMesg(0): snapshot format is Z80 v2.0");
        EXPECT_EQ(std::string(LastSnapshotName), c.last);
    }
}

// LastSnapshotName is set before the file is opened, and a failed open does not put the former
// name back. The whole message list is compared, so no format may be announced either.
TEST_F(Dispatch, NameIsSetEvenWhenTheLoadFails) {
    Boot(48);
    std::string name = File("missing.sna");
    EXPECT_EQ(ReadSnapshot(name.data()), -1);
    EXPECT_EQ(std::string(LastSnapshotName), name);
    EXPECT_EQ(spy::Messages(), Lines{"OrvMesg(4): couldn't open <" + name + "> for reading"});
}

// The limit is 255 characters and the closing zero, measured on the name to be stored and not on
// the one given: 252 characters before a comma grow to 256 with .sna and are refused, although the
// given name has only 254.
TEST_F(Dispatch, NamesThatDoNotFitAreRefused) {
    struct Case {
        std::string name;
        bool fits;
    } cases[] = {
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {std::string(251, 'a') + ",x", true}, // 251 + ".sna" is 255
        {std::string(252, 'a') + ",x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        Boot(48);
        // Loads of names that fit fail too, for want of such a file, so -1 cannot tell the cases
        // apart. This marker can: it is overwritten only when the name was accepted.
        strcpy(LastSnapshotName, "before");
        std::string name = c.name;
        EXPECT_EQ(ReadSnapshot(name.data()), -1);
        if (c.fits) {
            EXPECT_NE(std::string(LastSnapshotName), "before");
            EXPECT_LT(strlen(LastSnapshotName), 256u);
        } else {
            EXPECT_STREQ(LastSnapshotName, "before");
            EXPECT_EQ(spy::Messages(),
                      Lines{"OrvMesg(3): snapshot name <" + c.name + "> is too long"});
        }
    }
}

// Tells the format from the saved bytes alone, independently of the readers under test. The SNA
// forms are known by their exact size, SZX by its signature, and what remains must be a Z80 file
// of version 2 or 3.
Format FormatOf(const std::string& path) {
    const Bytes f = ReadFile(path);
    if (f.size() == kSnaSize) return Format::Sna;
    // The 128K form adds 4 bytes and the banks not yet written: 49179 + 4 + 5 * 16384 is 131103,
    // and a sixth bank makes 147487.
    if (f.size() == 131103 || f.size() == 147487) return Format::Sna128;
    if (f.size() >= 4 && memcmp(f.data(), "ZXST", 4) == 0) return Format::Szx;
    // The shortest version 2 header is 30 bytes, a 2-byte length and 23 more. EXPECT is used since
    // ASSERT cannot stand in a function that returns a value.
    EXPECT_GE(f.size(), 55u);
    // A zero PC in the first header marks version 2 or later; the length at byte 30 then separates
    // 23 from 55.
    EXPECT_EQ(f[6] | f[7], 0);
    EXPECT_TRUE(f[30] == 23 || f[30] == 55);
    return f[30] == 23 ? Format::Z80 : Format::Z80v3;
}

// Saving follows other rules than loading. An unknown letter, as in game=q, is still cut off the
// file name, and game.z80x counts as Z80 here but not when loading. A name without an ending gives
// SNA on a 48K, Z80 version 2 on a 128K and version 3 on a +3.
TEST_F(Dispatch, SavingChoosesTheWriterByModelAndName) {
    struct Case {
        int model;
        std::string name, file;
        Format format;
    } cases[] = {
        {48, "game=z", "game", Format::Z80},
        {48, "game=Z80", "game", Format::Z80},
        {48, "game=s", "game", Format::Sna},
        {48, "game=q", "game", Format::Sna},
        {48, "game.z80x", "game.z80x", Format::Z80},
        {48, "game.Z80", "game.Z80", Format::Z80},
        {48, "game.z8", "game.z8", Format::Sna},
        {48, "game.sna", "game.sna", Format::Sna},
        {48, "game", "game", Format::Sna},
        {128, "game=s", "game", Format::Sna128},
        {128, "game.sna", "game.sna", Format::Sna128},
        {3, "game=s", "game", Format::Sna128},
        {128, "game", "game", Format::Z80},
        {128, "game=z", "game", Format::Z80},
        {3, "game.z80", "game.z80", Format::Z80v3},
        {3, "game", "game", Format::Z80v3},
        {48, "game.szx", "game.szx", Format::Szx},
        {128, "game.SZX", "game.SZX", Format::Szx},
        {3, "game.szx", "game.szx", Format::Szx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << c.name);
        Boot(c.model);
        FillState(1);
        const std::string name = File(c.name);
        ASSERT_EQ(WriteSnapshot(name.c_str()), 0);
        EXPECT_EQ(name, File(c.name)) << "the name is left as given";
        // Reading under the expected file name also checks that the format suffix was cut off.
        EXPECT_EQ(FormatOf(File(c.file)), c.format);
        std::filesystem::remove(File(c.file));
    }
}

} // namespace
} // namespace qelo::test
