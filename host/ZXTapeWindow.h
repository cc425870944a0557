// The tape deck's window: the tape's blocks one per row (number, type,
// length, the name of header blocks), the current block highlighted with a
// bar showing how far it has played, and a row of buttons: Play/Stop,
// Rewind, Insert…, Eject, Record…/Stop rec. (the MIC output into a new
// tape, named in the title while it records). A click on a block starts
// the tape from it. Keys:
// Space plays or stops, R rewinds, Up and Down choose a block and Return
// starts from it. It starts hidden; closing it only hides it.
//
// Threads: the window's thread reads the deck through TapeStatusNow (a
// copy, media/tapeport.h) at every pulse and sends its actions as command
// codes to the main window, whose view puts them on the event port; the
// emulation thread runs them between two frames.
#pragma once

#include "host/kit/View.h"
#include "host/kit/Window.h"
#include "media/tapeport.h"

class ZXTapeView : public BView {
  public:
    explicit ZXTapeView(BRect frame);
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void Pulse() override;
    // Where the actions go (the main window).
    void SetTarget(BLooper* target) { mTarget = target; }

    // The row layout, for the view and its tests.
    static constexpr float kRowHeight = 16;
    static constexpr int kButtons = 5;
    // The command of button `index` (0..4) for the deck as `status` shows it.
    static uint32 ButtonCode(int index);
    static const char* ButtonLabel(int index, const TapeStatus& status);

  private:
    void Send(uint32 code);
    int FirstRowShown() const;
    BLooper* mTarget = nullptr;
    TapeStatus mStatus;
    int mChosen = -1; // the block the arrow keys point at, -1 for the current one
};

class ZXTapeWindow : public BWindow {
  public:
    explicit ZXTapeWindow(BPoint location);
    bool QuitRequested() override;
    ZXTapeView* View() const { return mView; }

  private:
    ZXTapeView* mView;
};
