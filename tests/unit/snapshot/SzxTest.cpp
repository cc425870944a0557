// SZX snapshots: round trips of every model, compressed and not, the blocks
// as other programs read them, and every way a file is refused whole.
#include "media/snapshot_image.h"
#include "tests/unit/snapshot/SnapshotFixture.h"

#include <zlib.h>

namespace qelo::test {
namespace {

using Szx = SnapshotTest;

// The blocks of an SZX file by id, in order.
struct Block {
    // Four raw bytes, a closing NUL included where the id has three letters. Such ids must be
    // compared with std::string("IF1\0", 4), because a plain literal would end at the NUL and not
    // match.
    std::string id;
    // The contents alone, without the 8 bytes of id and length before them.
    Bytes data;
};
std::vector<Block> Blocks(const Bytes& f) {
    std::vector<Block> blocks;
    // The walk starts behind the 8-byte file header and stops when no whole block header is left.
    // It takes lengths as they stand, so it is for well-formed files.
    for (size_t at = 8; at + 8 <= f.size();) {
        // The length is little-endian and does not count the block's own header. The Z80R block at
        // offset 8 has 37 bytes, so the next block begins at 8 + 8 + 37 = 53.
        const size_t size = f[at + 4] | f[at + 5] << 8 | f[at + 6] << 16 | f[at + 7] << 24;
        blocks.push_back(
            {std::string(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + 4)),
             Bytes(f.begin() + static_cast<long>(at + 8),
                   f.begin() + static_cast<long>(at + 8 + size))});
        at += 8 + size;
    }
    return blocks;
}

// Gives the file as Bytes, the type that Blocks and WriteFile work on. ParseSzx wants
// SnapshotBytes, so tests convert back before calling it.
Bytes Build(const SnapshotImage& image, bool compress) {
    SnapshotBytes bytes;
    BuildSzx(image, bytes, compress);
    return Bytes(bytes.begin(), bytes.end());
}

TEST_F(Szx, RoundTripOfEveryModelCompressedAndNot) {
    for (int model : {48, 128, 3}) {
        for (bool compress : {true, false}) {
            SCOPED_TRACE(testing::Message() << model << (compress ? " compressed" : " stored"));
            Boot(model);
            // Adding compress gives the two files of a model different contents, so the second
            // pass can't succeed on what the first left behind.
            FillState(static_cast<unsigned>(model) + compress);
            // Bank 3 at 0xC000 and the other ROM, so that the paging latch has something to
            // restore beyond its power-on value.
            if (model != 48) OutByte(0x7FFD, 0x13);
            if (model == 3) OutBank678(0x05); // all RAM, banks 4 5 6 7
            conf().issue = 2;
            const MachineState before = Capture(model == 48);
            const std::string path = File("round.szx");
            WriteFile(path, Build(CaptureSnapshot(), compress));
            // Capturing and building a snapshot must leave the running machine as it was.
            EXPECT_EQ(Capture(model == 48), before);
            // The file is loaded into a different model, with other contents and another issue
            // number, so model, map, registers and issue must all come from the file.
            Boot(model == 48 ? 128 : 48);
            Scramble();
            conf().issue = 3;
            ASSERT_EQ(ReadSzxFile(path.c_str()), 0);
            MachineState after = Capture(model == 48);
            if (model == 48) { // a 48K snapshot has no sound chip
                memcpy(after.psg, before.psg, sizeof after.psg);
                after.lastfffd = before.lastfffd;
            }
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(Szx, WriterChoosesByNameAndCompresses) {
    Boot(128);
    FillState(3);
    const std::string path = File("game.szx");
    std::string name = path;
    // WriteSnapshot takes a mutable char pointer, hence the copy in name. The extension in it
    // selects the SZX format.
    ASSERT_EQ(WriteSnapshot(name.data()), 0);
    const Bytes f = ReadFile(path);
    ASSERT_GE(f.size(), 8u);
    // The ZXST signature, version 1.5, machine 2 for the 128K, and a zero flags byte.
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), (Bytes{'Z', 'X', 'S', 'T', 1, 5, 2, 0}));
    int pages = 0;
    for (const Block& b : Blocks(f)) {
        // A RAMP block is a two-byte flags word, the bank number, and the page from offset 3 on.
        if (b.id != "RAMP") continue;
        ++pages;
        EXPECT_EQ(b.data[0] | b.data[1] << 8, 1); // compressed
        Bytes page(kPageSize);
        // uncompress reads this as the room in the buffer and writes back the bytes produced, so
        // it must be set anew for each page.
        uLongf size = kPageSize;
        ASSERT_EQ(uncompress(page.data(), &size, b.data.data() + 3, b.data.size() - 3), Z_OK);
        EXPECT_EQ(size, static_cast<uLongf>(kPageSize));
        EXPECT_EQ(0, memcmp(page.data(), RealMemory[4 + b.data[2]], kPageSize)) << int(b.data[2]);
    }
    EXPECT_EQ(pages, 8);
}

TEST_F(Szx, RegistersBlockHoldsTheInterruptStateAndMemptr) {
    Boot(48);
    FillState(5);
    // The flag byte is a sum of bits: 1 for an EI just executed, 2 for halted, 4 for flags set by
    // the last instruction. All three together give 7.
    struct Case {
        bool eiLast, halted, flagsSet;
        uint8_t flagByte;
    } cases[] = {
        {true, false, false, 1}, {false, true, false, 2},  {false, false, true, 4},
        {true, true, true, 7},   {false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flagByte));
        SnapshotImage image = CaptureSnapshot();
        image.cpu.WZ = 0x1234;
        // The file keeps one bit for Q, set when Q equals F. The complement of F is certain to
        // differ from F, so the bit must then be clear.
        image.cpu.Q = c.flagsSet ? image.cpu.F : static_cast<uint8_t>(~image.cpu.F);
        image.eiLast = c.eiLast;
        image.halted = c.halted;
        const Bytes f = Build(image, true);
        const std::vector<Block> blocks = Blocks(f);
        ASSERT_FALSE(blocks.empty());
        // The registers come first. The damaged files in BadFilesAreRefusedWhole count on it when
        // they compute offsets into this block.
        EXPECT_EQ(blocks[0].id, "Z80R");
        const Bytes& r = blocks[0].data;
        ASSERT_EQ(r.size(), 37u);
        EXPECT_EQ(r[22] | r[23] << 8, Cpu.PC);
        EXPECT_EQ(r[24], Cpu.I);
        EXPECT_EQ(r[25], Cpu.R);
        EXPECT_EQ(r[26], Cpu.IFF1);
        EXPECT_EQ(r[27], Cpu.IFF2);
        EXPECT_EQ(r[28], Cpu.IM);
        EXPECT_EQ(r[34], c.flagByte);
        EXPECT_EQ(r[35] | r[36] << 8, 0x1234);
        SnapshotImage back;
        ASSERT_EQ(ParseSzx(SnapshotBytes(f.begin(), f.end()), "x", back), 0);
        EXPECT_EQ(back.cpu.WZ, 0x1234);
        // With the bit clear the old value of Q is lost, and reading gives 0 instead of the
        // complement written above.
        EXPECT_EQ(back.cpu.Q, c.flagsSet ? image.cpu.F : 0);
        EXPECT_EQ(back.eiLast, c.eiLast);
        EXPECT_EQ(back.halted, c.halted);
    }
}

// The processor's inner state through a file and back into the machine: a
// HALT it sits on, an EI not yet in effect, MEMPTR and Q.
TEST_F(Szx, TheProcessorResumesAsItWas) {
    for (int model : {48, 128, 3}) {
        SCOPED_TRACE(model);
        Boot(model);
        FillState(9);
        // Must follow FillState, which sets PC, F and the RAM: this puts a HALT at 0x8123 and
        // copies the final F into Q.
        SetInnerState(0x8123, 0xBEEF);
        const std::string path = File("cpu.szx");
        std::string name = path;
        ASSERT_EQ(WriteSnapshot(name.data()), 0);
        Boot(model);
        Scramble();
        // Scramble does not touch MEMPTR, Q, the halt or the pending EI. Without this step the
        // values set before the save could still be there and pass for loaded ones.
        ClearInnerState();
        ASSERT_EQ(ReadSnapshot(name.data()), 0);
        EXPECT_TRUE(HasInnerState(0x8123, 0xBEEF));
    }
}

// A file that says the processor is halted with PC just after the HALT
// resumes on the HALT; one whose PC is on no HALT at all is not halted.
TEST_F(Szx, AHaltedFileResumesOnItsHalt) {
    struct Case {
        uint16_t pc;
        uint16_t halt; // where the HALT is
        uint16_t resumed;
        bool halted;
    } cases[] = {
        {0x8000, 0x8000, 0x8000, true},
        {0x8001, 0x8000, 0x8000, true},
        {0x8005, 0x8000, 0x8005, false},
    };
    // PC 0x8001 is not on a HALT but the byte before it is, so the load steps back to 0x8000. At
    // 0x8005 neither byte is a HALT, so PC stays and the halted state is dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pc);
        Boot(48);
        FillState(4);
        WriteByte(c.halt, 0x76);
        // Clears the seven bytes after the HALT, since the random fill could hold another 0x76
        // near PC 0x8005.
        for (uint16_t a = c.halt + 1; a < c.halt + 8; ++a)
            WriteByte(a, 0);
        // Taken after the bytes are written, so that the image holds the HALT. PC and the halted
        // mark are then changed in the image alone, and it is applied without going through a
        // file.
        SnapshotImage image = CaptureSnapshot();
        image.cpu.PC = c.pc;
        image.halted = true;
        ASSERT_EQ(ApplySnapshot(image), 0);
        EXPECT_EQ(Cpu.PC, c.resumed);
        EXPECT_EQ(CpuHalted(), c.halted);
    }
}

