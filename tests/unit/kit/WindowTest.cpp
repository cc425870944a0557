// Loopers, windows and views on the headless backend.
#include "host/kit/Window.h"
#include "host/kit/Alert.h"
#include "host/kit/Application.h"
#include "host/kit/Bitmap.h"
#include "host/kit/FilePanel.h"
#include "host/kit/InterfaceDefs.h"
#include "host/kit/Menu.h"
#include "host/kit/Screen.h"
#include "host/kit/View.h"
#include "host/kit/headless/Headless.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace {

// A view that records what it is told.
class ProbeView : public BView {
  public:
    // The pulse flag asks for Pulse calls, and following all sides makes the view grow with its
    // window, which the resize test relies on.
    explicit ProbeView(BRect frame)
        : BView(frame, "probe", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_PULSE_NEEDED) {}
    void Draw(BRect update) override { draws.push_back(update); }
    void KeyDown(const char* bytes, int32 n) override { Note("down", bytes, n); }
    void KeyUp(const char* bytes, int32 n) override { Note("up", bytes, n); }
    void Pulse() override { ++pulses; }
    void MouseDown(BPoint where) override {
        clicks.push_back(where);
        // MouseDown is given just the point, so the button has to be taken from the message the
        // window is handling at that moment.
        buttons = Window()->CurrentMessage()->GetInt32("buttons", 0);
    }
    // Makes one line per key event, such as "down Q key=39 mods=257", so that a whole sequence can
    // be compared at once. A field that is absent shows as -1, which differs from a real 0. The
    // text is built from n bytes and does not rely on a closing zero.
    void Note(const char* what, const char* bytes, int32 n) {
        const BMessage* m = Window()->CurrentMessage();
        events.push_back(std::string(what) + " " + std::string(bytes, n) +
                         " key=" + std::to_string(m->GetInt32("key", -1)) +
                         " mods=" + std::to_string(m->GetInt32("modifiers", -1)));
    }
    std::vector<BRect> draws;
    std::vector<std::string> events;
    std::vector<BPoint> clicks;
    int32 buttons = 0;
    int pulses = 0;
};

struct Fixture : ::testing::Test {
    // The frame is inclusive, so 100 to 415 by 100 to 351 makes a picture of 316 x 252.
    BWindow* window = new BWindow(BRect(100, 100, 415, 351), "test", B_TITLED_WINDOW,
                                  B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
    ProbeView* view = new ProbeView(window->Bounds());
    // The focus is given before the window is shown, as key events go to the focus view.
    void SetUp() override {
        window->AddChild(view);
        view->MakeFocus(true);
        window->Show();
    }
    void TearDown() override {
        // Quit needs the lock and destroys the window along with the view added to it. Nothing may
        // touch either one afterwards, and so there is no Unlock or delete.
        if (window->Lock()) window->Quit(); // the window and its view go
    }
};

uint32 PixelAt(BWindow* w, int x, int y) {
    // Takes a fresh copy of the window's picture on each call, whose rows lie one after another
    // without padding.
    const BWindow::Picture p = kit::headless::CopyPicture(w);
    return p.pixels[size_t(y) * p.width + x];
}

} // namespace

using WindowTest = Fixture;

TEST_F(WindowTest, ShowDrawsTheWholeViewAndActivates) {
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 315, 251));
    const BWindow::Picture p = kit::headless::CopyPicture(window);
    EXPECT_EQ(p.width, 316);
    EXPECT_EQ(p.height, 252);
    // Showing the window has to cause exactly one draw that covers the whole view.
    ASSERT_EQ(view->draws.size(), 1u);
    EXPECT_EQ(view->draws[0], BRect(0, 0, 315, 251));
    EXPECT_TRUE(window->IsActive());
    EXPECT_FALSE(window->IsHidden());
    EXPECT_TRUE(kit::headless::IsShown(window));
}

