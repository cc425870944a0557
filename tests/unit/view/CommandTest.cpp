// Function keys, the context menu and the command events drained by
// CheckEvents; the model alert and the file dialog.
#include "host/ZXDisplay.h"
#include "host/kit/Alert.h"
#include "host/kit/Application.h"
#include "host/kit/InterfaceDefs.h"
#include "host/kit/Recent.h"
#include "host/kit/headless/Headless.h"
#include "machine/cpu.h"
#include "machine/host.h"
#include "machine/mem.h"
#include "machine/screen.h"
#include "media/tapeport.h"
#include "media/taperecording.h"
#include "session/pacing.h"
#include "tests/support/MainView.h"
#include "tests/support/TapeImages.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using qelo::test::MainView;

namespace {

// Exercises the way from a key, menu choice or dropped file to its effect. Some keys act on the
// window at once, some send a message to the application, and the rest write a code to the view's
// event port. DrainPort takes those codes out for inspection, while CheckEvents carries them out
// as the emulation thread would. What travels as a message needs RunPending first, and dialogs
// take their answers from queues filled beforehand and are recorded in Questions. Modifier keys
// are shared headless state, so a test that sets them clears them again.
struct RecordingApp : BApplication {
    RecordingApp() : BApplication("application/x-vnd.mlw-qelo") {}
    void MessageReceived(BMessage* m) override { received.push_back(m->what); }
    void AboutRequested() override { received.push_back(B_ABOUT_REQUESTED); }
    std::vector<uint32_t> received;
};

// Function keys all send the same character, 0x10, and are told apart by the raw key code alone.
void FunctionKey(MainView& v, int32_t raw) {
    v.Key(true, "\x10", raw);
    v.Key(false, "\x10", raw);
}

} // namespace

TEST(Commands, FunctionKeysWriteTheirCodesInOrder) {
    RecordingApp app;
    MainView v;
    // Of the twelve keys nine reach the port. F5 and F6 act on the window, and F1 goes to the
    // application as kCmdToggleKeyboard.
    for (int32_t raw = B_F1_KEY; raw <= B_F12_KEY; ++raw)
        FunctionKey(v, raw);
    FunctionKey(v, 0x0e); // print screen: nothing
    EXPECT_EQ(v.DrainPort(), (std::vector<uint32_t>{kCmdNmi, kCmdSaveSnapshot, kCmdLoadSnapshot,
                                                    kCmdDiskA, kCmdDiskB, kCmdSelectModel,
                                                    kCmdScreenDump, kCmdReset, kCmdQuit}));
    // The application's message is only queued so far; without this call nothing would have been
    // received.
    kit::headless::RunPending();
    EXPECT_EQ(app.received, std::vector<uint32_t>{kCmdToggleKeyboard});
}

TEST(Commands, PauseSpeedAndFullScreenActOnTheWindowAtOnce) {
    MainView v;
    EXPECT_FALSE(Paused());
    FunctionKey(v, B_F5_KEY);
    EXPECT_TRUE(Paused());
    FunctionKey(v, B_F5_KEY);
    EXPECT_FALSE(Paused());
    std::vector<int> speeds;
    for (int i = 0; i < 4; ++i) {
        FunctionKey(v, B_F6_KEY);
        speeds.push_back(PacingSpeed());
    }
    // 0 stands for unlimited, and the fourth press wraps round to 1, the normal speed.
    EXPECT_EQ(speeds, (std::vector<int>{2, 5, 0, 1})) << "normal, 2x, 5x, unlimited, normal";
    // Both bits are set, the general one and the one for the left key, as a real left Control key
    // reports them.
    kit::headless::SetModifiers(B_CONTROL_KEY | B_LEFT_CONTROL_KEY);
    FunctionKey(v, B_F11_KEY);
    EXPECT_TRUE(v.window()->IsFullScreen());
    FunctionKey(v, B_F11_KEY);
    EXPECT_FALSE(v.window()->IsFullScreen());
    // Has to be cleared before the last press, or F11 would switch to full screen again instead of
    // asking for a reset.
    kit::headless::SetModifiers(0);
    EXPECT_TRUE(v.DrainPort().empty()) << "Control+F11 is no reset; none of them waits a frame";
    FunctionKey(v, B_F11_KEY);
    EXPECT_EQ(v.DrainPort(), std::vector<uint32_t>{kCmdReset});
}

