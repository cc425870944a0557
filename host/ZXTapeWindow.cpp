/*
 * Shows the tape deck from a private copy of its status and turns clicks and keys into command
 * codes for the target. Pulse replaces the copy and asks for a redraw when a compared field
 * differs; drawing and input read only that copy, so the effect of a command shows at a later
 * pulse. RowTop and FirstRowShown serve both Draw and MouseDown, which keeps a click on the row
 * the user sees.
 */
#include "host/ZXTapeWindow.h"

#include "host/kit/InterfaceDefs.h"

#include <cstdio>
#include <string>

namespace {

constexpr float kWidth = 460;
constexpr float kHeight = 300;
constexpr float kMargin = 6;
constexpr float kButtonWidth = 84;
// Rows: the tape's name, the buttons, then the blocks.
constexpr int kFirstBlockRow = 2;

constexpr rgb_color kText = {0, 0, 0, 255};
constexpr rgb_color kCurrent = {255, 224, 128, 255};
constexpr rgb_color kChosenRow = {200, 220, 255, 255};
constexpr rgb_color kBar = {64, 160, 64, 255};
constexpr rgb_color kButton = {240, 240, 240, 255};

// The top edge of a row counted from the title: the first block row, 2, starts at 6 + 2 * 16 = 38.
float RowTop(int row) {
    return kMargin + static_cast<float>(row) * ZXTapeView::kRowHeight;
}

std::string BlockText(int index, const TapeDeck::Block& block) {
    std::string text = std::to_string(index + 1) + ". " + block.description;
    if (block.bytes) text += ", " + std::to_string(block.bytes) + " bytes";
    if (!block.name.empty()) text += "  " + block.name;
    return text;
}

} // namespace