TEST_F(WindowTest, FillRectAndDrawBitmapReachThePicture) {
    // Drawing from outside the window's own handlers needs its lock, and the pixels are checked
    // after it has been released.
    ASSERT_TRUE(window->Lock());
    view->SetHighColor(0, 0, 0xBF);
    view->FillRect(BRect(0, 0, 315, 29));
    view->FillRect(BRect(0, 0, 29, 251));
    BBitmap bitmap(BRect(0, 0, 255, 191), B_CMAP8);
    const uint8 red = BScreen().IndexForColor(0xFF, 0, 0);
    static_cast<uint8*>(bitmap.Bits())[0] = red;
    // Copies eight pixels of the first row to (30, 30). Just the first was set to red, so (31, 30)
    // comes out black, and the blue bands end at 29 and stay untouched.
    view->DrawBitmapAsync(&bitmap, BRect(0, 0, 7, 0), BRect(30, 30, 37, 30));
    window->Unlock();
    EXPECT_EQ(PixelAt(window, 0, 0), 0x0000BFu);
    EXPECT_EQ(PixelAt(window, 29, 29), 0x0000BFu);
    EXPECT_EQ(PixelAt(window, 30, 30), 0xFF0000u);
    EXPECT_EQ(PixelAt(window, 31, 30), 0x000000u);
    EXPECT_GE(kit::headless::FlushCount(window), 1);
    const auto records = kit::headless::DrawRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().kind, kit::backend::DrawRecord::kDrawBitmap);
    EXPECT_EQ(records.back().source, BRect(0, 0, 7, 0));
    EXPECT_EQ(records.back().destination, BRect(30, 30, 37, 30));
}

// Two by two pixels fill the four by four from 10 to 13, so each source pixel becomes a square of
// two. The corners stay exact colours, which shows that nothing is blended.
TEST_F(WindowTest, ScaledBitmapStretches) {
    BBitmap bitmap(BRect(0, 0, 1, 1), B_RGB32);
    // Treating the pixels as one array works because a row of two takes eight bytes and needs no
    // padding; px[2] therefore starts the second row.
    uint32* px = static_cast<uint32*>(bitmap.Bits());
    px[0] = 0x112233;
    px[1] = 0x445566;
    px[2] = 0x778899;
    px[3] = 0xAABBCC;
    ASSERT_TRUE(window->Lock());
    view->DrawBitmap(&bitmap, BRect(10, 10, 13, 13));
    window->Unlock();
    EXPECT_EQ(PixelAt(window, 10, 10), 0x112233u);
    EXPECT_EQ(PixelAt(window, 11, 11), 0x112233u);
    EXPECT_EQ(PixelAt(window, 12, 10), 0x445566u);
    EXPECT_EQ(PixelAt(window, 13, 13), 0xAABBCCu);
    EXPECT_EQ(PixelAt(window, 10, 12), 0x778899u);
}

TEST_F(WindowTest, KeysReachTheFocusViewWithTheirFields) {
    kit::headless::PressKey(window, 0x27);
    kit::headless::ReleaseKey(window, 0x27);
    kit::headless::PressKey(window, 0x4b); // left shift: no event, state only
    EXPECT_EQ(modifiers(), uint32(B_SHIFT_KEY | B_LEFT_SHIFT_KEY));
    kit::headless::PressKey(window, 0x27);
    kit::headless::ReleaseKey(window, 0x4b);
    kit::headless::PressKey(window, B_F2_KEY);
    // Sends bytes that no US key gives, the two bytes of one UTF-8 character, along with key 0x29.
    // The view has to receive both bytes.
    kit::headless::SendKey(window, true, "\xc3\xa9", 0x29);
    // The mods value 257 is the shift bit and the left shift bit together. Shift itself leaves no
    // line, and the events after its release are back at 0.
    const std::vector<std::string> expected = {"down q key=39 mods=0", "up q key=39 mods=0",
                                               "down Q key=39 mods=257", "down \x10 key=3 mods=0",
                                               "down \xc3\xa9 key=41 mods=0"};
    EXPECT_EQ(view->events, expected);
}

TEST_F(WindowTest, PulsesAndMouse) {
    kit::headless::Pulse(window);
    kit::headless::Pulse(window);
    EXPECT_EQ(view->pulses, 2);
    window->DispatchMouseDown(BPoint(40, 50), B_SECONDARY_MOUSE_BUTTON, 1);
    ASSERT_EQ(view->clicks.size(), 1u);
    EXPECT_EQ(view->clicks[0], BPoint(40, 50));
    // The button reaches the view through the message's "buttons" field.
    EXPECT_EQ(view->buttons, int32(B_SECONDARY_MOUSE_BUTTON));
}