TEST(Commands, ADroppedSnapshotLoadsAndOtherFilesAreExplained) {
    MainView v;
    ASSERT_EQ(ReadROMs(), 0);
    qelo::test::TempDir dir;
    // A 48K SNA whose PC (popped from the stack) is 0x8000.
    std::vector<unsigned char> sna(27 + 49152, 0);
    sna[23] = 0x00;
    sna[24] = 0x7F; // SP 0x7F00
    sna[25] = 1;    // IM 1
    // RAM address a lies at 27 + a - 0x4000, so the stack at 0x7F00 is at offset 16155. The low
    // byte comes first: 0x00, then 0x80, make 0x8000.
    sna[27 + 0x7F00 - 0x4000] = 0x00;
    sna[27 + 0x7F01 - 0x4000] = 0x80;
    qelo::test::WriteFile(dir.file("game.sna"), sna);
    v.window()->DispatchDroppedFiles({dir.file("game.sna")});
    // Hands the drop on to the event port; CheckEvents then opens the file.
    kit::headless::RunPending();
    testing::internal::CaptureStderr();
    CheckEvents();
    const std::string loaded = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Cpu.PC, 0x8000) << loaded;
    // Two files in one drop, neither of which can be opened on a running 48K machine; each gets a
    // message of its own.
    v.window()->DispatchDroppedFiles({dir.file("c.mdr"), dir.file("d.dsk")});
    kit::headless::RunPending();
    testing::internal::CaptureStderr();
    CheckEvents();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("c.mdr>: give it at start with --m1"), std::string::npos) << err;
    EXPECT_NE(err.find("d.dsk>: disks need the +3"), std::string::npos) << err;
}

TEST(Commands, AFullPortDropsInsteadOfWaiting) {
    MainView v;
    for (int i = 0; i < 150; ++i)
        v.Key(true, "\x10", B_F2_KEY); // a held F2 repeats
    // The port holds 100 codes and the other 50 presses are lost. Nothing drains it meanwhile, so
    // a write that waited for room would hang this test.
    EXPECT_EQ(v.DrainPort().size(), 100u);
}

TEST(Commands, TenNmisInOneFrame) {
    MainView v;
    Cpu.SP = 0x8000;
    Cpu.PC = 0x1234;
    for (int i = 0; i < 10; ++i)
        FunctionKey(v, B_F2_KEY);
    CheckEvents();
    // Each NMI pushes a two-byte return address, so ten of them take SP from 0x8000 to 0x7FEC. One
    // CheckEvents serves them all, none merged or left for later.
    EXPECT_EQ(Cpu.SP, 0x8000 - 20);
    EXPECT_EQ(Cpu.PC, 0x0066);
    CheckEvents(); // nothing left
    EXPECT_EQ(Cpu.SP, 0x8000 - 20);
}

TEST(Commands, ContextMenuOffersAboutAndTheKeys) {
    RecordingApp app;
    MainView v;
    // Each menu that opens takes one answer, so the first right click chooses NMI and the second
    // About.
    kit::headless::QueueMenuAnswer("NMI");
    kit::headless::QueueMenuAnswer("About Qelo");
    for (int i = 0; i < 2; ++i)
        v.window()->DispatchMouseDown(BPoint(50, 50), B_SECONDARY_MOUSE_BUTTON, 1);
    v.window()->DispatchMouseDown(BPoint(50, 50), B_PRIMARY_MOUSE_BUTTON, 1); // no menu
    kit::headless::RunPending();
    const auto q = kit::headless::Questions();
    // Two menus for three clicks: the primary button opened none.
    ASSERT_EQ(q.size(), 2u);
    // Items of a submenu are listed by their path, with a slash between the levels.
    EXPECT_EQ(q[0].choices, (std::vector<std::string>{"About Qelo",
                                                      "Load snapshot…",
                                                      "Open recent/No recent files",
                                                      "Save snapshot…",
                                                      "Disk image for drive A…",
                                                      "Disk image for drive B…",
                                                      "Save screen dump…",
                                                      "Insert tape…",
                                                      "Play or stop the tape",
                                                      "Rewind the tape",
                                                      "Record to a new tape…",
                                                      "Tape deck",
                                                      "Pause",
                                                      "Speed: 2×",
                                                      "Sound off",
                                                      "Full screen",
                                                      "Show or hide the keyboard",
                                                      "Joystick/Interface/None",
                                                      "Joystick/Interface/Kempston",
                                                      "Joystick/Interface/Sinclair 1 (keys 6 to 0)",
                                                      "Joystick/Interface/Sinclair 2 (keys 1 to 5)",
                                                      "Joystick/Interface/Cursor (Protek, AGF)",
                                                      "Joystick/Interface/Fuller",
                                                      "Joystick/Joystick keys type nothing else",
                                                      "NMI",
                                                      "Select memory model…",
                                                      "Reset",
                                                      "Quit"}));
    EXPECT_EQ(q[0].marked, std::vector<std::string>{"Joystick/Interface/Kempston"});
    // The two choices go different ways: NMI to the port for the emulation thread, About to the
    // application as a message.
    EXPECT_EQ(v.DrainPort(), std::vector<uint32_t>{kCmdNmi});
    EXPECT_EQ(app.received, std::vector<uint32_t>{B_ABOUT_REQUESTED});
}

