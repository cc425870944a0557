// The port map: keyboard, the joystick interfaces, border, sound chip, Interface 1,
// Multiface, the unhandled +3 ports and the unconnected bus.
#include "tests/support/spies/PoolFixture.h"

#include "machine/cpu.h"
#include "machine/joystick.h"
#include "machine/ulatiming.h"

#include <gtest/gtest.h>

namespace qelo::test {
namespace {

using Ports = PoolFixture;

// Half-row byte and bit of the keys the table uses.
struct KeyBit {
    int row;
    uint8_t bit;
};
constexpr KeyBit kCaps{0, 0}, kSymbol{7, 1}, kSpace{7, 0}, kEnter{6, 0}, kA{1, 0}, kP{5, 0};

TEST_F(Ports, KeyboardHalfRows) {
    struct Case {
        const char* rule;
        int model, issue;
        uint16_t port;
        std::vector<KeyBit> held;
        uint8_t expected;
    } cases[] = {
        {"CAPS SHIFT on its row", 48, 3, 0xFEFE, {kCaps}, 0xBE},
        {"nothing held, all rows", 48, 3, 0x00FE, {}, 0xBF},
        {"issue 2 reads alike with EAR and MIC low", 48, 2, 0x00FE, {}, 0xBF},
        {"issue 2 with a key", 48, 2, 0xFEFE, {kCaps}, 0xBE},
        {"rows 0 and 7, SPACE", 48, 3, 0x7EFE, {kSpace}, 0xBE},
        {"rows 0 and 7, SPACE and CAPS", 48, 3, 0x7EFE, {kSpace, kCaps}, 0xBE},
        {"rows 0 and 7, nothing", 48, 3, 0x7EFE, {}, 0xBF},
        {"rows 0 and 7, SYMBOL SHIFT", 48, 3, 0x7EFE, {kSymbol}, 0xBD},
        {"a key on an unselected row", 48, 3, 0xFEFE, {kEnter}, 0xBF},
        {"ENTER", 48, 3, 0xBFFE, {kEnter}, 0xBE},
        {"every row, A and P", 3, 3, 0x00FE, {kA, kP}, 0xBE},
        {"no address line low", 48, 3, 0xFFFE, {kCaps, kA}, 0xBF},
        {"any even port with A5 high is the ULA", 48, 3, 0xFD60, {kA}, 0xBE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Boot(c.model);
        conf().issue = c.issue;
        LastUlaOut = 0;
        for (const KeyBit& k : c.held)
            PressBits(KeyPorts[k.row], static_cast<uint8_t>(~(1u << k.bit)));
        EXPECT_EQ(InByte(c.port), c.expected);
        for (int row = 0; row < 9; ++row)
            KeyPorts[row] = 0xFF;
    }
}

// Bit 6 with no tape: the EAR output (bit 4 of the last byte written)
// lifts it on every board; on an issue 2 48K the MIC output (bit 3) too.
TEST_F(Ports, EarBitFollowsTheOutputByIssue) {
    struct Case {
        int model, issue;
        uint8_t written, expected;
    } cases[] = {
        {48, 3, 0x07, 0xBF},  {48, 3, 0x08, 0xBF},  {48, 3, 0x10, 0xFF}, {48, 3, 0x18, 0xFF},
        {48, 2, 0x07, 0xBF},  {48, 2, 0x08, 0xFF},  {48, 2, 0x10, 0xFF}, {48, 2, 0x18, 0xFF},
        {128, 2, 0x08, 0xBF}, {128, 3, 0x10, 0xFF}, {3, 2, 0x08, 0xBF},  {3, 3, 0x17, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.model << " issue " << c.issue << " out " << std::hex << int{c.written});
        Boot(c.model);
        conf().issue = c.issue;
        OutByte(0x00FE, c.written);
        EXPECT_EQ(InByte(0x00FE), c.expected);
        EXPECT_EQ(InByte(0xFEFE), c.expected);
        PressBits(KeyPorts[kCaps.row], static_cast<uint8_t>(~(1u << kCaps.bit)));
        EXPECT_EQ(InByte(0xFEFE), c.expected & 0xFE);
        KeyPorts[kCaps.row] = 0xFF;
    }
}

TEST_F(Ports, KempstonAnswersOnA5Low) {
    Boot(48);
    conf().joystick = false;
    JoystickKeys = 0x08; // up
    for (uint16_t port : {0x001F, 0xFF1F, 0x00DF, 0x0000})
        EXPECT_EQ(InByte(port), 0x08) << std::hex << port;
    EXPECT_EQ(spy::Log(), Lines{});
    JoystickKeys = 0;
}

// The host joystick and the joystick keys both hold the joystick: a
// direction counts while either holds it, and reading keeps the keys' own.
TEST_F(Ports, KempstonAddsTheHostJoystickToTheKeys) {
    Boot(48);
    conf().joystick = true;
    JoystickKeys = 0x08;
    spy::readJoystick = 0x11;
    EXPECT_EQ(InByte(0x001F), 0x19);
    EXPECT_EQ(JoystickKeys, 0x08);
    EXPECT_EQ(spy::Log(), Lines{"ReadJoystick()"});
    JoystickKeys = 0;
    spy::readJoystick = 0;
}

// Each interface as a program reads it, with the joystick's directions and
// fire held by its keys: the Kempston and Fuller ports, and the keys of the
// Sinclair and Cursor interfaces on their half-rows (0xF7FE: 1..5 in bits
// 0..4; 0xEFFE: 0, 9, 8, 7, 6 in bits 0..4).
TEST_F(Ports, JoystickInterfacesAnswerWhereTheyArePlugged) {
    struct Case {
        const char* rule;
        int type;
        uint8_t held;
        uint16_t port;
        uint8_t expected;
    } cases[] = {
        {"Kempston fire and up", kKempston, kJoyFire | kJoyUp, 0x001F, 0x18},
        {"Kempston: nothing on the Fuller port", kKempston, kJoyFire, 0x007F, 0xFF},
        {"Kempston presses no key", kKempston, kJoyLeft, 0xF7FE, 0xBF},
        {"no interface: A5 low is the bus", kNoJoystick, kJoyFire, 0x001F, 0xFF},
        {"no interface presses no key", kNoJoystick, kJoyFire, 0xEFFE, 0xBF},
        {"Sinclair 1 left is 6", kSinclair1, kJoyLeft, 0xEFFE, 0xAF},
        {"Sinclair 1 right is 7", kSinclair1, kJoyRight, 0xEFFE, 0xB7},
        {"Sinclair 1 down is 8", kSinclair1, kJoyDown, 0xEFFE, 0xBB},
        {"Sinclair 1 up is 9", kSinclair1, kJoyUp, 0xEFFE, 0xBD},
        {"Sinclair 1 fire is 0", kSinclair1, kJoyFire, 0xEFFE, 0xBE},
        {"Sinclair 1 on another half-row", kSinclair1, kJoyFire, 0xF7FE, 0xBF},
        {"Sinclair 1 with every row", kSinclair1, kJoyFire | kJoyLeft, 0x00FE, 0xAE},
        {"Sinclair 1: nothing on the Kempston port", kSinclair1, kJoyFire, 0x001F, 0xFF},
        {"Sinclair 2 left is 1", kSinclair2, kJoyLeft, 0xF7FE, 0xBE},
        {"Sinclair 2 right is 2", kSinclair2, kJoyRight, 0xF7FE, 0xBD},
        {"Sinclair 2 down is 3", kSinclair2, kJoyDown, 0xF7FE, 0xBB},
        {"Sinclair 2 up is 4", kSinclair2, kJoyUp, 0xF7FE, 0xB7},
        {"Sinclair 2 fire is 5", kSinclair2, kJoyFire, 0xF7FE, 0xAF},
        {"Cursor left is 5", kCursorJoystick, kJoyLeft, 0xF7FE, 0xAF},
        {"Cursor down is 6", kCursorJoystick, kJoyDown, 0xEFFE, 0xAF},
        {"Cursor up is 7", kCursorJoystick, kJoyUp, 0xEFFE, 0xB7},
        {"Cursor right is 8", kCursorJoystick, kJoyRight, 0xEFFE, 0xBB},
        {"Cursor fire is 0", kCursorJoystick, kJoyFire, 0xEFFE, 0xBE},
        {"Fuller up", kFuller, kJoyUp, 0x007F, 0xFE},
        {"Fuller down", kFuller, kJoyDown, 0x007F, 0xFD},
        {"Fuller left", kFuller, kJoyLeft, 0x007F, 0xFB},
        {"Fuller right", kFuller, kJoyRight, 0x007F, 0xF7},
        {"Fuller fire", kFuller, kJoyFire, 0xFF7F, 0x7F},
        {"Fuller at rest", kFuller, 0, 0x007F, 0xFF},
        {"Fuller: nothing on the Kempston port", kFuller, kJoyFire, 0x001F, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Boot(48);
        conf().joystick = false;
        conf().joyInterface = c.type;
        Tstates = 0; // the unconnected bus reads 0xFF outside the picture
        LastUlaOut = 0;
        JoystickKeys = c.held;
        EXPECT_EQ(InByte(c.port), c.expected);
    }
    JoystickKeys = 0;
    conf().joyInterface = kKempston;
}

// A key-driven interface reads the host joystick once a frame, however
// often the keyboard is read (a loader reads it thousands of times).
TEST_F(Ports, SinclairReadsTheHostJoystickOnceAFrame) {
    Boot(48);
    conf().joystick = true;
    conf().joyInterface = kSinclair2;
    JoystickNewFrame();
    spy::readJoystick = kJoyFire;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(InByte(0xF7FE), 0xAF);
    EXPECT_EQ(spy::Log(), Lines{"ReadJoystick()"});
    ++nInterrupts;
    spy::readJoystick = 0;
    EXPECT_EQ(InByte(0xF7FE), 0xBF);
    EXPECT_EQ(spy::Log(), (Lines{"ReadJoystick()", "ReadJoystick()"}));
    conf().joyInterface = kKempston;
}

TEST_F(Ports, BorderTakesTheColourOfEvenPorts) {
    Boot(48);
    OutByte(0x00FE, 0x1A);
    EXPECT_EQ(LastBorderColor, 2);
    OutByte(0x00FE, 0x1A);
    OutByte(0xFFFE, 0xFA); // other bits and other even ports: same colour
    OutByte(0x00FF, 0x05); // odd port: not the ULA
    EXPECT_EQ(LastBorderColor, 2);
    OutByte(0x12FC, 0x07);
    EXPECT_EQ(LastBorderColor, 7);
}

// The sound chip is decoded by A15, A14 and A1 as the 128K and +3 decode it.
TEST_F(Ports, SoundChipPortsDecodeByA15A14AndA1) {
    struct Case {
        uint16_t select, data; // ports that select register 7, write its data
    } cases[] = {
        {0xFFFD, 0xBFFD},
        {0xE021, 0xA021},
        {0xFFF9, 0xBFF9},
        {0xC3FD, 0x8F3D},
    };
    for (int model : {48, 128, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << model << " " << std::hex << c.select);
            Boot(model);
            OutByte(c.select, 7);
            EXPECT_EQ(Last0xFFFD, 7);
            OutByte(c.data, 0x38);
            EXPECT_EQ(PSG[7], 0x38);
            EXPECT_EQ(InByte(c.select), 0x38);
        }
        SCOPED_TRACE(model);
        // Not the chip: A15 low, or A1 high.
        for (uint16_t port : {0x7FFD, 0x3FFD, 0xFFFF, 0xBFFF}) {
            Boot(model);
            OutByte(0xFFFD, 7);
            OutByte(port, 0x11);
            EXPECT_EQ(Last0xFFFD, 7) << std::hex << port;
            EXPECT_NE(PSG[7], 0x11) << std::hex << port;
        }
        // Reading the data port reads no register.
        Boot(model);
        OutByte(0xFFFD, 7);
        OutByte(0xBFFD, 0x38);
        Tstates = 0;
        EXPECT_EQ(InByte(0xBFFF), 0xFF);
    }
}

TEST_F(Ports, SoundChipInitialValues) {
    const uint8_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 0xFF, 8, 8, 8, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(PSG), std::end(PSG), expected));
}

TEST_F(Ports, SoundChipRegisterNumbersFrom16ReachNoRegister) {
    Boot(128);
    uint8_t before[16];
    std::copy(std::begin(PSG), std::end(PSG), before);
    for (int reg : {16, 0x80, 0xFF}) {
        SCOPED_TRACE(reg);
        OutByte(0xFFFD, static_cast<uint8_t>(reg));
        EXPECT_EQ(Last0xFFFD, reg);
        OutByte(0xBFFD, 0x55);
        EXPECT_TRUE(std::equal(std::begin(PSG), std::end(PSG), before));
        EXPECT_EQ(InByte(0xFFFD), 0xFF);
    }
}

TEST_F(Ports, The48KHasNoPagingPort) {
    Boot(48);
    OutByte(0x7FFD, 0x17);
    EXPECT_EQ(Map(), (std::vector<int>{0, 9, 6, 4}));
    EXPECT_EQ(Last0x7FFD, 0);
    EXPECT_EQ(ScreenSelect, 9);
}

TEST_F(Ports, Paging128K) {
    Boot(128);
    OutByte(0x7FFD, 0x17);
    EXPECT_EQ(Map(), (std::vector<int>{1, 9, 6, 11}));
    EXPECT_EQ(ScreenSelect, 9);
    EXPECT_EQ(spy::Log(), Lines{});
    OutByte(0x7FFD, 0x0F);
    EXPECT_EQ(Map(), (std::vector<int>{0, 9, 6, 11}));
    EXPECT_EQ(ScreenSelect, 11);
    EXPECT_EQ(spy::Log(), Lines{"Draw(0000-17ff)"});
    OutByte(0x7FFD, 0x0E); // same screen: no redraw
    EXPECT_EQ(spy::Log(), Lines{"Draw(0000-17ff)"});
    OutByte(0x7FFD, 0x03);
    EXPECT_EQ(ScreenSelect, 9);
    EXPECT_EQ(spy::Log(), (Lines{"Draw(0000-17ff)", "Draw(0000-17ff)"}));
    EXPECT_EQ(Last0x7FFD, 0x03);
    EXPECT_EQ(Map(), (std::vector<int>{0, 9, 6, 7}));
    EXPECT_TRUE(MapConsistent());
}

// The real machines decode the paging ports partially: the 128K by A15 and
// A1 low; the +3 by A1 low with A15 low, A14 high (0x7FFD) or A15..A12 0001
// (0x1FFD).
TEST_F(Ports, PagingPortsDecodeAsTheRealMachines) {
    struct Case {
        int model;
        uint16_t port;
        bool pages;
    } cases[] = {
        {128, 0x7FFD, true},  {128, 0x3FFD, true},  {128, 0x7FFC, true},  {128, 0x0001, true},
        {128, 0xFFFD, false}, {128, 0x7FFF, false}, {128, 0x8000, false}, {3, 0x7FFD, true},
        {3, 0x4000, true},    {3, 0x7FF9, true},    {3, 0x3FFD, false},   {3, 0xFFFD, false},
        {3, 0x7FFF, false},   {3, 0xBFFD, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << std::hex << c.port);
        Boot(c.model);
        OutByte(c.port, 0x17);
        EXPECT_EQ(Map(),
                  c.pages ? (std::vector<int>{1, 9, 6, 11}) : (std::vector<int>{0, 9, 6, 4}));
    }
}

TEST_F(Ports, Plus3MemoryPortDecodesAsTheRealMachine) {
    struct Case {
        uint16_t port;
        bool pages;
    } cases[] = {
        {0x1FFD, true},  {0x1000, true},  {0x1FF9, true},  {0x1FFF, false},
        {0x9FFD, false}, {0xDFFD, false}, {0x3FFD, false}, {0x0FFD, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.port);
        Boot(3);
        OutByte(c.port, 0x03);
        EXPECT_EQ(Map(),
                  c.pages ? (std::vector<int>{8, 9, 10, 11}) : (std::vector<int>{0, 9, 6, 4}));
    }
}

TEST_F(Ports, LockBitFreezesBothPagingPorts) {
    for (int model : {128, 3}) {
        SCOPED_TRACE(model);
        Boot(model);
        OutByte(0x7FFD, 0x21); // bank 1 and the lock
        EXPECT_EQ(Map(), (std::vector<int>{0, 9, 6, 5}));
        OutByte(0x7FFD, 0x17);
        OutByte(0x7FFD, 0x08);
        if (model == 3) OutByte(0x1FFD, 0x01);
        EXPECT_EQ(Last0x7FFD, 0x21);
        EXPECT_EQ(Last0x1FFD, 0);
        EXPECT_EQ(ScreenSelect, 9);
        EXPECT_EQ(Map(), (std::vector<int>{0, 9, 6, 5}));
    }
}

TEST_F(Ports, Plus3AllRamConfigurations) {
    struct Case {
        uint8_t value;
        std::vector<int> map;
    } cases[] = {
        {0x01, {4, 5, 6, 7}},   {0x03, {8, 9, 10, 11}}, {0x05, {8, 9, 10, 7}},
        {0x07, {8, 11, 10, 7}}, {0x1F, {8, 11, 10, 7}}, // motor and strobe bits change nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.value));
        Boot(3);
        OutByte(0x1FFD, c.value);
        EXPECT_EQ(Map(), c.map);
        EXPECT_EQ(Last0x1FFD, c.value);
        EXPECT_TRUE(MapConsistent());
        EXPECT_EQ(spy::Log(), Lines{});
    }
}

TEST_F(Ports, Plus3ReturnsFromAllRamToTheSelectedRom) {
    struct Case {
        uint8_t last7ffd, value;
        std::vector<int> map;
    } cases[] = {
        {0x00, 0x04, {2, 9, 6, 4}}, {0x10, 0x04, {3, 9, 6, 4}}, {0x13, 0x04, {3, 9, 6, 7}},
        {0x13, 0x00, {1, 9, 6, 7}}, {0x02, 0x00, {0, 9, 6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.last7ffd} << " " << int{c.value});
        Boot(3);
        OutByte(0x7FFD, c.last7ffd);
        OutByte(0x1FFD, 0x07);
        EXPECT_EQ(Map(), (std::vector<int>{8, 11, 10, 7}));
        OutByte(0x1FFD, c.value);
        EXPECT_EQ(Map(), c.map);
        EXPECT_TRUE(MapConsistent());
    }
}

TEST_F(Ports, Plus3PagingPortPicksRomByBothLatches) {
    Boot(3);
    OutByte(0x1FFD, 0x04);
    OutByte(0x7FFD, 0x15);
    EXPECT_EQ(Map(), (std::vector<int>{3, 9, 6, 9}));
    OutByte(0x7FFD, 0x05);
    EXPECT_EQ(Map(), (std::vector<int>{2, 9, 6, 9}));
}

TEST_F(Ports, Plus3PagingPortInAllRamModeOnlyStoresAndSwitchesTheScreen) {
    Boot(3);
    OutByte(0x1FFD, 0x03);
    OutByte(0x7FFD, 0x1A);
    EXPECT_EQ(Map(), (std::vector<int>{8, 9, 10, 11}));
    EXPECT_EQ(Last0x7FFD, 0x1A);
    EXPECT_EQ(ScreenSelect, 11);
    EXPECT_EQ(spy::Log(), Lines{"Draw(0000-17ff)"});
    OutByte(0x1FFD, 0x00); // back to normal paging: ROM 1, bank 2 at 0xC000
    EXPECT_EQ(Map(), (std::vector<int>{1, 9, 6, 6}));
}

TEST_F(Ports, SameValueOnThePlus3PortChangesNothing) {
    Boot(3);
    OutByte(0x1FFD, 0x01);
    PageIn(3, 11);
    OutByte(0x1FFD, 0x01);
    EXPECT_EQ(Map(), (std::vector<int>{4, 5, 6, 11}));
}

TEST_F(Ports, UnhandledPlus3PortsWarnEveryTime) {
    Boot(3);
    PSG[0] = 0x42;
    for (uint16_t port : {0x2FFD, 0x3FFD}) {
        SCOPED_TRACE(port);
        spy::Clear();
        char text[8];
        snprintf(text, sizeof text, "%04x", port);
        EXPECT_EQ(InByte(port), 0xFF);
        EXPECT_EQ(InByte(port), 0xFF);
        OutByte(port, 0x07);
        const std::string in =
            "OrvMesg(1): input from unhandled +3 port <" + std::string(text) + ">";
        const std::string out =
            "OrvMesg(1): output to unhandled +3 port <" + std::string(text) + ">";
        EXPECT_EQ(spy::Log(), (Lines{in, in, out}));
        EXPECT_EQ(Map(), (std::vector<int>{0, 9, 6, 4}));
    }
    spy::Clear();
    OutByte(0x0FFD, 0x07);
    EXPECT_EQ(spy::Log(), Lines{"OrvMesg(1): output to unhandled +3 port <0ffd>"});
    EXPECT_EQ(InByte(0x2FFD), 0xFF);
    EXPECT_EQ(spy::Log().back(), "OrvMesg(1): input from unhandled +3 port <2ffd>");
    // Decoded partially, as the +3 does: A1 low and A15..A12 0000, 0010, 0011.
    EXPECT_EQ(InByte(0x20FD), 0xFF);
    EXPECT_EQ(spy::Log().back(), "OrvMesg(1): input from unhandled +3 port <20fd>");
    OutByte(0x20F9, 0x07);
    EXPECT_EQ(spy::Log().back(), "OrvMesg(1): output to unhandled +3 port <20f9>");
    spy::Clear();
    for (uint16_t port : {0x0FFF, 0x2FFF, 0x4FFD, 0xFFFD, 0x1FFD})
        OutByte(port, 0x00);
    // Reading the printer port's decode is the +3's floating bus.
    Tstates = 0;
    InByte(0x0FFD);
    InByte(0x00FD);
    EXPECT_EQ(spy::Log(), Lines{});
}

// On the 128K these are the paging port (A15 and A1 low), read as the
// unattached bus: no warning. The read in the border latches 0xFF into the
// paging port (the shadow screen shown, the paging locked), so the write
// after it changes nothing.
TEST_F(Ports, ThoseAddressesAreNoDiskPortsElsewhere) {
    Boot(128);
    PSG[0] = 0x42;
    Tstates = 0;
    EXPECT_EQ(InByte(0x2FFD), 0xFF);
    OutByte(0x2FFD, 1);
    EXPECT_EQ(Last0x7FFD, 0xFF);
    EXPECT_EQ(spy::Log(), Lines{"Draw(0000-17ff)"}); // the screen switch, no warning
}

TEST_F(Ports, Interface1PortsAreForwarded) {
    Boot(48);
    conf().if1 = true;
    spy::inPortEF = 0xE5;
    spy::inPortE7 = 0x3C;
    OutByte(0x00EF, 0x12);
    OutByte(0xFFE7, 0x34);
    EXPECT_EQ(InByte(0x00EF), 0xE5);
    EXPECT_EQ(InByte(0x12E7), 0x3C);
    EXPECT_EQ(spy::Log(), (Lines{"OutPortEF(12)", "OutPortE7(34)", "InPortEF()", "InPortE7()"}));
}

TEST_F(Ports, Interface1PortsAreQuietWithoutIt) {
    for (int model : {48, 3}) {
        SCOPED_TRACE(model);
        Boot(model);
        conf().if1 = model == 3; // on the +3 only after a model switch
        Tstates = 0;
        OutByte(0x00EF, 0x12);
        OutByte(0x00E7, 0x34);
        EXPECT_EQ(InByte(0x00EF), 0xFF);
        EXPECT_EQ(InByte(0x00E7), 0xFF);
        EXPECT_EQ(spy::Log(), Lines{});
    }
}

TEST_F(Ports, MultifacePagesInAndOut) {
    struct Case {
        int model;
        uint8_t last7ffd;
        uint8_t pageIn;
        int basicRom;
    } cases[] = {
        {128, 0x00, 0x7F, 1},
        {128, 0x08, 0xFF, 1},
        {48, 0x00, 0x7F, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << int{c.last7ffd});
        Boot(c.model);
        conf().mf128 = true;
        Last0x7FFD = c.last7ffd;
        EXPECT_EQ(InByte(0x00BF), c.pageIn);
        EXPECT_EQ(RealPageNumbers[0], 3);
        EXPECT_EQ(ReadByte(0), 3);
        EXPECT_EQ(InByte(0x003F), 0xFF);
        EXPECT_EQ(RealPageNumbers[0], c.basicRom);
        EXPECT_TRUE(MapConsistent());
    }
}

TEST_F(Ports, MultifacePortsAreQuietWithoutIt) {
    for (int model : {128, 3}) {
        SCOPED_TRACE(model);
        Boot(model);
        conf().mf128 = model == 3; // on the +3 only after a model switch
        Tstates = 0;
        EXPECT_EQ(InByte(0x00BF), 0xFF);
        EXPECT_EQ(InByte(0x003F), 0xFF);
        EXPECT_EQ(Map(), (std::vector<int>{0, 9, 6, 4}));
    }
}

// Puts the loop's clock at frame T-state t of the model's frame.
void AtFrameTstate(int model, int t) {
    const ula::Timing& timing = ula::TimingOf(model);
    linesPerFrame = timing.linesPerFrame;
    cyclesPerLine = timing.tstatesPerLine;
    cyclesPerFrame = timing.frameTstates;
    Tstates = t;
}

// An unattached port reads the byte the ULA is reading from the displayed
// screen at the I/O cycle's last T-state (the cycle starts 3 T-states
// earlier), 0xFF in the border and in the idle half of each 8 T-states.
TEST_F(Ports, UnconnectedBusShowsTheByteTheUlaReads) {
    struct Case {
        int model;
        int at;     // frame T-state of the read
        int offset; // in the screen page; -1: none, the bus reads 0xFF
    } cases[] = {
        {48, 0, -1},
        {48, 14337, -1},
        {48, 14338, 0x0000},
        {48, 14339, 0x1800},
        {48, 14340, 0x0001},
        {48, 14341, 0x1801},
        {48, 14342, -1},
        {48, 14345, -1},
        {48, 14346, 0x0002},
        {48, 14338 + 120, 0x001E},
        {48, 14338 + 123, 0x181F},
        {48, 14338 + 124, -1},
        {48, 14338 + 224, 0x0100},
        {48, 14338 + 224 * 8 + 1, 0x1820},
        {48, 14338 + 224 * 64, 0x0800},
        {48, 14338 + 224 * 191 + 3, 0x1AE1},
        {48, 14338 + 224 * 192, -1},
        {128, 14365, -1},
        {128, 14366, 0x0000},
        {128, 14367, 0x1800},
        {128, 14366 + 228, 0x0100},
        {128, 14366 + 228 * 191 + 121, 0x1AFE},
        {128, 70907, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " at " << c.at);
        Boot(c.model);
        for (int i = 0; i < 0x1B00; ++i)
            RealMemory[9][i] = static_cast<uint8_t>(i * 7 + i / 256);
        AtFrameTstate(c.model, c.at - 3);
        const uint8_t expected = c.offset < 0 ? 0xFF : RealMemory[9][c.offset];
        EXPECT_EQ(InByte(0x00FF), expected);
        EXPECT_EQ(InByte(0x40FB), expected);
        EXPECT_EQ(InByte(0x00F9), expected);
    }
}

TEST_F(Ports, UnconnectedBusReadsTheDisplayedScreen) {
    Boot(128);
    RealMemory[9][0x1800] = 0x45;
    RealMemory[11][0x1800] = 0x71;
    AtFrameTstate(128, 14367 - 3);
    EXPECT_EQ(InByte(0x00FF), 0x45);
    OutByte(0x7FFD, 0x08); // the shadow screen, bank 7
    EXPECT_EQ(InByte(0x00FF), 0x71);
}

// On the 128K a read from an address that decodes as the paging port
// latches the byte on the data bus as a write: for 0x7FFD the floating bus
// (a screen byte, or 0xFF in the border, which locks the paging), for
// 0x7FFC the ULA's keyboard byte. The +3 pages only on writes.
TEST_F(Ports, ReadingThe128KPagingPortWritesTheBusByteToIt) {
    struct Case {
        int model;
        uint16_t port;
        int at;       // frame T-state of the read's last T-state
        int value;    // the byte read
        int last7ffd; // the paging latch after it
        int bank;     // page at 0xC000
    } cases[] = {
        {128, 0x7FFD, 14366, 0x13, 0x13, 7},  // bitmap byte: bank 3, ROM 1
        {128, 0x7FFD, 14367, 0x06, 0x06, 10}, // attribute: bank 6, ROM 0
        {128, 0x3FFD, 14366, 0x13, 0x13, 7},  // A15 and A1 low
        {128, 0x7FFD, 100, 0xFF, 0xFF, 11},   // the border: bank 7, locked
        {128, 0x7FFC, 100, 0xBF, 0xBF, 11},   // the keyboard, no key held
        {128, 0xFFFD, 14366, 0xFF, 0x00, 4},  // A15 high: the sound chip
        {128, 0x7FFF, 14366, 0x13, 0x00, 4},  // A1 high: no paging
        {3, 0x7FFD, 14366, 0xFF, 0x00, 4},    // the +3's gate array: no
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.model << " " << std::hex << c.port << std::dec << " at " << c.at);
        Boot(c.model);
        PSG[Last0xFFFD] = 0xFF;
        RealMemory[9][0x0000] = 0x13;
        RealMemory[9][0x1800] = 0x06;
        AtFrameTstate(c.model, c.at - 3);
        EXPECT_EQ(InByte(c.port), c.value);
        EXPECT_EQ(Last0x7FFD, c.last7ffd);
        EXPECT_EQ(Map()[3], c.bank);
        EXPECT_TRUE(MapConsistent());
    }
    // Locked: a later read changes nothing. (The shadow screen, bank 7, is
    // the one the ULA reads now.)
    Boot(128);
    AtFrameTstate(128, 100);
    InByte(0x7FFD);
    RealMemory[11][0x0000] = 0x13;
    AtFrameTstate(128, 14366 - 3);
    EXPECT_EQ(InByte(0x7FFD), 0x13);
    EXPECT_EQ(Last0x7FFD, 0xFF);
    EXPECT_EQ(ScreenSelect, 11);
}