TEST_F(WindowTest, MovesAndResizesNotify) {
    // Keeps the arguments of the two notifications so that they can be compared with what was
    // asked for.
    struct Moves : BWindow {
        Moves()
            : BWindow(BRect(300, 300, 399, 349), "k", B_FLOATING_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
                      B_AVOID_FOCUS) {}
        void FrameMoved(BPoint p) override { moved = p; }
        void FrameResized(float w, float h) override { size = BPoint(w, h); }
        BPoint moved, size;
    };
    Moves* w = new Moves;
    ProbeView* v = new ProbeView(w->Bounds());
    w->AddChild(v);
    w->Show();
    // The flag to avoid the focus keeps the new window inactive although it was shown last, so the
    // fixture's window stays active.
    EXPECT_FALSE(w->IsActive()); // avoids the focus
    EXPECT_TRUE(window->IsActive());
    w->MoveTo(310, 320);
    EXPECT_EQ(w->moved, BPoint(310, 320));
    // The arguments are inclusive extents: 199 by 99 gives a picture 200 pixels wide. The view
    // follows all sides, so it takes the new size and is drawn again in full.
    w->ResizeTo(199, 99);
    EXPECT_EQ(w->size, BPoint(199, 99));
    EXPECT_EQ(v->Bounds(), BRect(0, 0, 199, 99));
    EXPECT_EQ(v->draws.back(), BRect(0, 0, 199, 99));
    EXPECT_EQ(kit::headless::CopyPicture(w).width, 200);
    ASSERT_TRUE(w->Lock());
    // Made with new because Quit destroys it, as the fixture does with its own window.
    w->Quit();
}

TEST_F(WindowTest, QuitRequestedPostedAndServed) {
    struct Refuses : BWindow {
        Refuses() : BWindow(BRect(0, 0, 9, 9), "r", B_TITLED_WINDOW, 0) {}
        // Refuses the first request and agrees to the second.
        bool QuitRequested() override { return ++asked > 1; }
        int asked = 0;
    };
    Refuses* r = new Refuses;
    r->Show();
    // The messenger can still be asked about the window once it is gone, when r itself may no
    // longer be used.
    BMessenger m(r);
    r->PostMessage(B_QUIT_REQUESTED);
    // Posting just queues the request; it is served here. After the first round the window is
    // still there, and asked may be read.
    kit::headless::RunPending();
    EXPECT_TRUE(m.IsValid());
    EXPECT_EQ(r->asked, 1);
    r->PostMessage(B_QUIT_REQUESTED);
    kit::headless::RunPending();
    EXPECT_FALSE(m.IsValid());
    // Sending to a window that has gone answers an error instead of reaching freed memory.
    EXPECT_EQ(m.SendMessage(B_QUIT_REQUESTED), B_BAD_VALUE);
}

TEST(Looper, OwnThreadServesMessagesInOrderAndQuits) {
    struct Counter : BLooper {
        Counter() : BLooper("counter", B_NORMAL_PRIORITY, 100) {}
        void MessageReceived(BMessage* m) override {
            seen.push_back(m->what);
            // The test posts 3 last, so this release tells it that the earlier messages have been
            // handled too.
            if (m->what == 3) done.release();
        }
        std::vector<uint32> seen;
        std::binary_semaphore done{0};
    };
    Counter* c = new Counter;
    EXPECT_TRUE(c->IsLocked()); // a new looper is locked by its maker
    // Run starts the looper's thread and gives up the maker's lock, without which the thread could
    // not handle messages.
    c->Run();
    EXPECT_FALSE(c->IsLocked());
    for (uint32 i = 1; i <= 3; ++i)
        ASSERT_EQ(c->PostMessage(i), B_OK);
    c->done.acquire();
    // The vector belongs to the looper's thread, so it is read under the lock. Quit further down
    // needs the same lock.
    ASSERT_TRUE(c->Lock());
    EXPECT_EQ(c->seen, (std::vector<uint32>{1, 2, 3}));
    BMessenger m(c);
    c->Quit();
    EXPECT_FALSE(m.IsValid());
}