ZXTapeView::ZXTapeView(BRect frame) : BView(frame, "tape deck", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {
    SetViewColor(216, 216, 216);
}

uint32 ZXTapeView::ButtonCode(int index) {
    // The order must match kLabels and the positions 0 and 4 that ButtonLabel tests. The index is
    // not checked, so callers keep it in 0..4.
    static constexpr uint32 kCodes[kButtons] = {kCmdTapePlay, kCmdTapeRewind, kCmdTapeInsert,
                                                kCmdTapeEject, kCmdTapeRecord};
    return kCodes[index];
}

const char* ZXTapeView::ButtonLabel(int index, const TapeStatus& status) {
    static const char* const kLabels[kButtons] = {"Play", "Rewind", "Insert…", "Eject", "Record…"};
    // Only the label follows the status; ButtonCode gives the same code for starting and stopping.
    if (index == 0 && status.playing) return "Stop";
    if (index == 4 && !status.recording.empty()) return "Stop rec.";
    return kLabels[index];
}

int ZXTapeView::FirstRowShown() const {
    // Enough rows above the current block for it to stay in view.
    const int rows = static_cast<int>((Bounds().Height() - RowTop(kFirstBlockRow)) / kRowHeight);
    // A chosen block takes precedence over the current one, so the arrow keys scroll the list. At
    // height 300, rows is (300 - 38) / 16 = 16, and focus 20 makes block 5 the first, with block
    // 20 on the last full row.
    const int focus = mChosen >= 0 ? mChosen : mStatus.current;
    return focus >= rows ? focus - rows + 1 : 0;
}

void ZXTapeView::Draw(BRect) {
    SetHighColor(ViewColor());
    FillRect(Bounds());
    font_height fh;
    GetFontHeight(&fh);
    const float baseline = fh.ascent + (kRowHeight - fh.ascent - fh.descent) / 2;
    SetHighColor(kText);
    std::string title = mStatus.name.empty() ? "No tape" : "Tape: " + mStatus.name;
    if (mStatus.playing) title += mStatus.fastLoading ? "  (playing, fast)" : "  (playing)";
    if (!mStatus.recording.empty()) title += "  Recording into " + mStatus.recording;
    DrawString(title.c_str(), BPoint(kMargin, RowTop(0) + baseline));
    for (int i = 0; i < kButtons; i++) {
        const BRect box(kMargin + i * (kButtonWidth + kMargin), RowTop(1),
                        kMargin + i * (kButtonWidth + kMargin) + kButtonWidth,
                        RowTop(1) + kRowHeight - 2);
        SetHighColor(kButton);
        FillRect(box);
        SetHighColor(kText);
        DrawString(ButtonLabel(i, mStatus), BPoint(box.left + 4, RowTop(1) + baseline - 1));
    }
    const int first = FirstRowShown();
    for (int i = first; i < static_cast<int>(mStatus.blocks.size()); i++) {
        const float top = RowTop(kFirstBlockRow + i - first);
        if (top > Bounds().bottom) break;
        const BRect row(0, top, Bounds().right, top + kRowHeight - 1);
        // Tested before mChosen, so a block that is both keeps the current colour and its bar.
        if (i == mStatus.current) {
            SetHighColor(kCurrent);
            FillRect(row);
            if (mStatus.progress > 0) {
                SetHighColor(kBar);
                // Progress is used as a fraction of the width: 0.5 in a view whose right edge is
                // 460 ends the bar at 230.
                FillRect(BRect(0, row.bottom - 2,
                               static_cast<float>(mStatus.progress) * Bounds().right, row.bottom));
            }
        } else if (i == mChosen) {
            SetHighColor(kChosenRow);
            FillRect(row);
        }
        SetHighColor(kText);
        DrawString(BlockText(i, mStatus.blocks[i]).c_str(), BPoint(kMargin, top + baseline));
    }
}

void ZXTapeView::Send(uint32 code) {
    if (mTarget) mTarget->PostMessage(code);
}

void ZXTapeView::MouseDown(BPoint where) {
    MakeFocus();
    if (where.y >= RowTop(1) && where.y < RowTop(2)) {
        // The gap after a button counts as part of it: x = 100 gives 94 / 90, button 1. The cast
        // truncates toward zero, so the left margin belongs to button 0.
        const int button = static_cast<int>((where.x - kMargin) / (kButtonWidth + kMargin));
        if (button >= 0 && button < kButtons) Send(ButtonCode(button));
        return;
    }
    if (where.y < RowTop(kFirstBlockRow)) return;
    const int index =
        FirstRowShown() + static_cast<int>((where.y - RowTop(kFirstBlockRow)) / kRowHeight);
    if (index >= 0 && index < static_cast<int>(mStatus.blocks.size())) {
        // Cleared only after the index is computed, because FirstRowShown depends on mChosen and
        // would give another first row.
        mChosen = -1;
        // The block index travels in the low 16 bits of the code; ZXView recognises the command by
        // the high 16 bits alone.
        Send(kCmdTapeSelect + static_cast<uint32>(index));
    }
}

void ZXTapeView::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes < 1) return;
    const int count = static_cast<int>(mStatus.blocks.size());
    // The first arrow press starts from the current block, later ones from the chosen block. Both
    // directions stop at the ends of the list.
    const int from = mChosen >= 0 ? mChosen : mStatus.current;
    switch (bytes[0]) {
    case ' ': Send(kCmdTapePlay); break;
    case 'r':
    case 'R': Send(kCmdTapeRewind); break;
    case B_UP_ARROW:
        if (count) mChosen = from > 0 ? from - 1 : 0;
        break;
    case B_DOWN_ARROW:
        if (count) mChosen = from + 1 < count ? from + 1 : count - 1;
        break;
    case B_ENTER:
        if (mChosen >= 0) Send(kCmdTapeSelect + static_cast<uint32>(mChosen));
        mChosen = -1;
        break;
    // Returns without the redraw below, since an unhandled key changes nothing here.
    default: BView::KeyDown(bytes, numBytes); return;
    }
    Invalidate();
}

void ZXTapeView::Pulse() {
    TapeStatus now = TapeStatusNow();
    // The name and the blocks are not compared, so a change in them is redrawn only when
    // tapeSerial or another field listed here changes too.
    const bool same = now.tapeSerial == mStatus.tapeSerial && now.current == mStatus.current &&
                      now.playing == mStatus.playing && now.progress == mStatus.progress &&
                      now.fastLoading == mStatus.fastLoading && now.recording == mStatus.recording;
    // Has to come before mStatus is replaced, while both serials are at hand. A row chosen on the
    // old tape means nothing on the new one and may lie past its end.
    if (now.tapeSerial != mStatus.tapeSerial) mChosen = -1;
    mStatus = std::move(now);
    if (!same) Invalidate();
}

ZXTapeWindow::ZXTapeWindow(BPoint location)
    : BWindow(BRect(location, location + BPoint(kWidth, kHeight)), "Tape deck", B_TITLED_WINDOW,
              B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
      mView(new ZXTapeView(BRect(0, 0, kWidth, kHeight))) {
    AddChild(mView);
    mView->MakeFocus();
    // In microseconds, so the status is read about five times a second.
    SetPulseRate(200000);
}

bool ZXTapeWindow::QuitRequested() {
    Hide();
    return false;
}