// The menu's joystick items reach the emulation thread, which plugs in the
// interface chosen and switches the keys-only setting; the menu then marks
// what is in use.
TEST(Commands, TheMenuChoosesTheJoystickInterface) {
    MainView v;
    kit::headless::QueueMenuAnswer("Joystick/Interface/Fuller");
    kit::headless::QueueMenuAnswer("Joystick/Joystick keys type nothing else");
    kit::headless::QueueMenuAnswer("");
    // The steps have to alternate: the choice is delivered, then CheckEvents applies it, and only
    // then does the next menu show it. The third menu is opened just to read the marks.
    for (int i = 0; i < 3; ++i) {
        v.window()->DispatchMouseDown(BPoint(50, 50), B_SECONDARY_MOUSE_BUTTON, 1);
        kit::headless::RunPending();
        CheckEvents();
    }
    // Counted in menu order from None as 0, Fuller is 5.
    EXPECT_EQ(v.conf().joyInterface, 5);
    EXPECT_TRUE(v.conf().joyKeysOnly);
    const auto q = kit::headless::Questions();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[2].marked, (std::vector<std::string>{"Joystick/Interface/Fuller",
                                                     "Joystick/Joystick keys type nothing else"}));
}

// "Open recent" lists the files used, newest first, by name; choosing one
// opens it as a dropped file is opened.
TEST(Commands, TheMenuOpensARecentFile) {
    MainView v;
    kit::AddRecentFile("/games/old.tap", "application/x-spectrum-tap");
    kit::AddRecentFile("/games/new.z80", "application/x-spectrum-z80");
    // Using old.tap again moves it in front of new.z80, which had been the newest.
    kit::AddRecentFile("/games/old.tap", "application/x-spectrum-tap");
    kit::headless::QueueMenuAnswer("Open recent/new.z80");
    v.window()->DispatchMouseDown(BPoint(50, 50), B_SECONDARY_MOUSE_BUTTON, 1);
    kit::headless::RunPending();
    const auto q = kit::headless::Questions();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].choices[2], "Open recent/old.tap");
    EXPECT_EQ(q[0].choices[3], "Open recent/new.z80");
    std::vector<std::string> paths;
    int32_t code = 0;
    char data[256];
    // The path travels as data along with the code, so the port is read by hand here. The count is
    // asked first because read_port waits when the port is empty.
    while (port_count(v.view()->EventPort()) > 0) {
        const ssize_t n = read_port(v.view()->EventPort(), &code, data, sizeof data);
        if (code == int32_t(kCmdOpenFile) && n > 0) paths.emplace_back(data);
    }
    EXPECT_EQ(paths, std::vector<std::string>{"/games/new.z80"});
}

TEST(Commands, ControlF5SwitchesTheSoundOffAndOn) {
    MainView v;
    ASSERT_TRUE(v.conf().sound);
    kit::headless::SetModifiers(B_CONTROL_KEY | B_LEFT_CONTROL_KEY);
    for (const bool on : {false, true}) {
        FunctionKey(v, B_F5_KEY);
        // Unlike pause, the sound setting changes only when the emulation side takes the code from
        // the port.
        CheckEvents();
        EXPECT_EQ(v.conf().sound, on);
    }
    kit::headless::SetModifiers(0);
    EXPECT_FALSE(Paused()) << "Control+F5 is no pause";
}