// A looper made while its maker holds another one's lock is locked by the
// maker without ordering the two locks: once it runs, another thread may
// take them the other way round (under ThreadSanitizer, which reports any
// inversion it sees, this is the check).
TEST(Looper, MakingOneWhileHoldingAnotherOrdersNoLocks) {
    BLooper* outer = new BLooper("outer");
    outer->Run();
    BLooper* inner = nullptr;
    // This thread takes outer first and then inner, while the test's own thread takes them in the
    // opposite order below. The lock that inner is born with must not count as taken after outer.
    std::thread maker([&] {
        ASSERT_TRUE(outer->Lock());
        inner = new BLooper("inner");
        EXPECT_TRUE(inner->IsLocked());
        ASSERT_TRUE(inner->Lock()); // the maker's own levels nest
        inner->Unlock();
        inner->Run();
        EXPECT_FALSE(inner->IsLocked());
        outer->Unlock();
    });
    // The maker is finished before the locks are taken the other way round, so the two threads
    // never wait for each other here.
    maker.join();
    // A failed ASSERT inside the lambda leaves just the lambda, so the pointer is checked again
    // before it is used.
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(inner->Lock());
    ASSERT_TRUE(outer->Lock());
    outer->Unlock();
    // Inner is quit with its own lock held, after outer has been released. Outer is then locked
    // afresh for its own Quit.
    inner->Quit();
    ASSERT_TRUE(outer->Lock());
    outer->Quit();
}

TEST(Questions, AlertsAnswerFromTheQueueThenCancel) {
    // The answer is the button's index, so 2 picks the third one, "+3". It is used up by the first
    // alert, and the second finds nothing queued and answers -1.
    kit::headless::QueueAlertAnswer(2);
    EXPECT_EQ(
        (new BAlert("", "Select memory model.", "48", "128", "+3", B_WIDTH_AS_USUAL, B_EMPTY_ALERT))
            ->Go(),
        2);
    EXPECT_EQ((new BAlert("", "Again?", "48", "128", "+3"))->Go(), -1);
    const auto q = kit::headless::Questions();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].kind, kit::headless::Question::kAlert);
    EXPECT_EQ(q[0].text, "Select memory model.");
    EXPECT_EQ(q[0].choices, (std::vector<std::string>{"48", "128", "+3"}));
    EXPECT_EQ(q[0].answer, "+3");
    EXPECT_FALSE(q[1].answered);
    // Once questions are closed a queued answer no longer counts: 0 is waiting, yet the alert
    // answers -1.
    CloseAllQuestions();
    kit::headless::QueueAlertAnswer(0);
    EXPECT_EQ((new BAlert("", "closed", "OK"))->Go(), -1);
}

TEST(Questions, FilePanelsSendChoiceThenCancel) {
    struct Collector : BLooper {
        Collector() : BLooper("collector") {}
        void MessageReceived(BMessage* m) override {
            // Joins the message's number and those fields that are present into one line, so the
            // exact order and content of the messages can be compared.
            std::string line = std::to_string(m->what);
            entry_ref ref;
            const char* name = nullptr;
            if (m->FindRef("refs", &ref) == B_OK) line += " refs=" + ref.path;
            if (m->FindRef("directory", &ref) == B_OK) line += " directory=" + ref.path;
            if (m->FindString("name", &name) == B_OK) line += std::string(" name=") + name;
            lines.push_back(line);
            // A panel sends B_CANCEL when it closes, even after a choice. Waiting for it means
            // that the choice has arrived as well.
            if (m->what == B_CANCEL) closed.release();
        }
        std::vector<std::string> lines;
        std::counting_semaphore<8> closed{0};
    };
    qelo::test::TempDir dir;
    Collector* c = new Collector;
    c->Run();
    BMessenger target(c);
    entry_ref start;
    get_ref_for_path("/tmp", &start);
    // The answers are used in the order they are queued: the first for the open panel, the second
    // for the save panel, and the cancel for the open panel's second showing.
    kit::headless::QueueFileAnswer(dir.file("game.z80"));
    kit::headless::QueueFileAnswer(dir.file("new.sna"));
    kit::headless::QueueFileCancel("/");
    BFilePanel open(B_OPEN_PANEL, &target, &start, B_FILE_NODE, false);
    open.Window()->SetTitle("Name of snapshot to load");
    open.Show();
    c->closed.acquire();
    entry_ref left;
    open.GetPanelDirectory(&left);
    // The panel began in /tmp and has moved to the folder of the chosen file. A cancelled panel
    // moves too, to the "/" given with the cancel.
    EXPECT_EQ(left.path, dir.path());
    BFilePanel save(B_SAVE_PANEL, &target, &start, B_FILE_NODE, false);
    save.Show();
    c->closed.acquire();
    open.Show();
    c->closed.acquire();
    open.GetPanelDirectory(&left);
    EXPECT_EQ(left.path, "/");
    ASSERT_TRUE(c->Lock());
    const std::string rrc = std::to_string(B_REFS_RECEIVED), cnc = std::to_string(B_CANCEL),
                      sav = std::to_string(B_SAVE_REQUESTED);
    // Opening sends the file as one ref, while saving sends the directory and the name apart,
    // since the file need not exist yet. The cancelled showing adds a lone cancel, which makes
    // five lines.
    EXPECT_EQ(c->lines, (std::vector<std::string>{
                            rrc + " refs=" + dir.file("game.z80"), cnc,
                            sav + " directory=" + dir.path() + " name=new.sna", cnc, cnc}));
    c->Quit();
    const auto q = kit::headless::Questions();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].title, "Name of snapshot to load");
    // The record holds the folder in which the panel started, not the one it was left in.
    EXPECT_EQ(q[0].directory, "/tmp");
    EXPECT_EQ(q[1].kind, kit::headless::Question::kSavePanel);
}

