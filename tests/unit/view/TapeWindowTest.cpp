// The tape deck's window on the headless kit: its buttons and keys send
// the deck's command codes to the window it is given, and the buttons'
// labels follow the deck.
#include "host/ZXTapeWindow.h"
#include "host/kit/Application.h"
#include "host/kit/headless/Headless.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Target : BApplication {
    Target() : BApplication("application/x-vnd.mlw-qelo") {}
    void MessageReceived(BMessage* m) override { received.push_back(m->what); }
    std::vector<uint32_t> received;
};

// Where button `index` is (the second row, buttons side by side).
BPoint Button(int index) {
    return BPoint(6 + index * 90 + 20, 6 + ZXTapeView::kRowHeight + 4);
}

TEST(TapeWindow, ButtonsAndKeysSendTheDecksCommands) {
    Target app;
    ZXTapeWindow* window = new ZXTapeWindow(BPoint(10, 10));
    window->View()->SetTarget(&app);
    for (int i = 0; i < ZXTapeView::kButtons; i++)
        window->DispatchMouseDown(Button(i), B_PRIMARY_MOUSE_BUTTON, 1);
    window->DispatchKey(true, " ", 0, 0, 0);
    window->DispatchKey(true, "r", 0, 0, 0);
    kit::headless::RunPending();
    EXPECT_EQ(app.received,
              (std::vector<uint32_t>{kCmdTapePlay, kCmdTapeRewind, kCmdTapeInsert, kCmdTapeEject,
                                     kCmdTapeRecord, kCmdTapePlay, kCmdTapeRewind}));
    if (window->Lock()) window->Quit();
}

TEST(TapeWindow, LabelsFollowTheDeck) {
    TapeStatus status;
    EXPECT_STREQ(ZXTapeView::ButtonLabel(0, status), "Play");
    EXPECT_STREQ(ZXTapeView::ButtonLabel(4, status), "Record…");
    status.playing = true;
    status.recording = "new.tzx";
    EXPECT_STREQ(ZXTapeView::ButtonLabel(0, status), "Stop");
    EXPECT_STREQ(ZXTapeView::ButtonLabel(4, status), "Stop rec.");
}

} // namespace