// Control+F8 plays the tape in the deck and stops it again; Control+F9
// rewinds it. The deck's own tests show what playing does.
TEST(Commands, ControlKeysDriveTheTapeDeck) {
    MainView v;
    qelo::test::TempDir dir;
    const std::string tone = dir.file("tone");
    // Two tone blocks, so that there is a second block to rewind from.
    qelo::test::WriteFile(tone, qelo::test::TapeImage().Tone(2168, 100).Tone(100, 2).Write());
    ASSERT_TRUE(InsertTape(tone.c_str()));
    kit::headless::SetModifiers(B_CONTROL_KEY | B_LEFT_CONTROL_KEY);
    FunctionKey(v, B_F8_KEY);
    CheckEvents();
    EXPECT_TRUE(Deck.Playing());
    FunctionKey(v, B_F8_KEY);
    CheckEvents();
    EXPECT_FALSE(Deck.Playing());
    // Moves to the second block by hand; otherwise block 0 could be current without any rewinding.
    Deck.SelectBlock(1, 0);
    FunctionKey(v, B_F9_KEY);
    CheckEvents();
    EXPECT_EQ(Deck.CurrentBlock(), 0);
    kit::headless::SetModifiers(0);
    EXPECT_EQ(TapeStatusNow().name, tone);
    EXPECT_EQ(TapeStatusNow().blocks.size(), 2u);
}

// Control+F6 asks for a new tape file and records into it; again, it stops
// (a recording with no signal writes nothing). The recorder's own tests
// show what a signal makes.
TEST(Commands, ControlF6RecordsIntoANewTapeAndStops) {
    MainView v;
    const std::string file = v.settings().dir().file("recorded.tzx");
    // One answer for two key presses: the second press stops the recording and must not ask again,
    // as the single question below confirms.
    kit::headless::QueueFileAnswer(file);
    kit::headless::SetModifiers(B_CONTROL_KEY | B_LEFT_CONTROL_KEY);
    FunctionKey(v, B_F6_KEY);
    CheckEvents();
    EXPECT_TRUE(Recording());
    EXPECT_EQ(TapeStatusNow().recording, file);
    testing::internal::CaptureStderr();
    FunctionKey(v, B_F6_KEY);
    CheckEvents();
    const std::string messages = testing::internal::GetCapturedStderr();
    kit::headless::SetModifiers(0);
    EXPECT_FALSE(Recording());
    EXPECT_TRUE(TapeStatusNow().recording.empty());
    EXPECT_NE(messages.find("nothing was recorded"), std::string::npos) << messages;
    // The chosen file is not created when recording starts, so an empty recording leaves nothing
    // behind.
    EXPECT_FALSE(std::filesystem::exists(file));
    const auto q = kit::headless::Questions();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].kind, kit::headless::Question::kSavePanel);
    EXPECT_FALSE(Paused()) << "Control+F6 is no speed change";
}

TEST(Commands, ModelAlertSwitchesWithAReset) {
    MainView v;
    ASSERT_EQ(ReadROMs(), 0);
    // A mark that only a reset would change, to tell it from a choice that does nothing.
    Cpu.PC = 0x1234;
    // An answer is the index of the button: 0 is "48", 1 is "128", 2 is "+3".
    kit::headless::QueueAlertAnswer(0); // "48": already the model, nothing happens
    kit::headless::QueueAlertAnswer(1); // "128"
    FunctionKey(v, B_F9_KEY);
    CheckEvents();
    EXPECT_EQ(v.conf().machine, 48);
    EXPECT_EQ(Cpu.PC, 0x1234);
    FunctionKey(v, B_F9_KEY);
    CheckEvents();
    EXPECT_EQ(v.conf().machine, 128);
    // The switch to the 128 started the machine again from address 0.
    EXPECT_EQ(Cpu.PC, 0x0000);
    FunctionKey(v, B_F9_KEY); // no answer left: cancelled, nothing happens
    CheckEvents();
    EXPECT_EQ(v.conf().machine, 128);
    const auto q = kit::headless::Questions();
    // The cancelled alert counts too: it was shown, but changed nothing.
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].title, "");
    EXPECT_EQ(q[0].text, "Select memory model.");
    EXPECT_EQ(q[0].choices, (std::vector<std::string>{"48", "128", "+3"}));
}