// The +2A/+3: only the printer port's decode with A0 high, while the paging
// is unlocked; a screen byte with bit 0 set, or in the border the last byte
// of contended memory the processor read or wrote (none yet: 0xFF).
TEST_F(Ports, Plus3FloatingBusOnItsOwnPorts) {
    struct Case {
        uint16_t port;
        int at;
        uint8_t last7ffd;
        int expected;
    } cases[] = {
        {0x0FFD, 14366, 0x00, 0x45}, {0x0021, 14367, 0x00, 0x71}, {0x00FD, 14368, 0x00, 0x13},
        {0x0FFD, 14370, 0x00, 0xFF}, {0x0FFD, 100, 0x00, 0xFF},   {0x0FFD, 14366, 0x20, 0xFF},
        {0x00FF, 14366, 0x00, 0xFF}, {0x1FFD, 14366, 0x00, 0xFF}, {0x7FFD, 14366, 0x00, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.port << std::dec << " at " << c.at);
        Boot(3);
        RealMemory[9][0x0000] = 0x44;
        RealMemory[9][0x1800] = 0x71;
        RealMemory[9][0x0001] = 0x12;
        Last0x7FFD = c.last7ffd;
        AtFrameTstate(3, c.at - 3);
        EXPECT_EQ(InByte(c.port), c.expected);
    }
}

} // namespace
} // namespace qelo::test