// The Interface 1 as SZX keeps it: on, its ROM paged in or not, eight
// Microdrives; loaded into a machine without it, which switches it on.
TEST_F(Szx, TheInterface1AndItsPagingRoundTrip) {
    struct Case {
        int model;
        bool if1, paged;
    } cases[] = {
        {48, true, true},   {48, true, false},  {128, true, true},
        {128, true, false}, {48, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " if1 " << c.if1 << " paged " << c.paged);
        Boot(c.model);
        ProvideIf1Rom();
        // Set after Boot, which switches the interface off; ReadROMs then loads the image when it
        // is on.
        conf().if1 = c.if1;
        ASSERT_EQ(ReadROMs(), 0);
        FillState(6);
        // Page 2 is the Interface 1 ROM.
        if (c.paged) PageIn(0, 2);
        const Bytes f = Build(CaptureSnapshot(), true);
        int found = 0;
        for (const Block& b : Blocks(f))
            if (b.id == std::string("IF1\0", 4)) {
                ++found;
                ASSERT_EQ(b.data.size(), 40u);
                // Bit 0 says the interface is there and bit 2 that its ROM is paged in: 1 + 4 = 5.
                // At 40 bytes the block is just its fixed part, with no ROM attached.
                EXPECT_EQ(b.data[0] | b.data[1] << 8, c.paged ? 5 : 1);
                EXPECT_EQ(b.data[2], 8); // Microdrives
            }
        EXPECT_EQ(found, c.if1 ? 1 : 0);
        const std::string path = File("if1.szx");
        WriteFile(path, f);
        Boot(c.model);
        ProvideIf1Rom(); // if1 is off: the load must switch it on and load the ROM
        ASSERT_EQ(ReadSzxFile(path.c_str()), 0);
        EXPECT_EQ(conf().if1, c.if1);
        EXPECT_EQ(RealPageNumbers[0] == 2, c.paged);
        if (c.paged) {
            EXPECT_EQ(ReadByte(0x0000), 0x1F); // the Interface 1 ROM image
        }
    }
}