TEST(Questions, MenusPostTheChosenItem) {
    struct Collector : BLooper {
        Collector() : BLooper("collector") {}
        void MessageReceived(BMessage* m) override {
            what = m->what;
            got.release();
        }
        uint32 what = 0;
        std::binary_semaphore got{0};
    };
    Collector* c = new Collector;
    c->Run();
    BPopUpMenu menu("context");
    menu.AddItem(new BMenuItem("NMI", new BMessage(FourCC("enmi")), "F2"));
    menu.AddSeparatorItem();
    menu.AddItem(new BMenuItem("Reset", new BMessage(FourCC("erst")), "F11"));
    // The target is set after the items have been added, so that it reaches them all.
    menu.SetTargetForItems(c);
    kit::headless::QueueMenuAnswer("Reset");
    menu.Go(BPoint(0, 0));
    // The message is delivered on the collector's thread, so the test waits before it reads what.
    c->got.acquire();
    EXPECT_EQ(c->what, FourCC("erst"));
    menu.Go(BPoint(0, 0)); // no answer: dismissed
    const auto q = kit::headless::Questions();
    ASSERT_EQ(q.size(), 2u);
    // The separator is no choice and does not appear in the list.
    EXPECT_EQ(q[0].choices, (std::vector<std::string>{"NMI", "Reset"}));
    EXPECT_FALSE(q[1].answered);
    ASSERT_TRUE(c->Lock());
    c->Quit();
}

TEST(Application, RunDeliversArgumentsThenReadyToRunAndQuits) {
    struct App : BApplication {
        App() : BApplication("application/x-vnd.test") {}
        void ArgvReceived(int32 argc, char** argv) override {
            for (int32 i = 0; i < argc; ++i)
                order.push_back(std::string("arg ") + argv[i]);
        }
        void ReadyToRun() override {
            order.push_back("ready");
            // Without this request Run would not return. It is posted from ReadyToRun, so the
            // arguments have been delivered by then.
            PostMessage(B_QUIT_REQUESTED);
        }
        std::vector<std::string> order;
    };
    // Unlike the loopers above, the application lives on the stack and is still there after Run,
    // so order can be read without a lock.
    App app;
    const char* argv[] = {"./qelo", "--scale", "2"};
    app.SetArguments(3, argv);
    app.Run();
    // The program's name is passed on as the first argument, and "ready" comes after the last one.
    EXPECT_EQ(app.order, (std::vector<std::string>{"arg ./qelo", "arg --scale", "arg 2", "ready"}));
    app_info info;
    ASSERT_EQ(app.GetAppInfo(&info), B_OK);
    // The path names the running test program, although the first argument given was "./qelo".
    EXPECT_NE(info.ref.path.find("test_unit_kit"), std::string::npos);
}