TEST(Commands, DiskKeysAskOnlyOnThePlus3) {
    {
        // The inner block ends this 48K machine and its window before the +3 below is built.
        MainView v;
        FunctionKey(v, B_F7_KEY);
        FunctionKey(v, B_F8_KEY);
        CheckEvents();
        EXPECT_TRUE(kit::headless::Questions().empty());
    }
    MainView v({"--machine", "3"});
    FunctionKey(v, B_F7_KEY);
    FunctionKey(v, B_F8_KEY);
    CheckEvents();
    const auto q = kit::headless::Questions();
    // No answers are queued, so the first panel is cancelled, and the second is still shown.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].kind, kit::headless::Question::kOpenPanel);
    EXPECT_EQ(q[0].title, "Disk image for drive A");
    EXPECT_EQ(q[1].title, "Disk image for drive B");
}

TEST(Commands, SnapshotAndDumpQuestions) {
    MainView v;
    FunctionKey(v, B_F3_KEY);
    FunctionKey(v, B_F4_KEY);
    FunctionKey(v, B_F10_KEY);
    // One call works through all three codes in the order pressed; each unanswered panel counts as
    // cancelled and does not hold up the next.
    CheckEvents();
    const auto q = kit::headless::Questions();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].kind, kit::headless::Question::kSavePanel);
    EXPECT_EQ(q[0].title, "Name of snapshot to save");
    EXPECT_EQ(q[1].kind, kit::headless::Question::kOpenPanel);
    EXPECT_EQ(q[1].title, "Name of snapshot to load");
    EXPECT_EQ(q[2].kind, kit::headless::Question::kSavePanel);
    EXPECT_EQ(q[2].title, "Name of screen dump to save");
}

TEST(Commands, ScreenDumpIsWrittenWhereTheDialogSays) {
    MainView v;
    const std::string dump = v.settings().dir().file("shot.scr");
    kit::headless::QueueFileAnswer(dump);
    FunctionKey(v, B_F10_KEY);
    CheckEvents();
    // A Spectrum screen is 32 * 192 = 6144 bytes of pixels plus 32 * 24 = 768 bytes of attributes.
    EXPECT_EQ(qelo::test::ReadFile(dump).size(), 6912u);
}

TEST(FileDialog, AnswersCancelAndTheRememberedFolder) {
    MainView v;
    const std::string dir = v.settings().dir().path();
    const std::string start = v.conf().CurrentDir();
    kit::headless::QueueFileAnswer(dir + "/game.z80");
    // The file is never written in this test: Dialog gives back the path chosen without asking
    // that it exists.
    const char* name = Dialog("Name of snapshot to load", false);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, (dir + "/game.z80").c_str());
    // The next panel opens where the first was left, and the setting follows.
    kit::headless::QueueFileCancel();
    EXPECT_EQ(Dialog("Enter file name for load", false), nullptr);
    // A save panel gives a new name in an existing folder.
    kit::headless::QueueFileAnswer(dir + "/new file.sna");
    // The second argument selects a save panel, seen below as kSavePanel for q[2].
    EXPECT_STREQ(Dialog("Name of snapshot to save", true), (dir + "/new file.sna").c_str());
    // Cancelled far away: that folder is remembered all the same.
    kit::headless::QueueFileCancel("/");
    EXPECT_EQ(Dialog("Enter file name for load", false), nullptr);
    EXPECT_EQ(Dialog("Enter file name for load", false), nullptr); // no answer left
    const auto q = kit::headless::Questions();
    ASSERT_EQ(q.size(), 5u);
    // q[1] is the panel after the first answer, so it opens in the folder of game.z80; q[4]
    // follows the one cancelled in "/" and opens there.
    EXPECT_EQ(q[1].directory, dir);
    EXPECT_EQ(q[2].kind, kit::headless::Question::kSavePanel);
    EXPECT_EQ(q[4].directory, "/");
    EXPECT_EQ(v.conf().CurrentDir(), "/");
}

TEST(FileDialog, NoPanelOnceQuestionsAreClosed) {
    MainView v;
    kit::headless::QueueFileAnswer("/tmp/x.sna");
    // After this Dialog returns nullptr at once: the queued answer is not used and no panel is
    // recorded, so a closing program is not held up by a question.
    CloseAllQuestions();
    EXPECT_EQ(Dialog("Name of snapshot to load", false), nullptr);
    EXPECT_TRUE(kit::headless::Questions().empty());
}