// A valid 48K file to damage, and the blocks put together again.
Bytes Assemble(const std::vector<Block>& blocks, Bytes head = {'Z', 'X', 'S', 'T', 1, 4, 1, 0}) {
    // The head is taken by value and grows into the whole file; by default it is a version 1.4
    // header for machine 1, the 48K. The top length byte is written as 0, so a block must stay
    // below 16 MB.
    for (const Block& b : blocks) {
        head.insert(head.end(), b.id.begin(), b.id.end());
        const size_t n = b.data.size();
        head.insert(head.end(), {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                 static_cast<unsigned char>(n >> 16), 0});
        head.insert(head.end(), b.data.begin(), b.data.end());
    }
    return head;
}

// A file with an Interface 1 ROM of its own (8 KB, stored or compressed)
// runs with it in place of the configured one, and a save keeps it, until
// the ROMs are loaded again; a later snapshot without one gets the
// configured ROM back. libspectrum reads the ROM we write (snapdump).
TEST_F(Szx, AnInterface1RomOfTheFileIsUsedAndKept) {
    // The pattern differs from the configured ROM, which is 0x1F throughout, at both addresses
    // checked below: rom[0] is 0x03 and rom[0x1ABC] is 0x27.
    Bytes rom(8192);
    for (size_t i = 0; i < rom.size(); ++i)
        rom[i] = static_cast<unsigned char>(i * 7 + 3);
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        Boot(48);
        SwitchOnIf1();
        FillState(2);
        PageIn(0, 2);
        // The block built here has its 40 fixed bytes and no ROM, because the configured ROM is
        // not saved. The test adds the size at offsets 38 and 39 and appends the ROM itself.
        std::vector<Block> blocks = Blocks(Build(CaptureSnapshot(), false));
        for (Block& b : blocks)
            if (b.id == std::string("IF1\0", 4)) {
                b.data[38] = 0x00, b.data[39] = 0x20; // 8 KB
                Bytes data = rom;
                if (compressed) {
                    // Bit 1 of the flags marks the ROM as zlib data. The size field still gives
                    // the expanded 8192 bytes.
                    b.data[0] |= 2;
                    uLongf size = compressBound(rom.size());
                    data.resize(size);
                    ASSERT_EQ(compress2(data.data(), &size, rom.data(), rom.size(), 9), Z_OK);
                    data.resize(size);
                }
                b.data.insert(b.data.end(), data.begin(), data.end());
            }
        const std::string path = File("rom.szx");
        WriteFile(path, Assemble(blocks));
        Boot(48);
        ProvideIf1Rom();
        ASSERT_EQ(ReadSzxFile(path.c_str()), 0);
        EXPECT_EQ(ReadByte(0x0000), rom[0]);
        // A byte far into the ROM, to show that more than its beginning was loaded.
        EXPECT_EQ(ReadByte(0x1ABC), rom[0x1ABC]);
        // Saved again, the ROM goes with it (compressed as the other pages).
        const SnapshotImage again = CaptureSnapshot();
        EXPECT_EQ(Bytes(again.if1Rom.begin(), again.if1Rom.end()), rom);
        for (bool compress : {false, true}) {
            const Bytes f = Build(again, compress);
            SnapshotImage back;
            ASSERT_EQ(ParseSzx(SnapshotBytes(f.begin(), f.end()), "again", back), 0);
            EXPECT_EQ(Bytes(back.if1Rom.begin(), back.if1Rom.end()), rom);
            // Runs only where snapdump is installed; elsewhere our own parser above is the sole
            // reader.
            if (compress && HaveSnapdump()) {
                const std::string saved = File("again.szx");
                WriteFile(saved, f);
                EXPECT_NE(
                    Snapdump(saved, File("dump.txt")).find("Interface_I_rom size: 0x2000, sha1: "),
                    std::string::npos);
            }
        }
        // A later file without a ROM of its own runs with the configured one.
        const std::string plain = File("plain.szx");
        ProvideIf1Rom();
        FillState(4);
        SnapshotImage without = CaptureSnapshot();
        // Clearing the ROM in the image makes a file without one, though the machine still runs
        // with the earlier file's ROM. The image keeps the ROM paged in, so address 0x0000 shows
        // which of the two is in use after the load.
        without.if1Rom.clear();
        WriteFile(plain, Build(without, true));
        ASSERT_EQ(ReadSzxFile(plain.c_str()), 0);
        EXPECT_EQ(ReadByte(0x0000), 0x1F);
        EXPECT_TRUE(CaptureSnapshot().if1Rom.empty());
    }
}

// Reloading the ROMs (a model switch does) puts the configured Interface 1
// ROM back, and the next save no longer carries the file's.
TEST_F(Szx, ReloadedRomsReplaceTheFilesInterface1Rom) {
    Boot(48);
    SwitchOnIf1();
    FillState(3);
    SnapshotImage image = CaptureSnapshot();
    image.if1Rom.assign(8192, 0xAA);
    // Needed for the ROM to be visible at 0x0000 after the load.
    image.if1Paged = true;
    const std::string path = File("custom.szx");
    WriteFile(path, Build(image, true));
    ASSERT_EQ(ReadSzxFile(path.c_str()), 0);
    EXPECT_EQ(ReadByte(0x0000), 0xAA);
    ASSERT_EQ(ReadROMs(), 0);
    // Looks at the ROM page directly, so the result doesn't depend on what is mapped at 0x0000
    // after the reload.
    EXPECT_EQ(RealMemory[2][0], 0x1F);
    EXPECT_TRUE(CaptureSnapshot().if1Rom.empty());
}

// The +3's drives: the image names go into DSK blocks and come back into
// the drives; an image embedded in the file is named and left out.
std::string gDrives[2];
// One entry for each insertion, the drive letter followed by the name, as in "A/disks/work.dsk".
// The hooks below capture nothing and so work on these two globals.
std::vector<std::string> gInserted;
TEST_F(Szx, ThePlus3DrivesKeepTheirImages) {
    struct Detach {
        // Takes the hooks off on every way out, a failed ASSERT included, so that later tests
        // don't run with them.
        ~Detach() { snapshotDrives = {}; }
    } detach;
    // The first hook tells the writer which image is in a drive, numbered from 0; the second is
    // called by the loader with a name and a drive letter.
    snapshotDrives = {
        [](int d) { return gDrives[d]; },
        [](const char* name, char d) { gInserted.push_back(std::string(1, d) + name); }};
    gDrives[0] = "/disks/work.dsk";
    gDrives[1] = "";
    gInserted.clear();
    Boot(3);
    FillState(3);
    std::string path = File("drives.szx");
    ASSERT_EQ(WriteSnapshot(path.data()), 0);
    int dsk = 0;
    for (const Block& b : Blocks(ReadFile(path)))
        if (b.id == std::string("DSK\0", 4)) {
            ++dsk;
            EXPECT_EQ(b.data[2], 0); // drive A
            // The name starts at offset 7 and is stored with its closing NUL: 15 characters and 1
            // make 16.
            EXPECT_EQ(std::string(b.data.begin() + 7, b.data.end()),
                      std::string("/disks/work.dsk\0", 16));
        }
    EXPECT_EQ(dsk, 1);
    Boot(3);
    ASSERT_EQ(ReadSnapshot(path.data()), 0);
    EXPECT_EQ(gInserted, std::vector<std::string>{"A/disks/work.dsk"});

    // Drive B's image embedded in the file instead.
    std::vector<Block> blocks = Blocks(ReadFile(path));
    // The block put in has the flags word 2 for an embedded image, drive 1 (B), a four-byte length
    // of 4, and four bytes standing for the image.
    for (Block& b : blocks)
        if (b.id == std::string("DSK\0", 4)) b.data = {2, 0, 1, 4, 0, 0, 0, 'M', 'V', ' ', '-'};
    // The header is spelled out with machine 5, the +3, because the default of Assemble would make
    // it a 48K file.
    WriteFile(path, Assemble(blocks, {'Z', 'X', 'S', 'T', 1, 5, 5, 0}));
    gInserted.clear();
    spy::Clear();
    ASSERT_EQ(ReadSzxFile(path.c_str()), 0);
    EXPECT_TRUE(gInserted.empty());
    bool said = false;
    // The load reports other things as well, so the warning is looked for among all the messages.
    for (const std::string& m : spy::Messages())
        said = said || m == "OrvMesg(1): the disk image of drive B is embedded in <" + path +
                                ">; it is not used";
    EXPECT_TRUE(said);
}

TEST_F(Szx, BadFilesAreRefusedWhole) {
    Boot(48);
    FillState(1);
    const Bytes good = Build(CaptureSnapshot(), true);
    const std::vector<Block> blocks = Blocks(good);
    // Drops every block with the id; without("Z80R") leaves a file with no registers.
    auto without = [&](const std::string& id) {
        std::vector<Block> kept;
        for (const Block& b : blocks)
            if (b.id != id) kept.push_back(b);
        return Assemble(kept);
    };
    // Changes just the first block with the id. For RAMP that is page 0, which is why the messages
    // below name that page.
    auto changed = [&](const std::string& id, auto change) {
        std::vector<Block> copy = blocks;
        for (Block& b : copy)
            if (b.id == id) {
                change(b.data);
                break;
            }
        return Assemble(copy);
    };
    // A zlib bomb: 16 MB of zeros packed into a few kilobytes as a page.
    Bytes zeros(16 << 20, 0);
    uLongf bombSize = compressBound(zeros.size());
    Bytes bomb(bombSize);
    ASSERT_EQ(compress2(bomb.data(), &bombSize, zeros.data(), zeros.size(), 9), Z_OK);
    bomb.resize(bombSize);
    // An Interface 1 block carrying a ROM of `size` bytes, stored as given.
    auto withIf1Rom = [&](uint16_t size, const Bytes& stored, bool compressed) {
        Bytes if1(40, 0);
        // Flags 3 is interface present plus ROM compressed, 1 is present with a stored ROM. The
        // size field and the data are set separately, so that the two can disagree.
        if1[0] = compressed ? 3 : 1, if1[2] = 8;
        if1[38] = static_cast<unsigned char>(size), if1[39] = static_cast<unsigned char>(size >> 8);
        if1.insert(if1.end(), stored.begin(), stored.end());
        std::vector<Block> copy = blocks;
        copy.insert(copy.begin() + 1, Block{std::string("IF1\0", 4), if1});
        return Assemble(copy);
    };
    const std::string p = "<PATH>";
    // The message is a part to be found in the last report, so it can stop before details such as
    // a length. In the case cut inside a block header, 8 bytes of file header, 45 of the Z80R
    // block and 3 of the next header make the 56 bytes reported.
    struct Case {
        const char* rule;
        Bytes file;
        std::string message;
    } cases[] = {
        {"an Interface 1 ROM of an absurd size", withIf1Rom(1000, Bytes(1000, 1), false),
         "the Interface 1 ROM in <PATH> is of 1000 bytes, not 8192 or 16384"},
        {"an Interface 1 ROM of a lying length", withIf1Rom(8192, Bytes(100, 1), false),
         "the Interface 1 ROM in <PATH> does not hold its 8192 bytes"},
        {"an Interface 1 ROM that is a zlib bomb", withIf1Rom(8192, bomb, true),
         "the Interface 1 ROM in <PATH> does not hold its 8192 bytes"},
        {"not an SZX", Bytes{'Z', 'X', 'S', 'X', 1, 4, 1, 0},
         "<PATH> is no SZX snapshot: it does not begin with ZXST"},
        {"header cut short", Bytes{'Z', 'X', 'S', 'T', 1},
         "couldn't read snapshot header: <PATH> has only 5 bytes"},
        {"another major version", Assemble(blocks, {'Z', 'X', 'S', 'T', 2, 0, 1, 0}),
         "<PATH> is SZX version 2, only version 1 is read"},
        {"a machine not emulated", Assemble(blocks, {'Z', 'X', 'S', 'T', 1, 4, 7, 0}),
         "<PATH> is of machine 7, which Qelo does not emulate"},
        {"cut inside a block", Bytes(good.begin(), good.end() - 100), "block RAMP of "},
        {"cut inside a block header", Bytes(good.begin(), good.begin() + 8 + 45 + 3),
         "<PATH> ends inside a block header, after 56 bytes"},
        {"a lying block length",
         [&] {
             Bytes f = good;
             // Offset 15 is the top byte of the Z80R length, after 8 bytes of file header, 4 of id
             // and 3 of length. 37 then becomes 0x7F000025, the 2130706469 of the message.
             f[8 + 4 + 3] = 0x7F;
             return f;
         }(),
         "block Z80R of 2130706469 bytes is cut short: <PATH> ends "},
        {"no registers", without("Z80R"), "<PATH> holds no Z80R block with the registers"},
        {"no page 5",
         [&] {
             std::vector<Block> kept;
             // Keeps every block but the RAMP whose third byte, the bank number, is 5.
             for (const Block& b : blocks)
                 if (!(b.id == "RAMP" && b.data[2] == 5)) kept.push_back(b);
             return Assemble(kept);
         }(),
         "no RAM page 5 in <PATH>"},
        {"an absurd page number", changed("RAMP", [](Bytes& d) { d[2] = 200; }),
         "invalid RAM page number (200) in <PATH>"},
        {"a stored page of the wrong size",
         changed("RAMP",
                 [](Bytes& d) {
                     // Flags 0 declares the page stored, so its length must be 16384 exactly; 3 +
                     // 1000 leaves 1000 bytes of it.
                     d[0] = 0;
                     d.resize(3 + 1000);
                 }),
         "RAM page 0 of <PATH> holds 1000 bytes, not 16384"},
        {"a page that does not inflate",
         changed("RAMP", [](Bytes& d) { d[5] ^= 0xFF, d[9] ^= 0x55; }),
         "RAM page 0 of <PATH> does not expand to 16384 bytes"},
        {"a zlib bomb",
         changed("RAMP",
                 [&](Bytes& d) {
                     // The flags and the bank number stay, so the data is still taken as
                     // compressed. It would expand to 16 MB where a page has room for 16384 bytes.
                     d.resize(3);
                     d.insert(d.end(), bomb.begin(), bomb.end());
                 }),
         "RAM page 0 of <PATH> does not expand to 16384 bytes"},
        {"a short page",
         changed("RAMP",
                 [&](Bytes& d) {
                     // A sound zlib stream that ends after 8192 bytes: inflating without an error
                     // is not enough, the page must also be full.
                     Bytes half(8192, 1);
                     uLongf n = compressBound(half.size());
                     Bytes packed(n);
                     compress2(packed.data(), &n, half.data(), half.size(), 9);
                     d.resize(3);
                     d.insert(d.end(), packed.begin(), packed.begin() + static_cast<long>(n));
                 }),
         "RAM page 0 of <PATH> does not expand to 16384 bytes"},
        {"a short registers block", changed("Z80R", [](Bytes& d) { d.resize(20); }),
         "block Z80R of <PATH> has 20 bytes, fewer than 35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Boot(48);
        // Another seed than the 1 the files were built from, so a refused file that had been
        // loaded in part would show in the final comparison.
        FillState(11);
        const MachineState before = Capture();
        const std::string path = File("bad.szx");
        WriteFile(path, c.file);
        EXPECT_EQ(ReadSzxFile(path.c_str()), -1);
        std::string message = c.message;
        if (message.find(p) != std::string::npos)
            message.replace(message.find(p), p.size(), "<" + path + ">");
        // Stops the case here if nothing was reported, since back() needs a message to return.
        ASSERT_FALSE(spy::Messages().empty());
        EXPECT_NE(spy::Messages().back().find(message), std::string::npos)
            << spy::Messages().back();
        EXPECT_EQ(Capture(), before);
    }
}

} // namespace
} // namespace qelo::test
