// The emulator view: the one view of the main window. It shows the Spectrum
// picture with 30 pixels of its border around it, which the display
// (ZXDisplay.h) converts from the machine's frame image into the view's
// 8-bit bitmap, as large as the view (the window shows the whole picture
// scaled); turns host key events into the Spectrum keyboard matrix
// (KeyPorts) and the joystick keys (JoystickKeys, machine/joystick.h); and
// turns the function keys (and the items of its context menu) into command
// codes on its event port, which the emulation thread drains once per frame
// (CheckEvents).
//
// Threads: the view runs on the window's thread; Refresh is called by the
// emulation thread and locks the window around its drawing. KeyPorts and
// JoystickKeys are written here and read by the emulation thread, each
// access one atomic byte operation. Commands cross only through the event
// port. The bitmap is written by the emulation thread (ZXDisplay.cpp) under
// the bitmap lock, which Draw takes too, so an exposure never reads bytes
// that are being written.
#pragma once

#include "host/kit/Bitmap.h"
#include "host/kit/Message.h"
#include "host/kit/View.h"

#include <mutex>

// Command codes on the event port (F2..F12, and Control+F5 for the sound)
// and to the application (F1); pause (F5), speed (F6) and full screen
// (Control+F11) act on the window's thread at once.
enum : uint32 {
    kCmdToggleKeyboard = FourCC("tkbd"),
    kCmdPause = FourCC("paus"),
    kCmdSpeed = FourCC("sped"),
    kCmdFullScreen = FourCC("fuls"),
    kCmdNmi = FourCC("enmi"),
    kCmdSaveSnapshot = FourCC("ssnp"),
    kCmdLoadSnapshot = FourCC("lsnp"),
    kCmdDiskA = FourCC("dska"),
    kCmdDiskB = FourCC("dskb"),
    kCmdSelectModel = FourCC("smod"),
    kCmdScreenDump = FourCC("sdmp"),
    kCmdReset = FourCC("erst"),
    kCmdQuit = FourCC("quit"),
    kCmdToggleSound = FourCC("tsnd"),
    // A file to load or insert by its kind, the path as the message's data
    // (a file dropped on the window).
    kCmdOpenFile = FourCC("opfl"),
    kCmdTapeWindow = FourCC("tdck"), // to the application: show or hide the deck
    // The joystick interface: kCmdJoystickInterface plus its number
    // (config/ZXConfig.h, kpJoyInterfaceNames); the keys-only switch.
    kCmdJoystickInterface = FourCC("joy0"),
    kCmdJoyKeysOnly = FourCC("jkey"),
    // A recent file chosen in the menu (to the view: the path in
    // kRecentPathField), loaded or inserted like a dropped file.
    kCmdOpenRecent = FourCC("orec"),
};
constexpr const char* kRecentPathField = "path";
// The joystick menu's commands (kCmdJoystickInterface + n, kCmdJoyKeysOnly).
bool IsJoystickCode(uint32 code);

// Asks the main window to set its title again (the pause, the speed or the
// file loaded last changed); the field kTitleFileField, when present, is
// the file loaded last, kTitleSaveTapeField the tape SAVE appends to.
constexpr uint32 kMsgTitleChanged = FourCC("titl");
constexpr const char* kTitleFileField = "file";
constexpr const char* kTitleSaveTapeField = "save tape";

// The speeds F6 steps through: normal, 2x, 5x, as fast as the host can (0).
constexpr int kSpeeds[] = {1, 2, 5, 0};

// The field of the quit request that the display's exit hook posts to the
// main window: the emulation thread has run its shutdown and is ending.
constexpr const char* kEmulationEndedField = "emulation ended";

// The event port's capacity.
constexpr int32 kEventPortCapacity = 100;

class ZXView : public BView {
  public:
    ZXView(BRect frame, const char* name);
    ~ZXView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void KeyUp(const char* bytes, int32 numBytes) override;
    void Pulse() override;
    // A right click opens the context menu: "About Qelo" and the commands of
    // the function keys, each labelled with its key.
    void MouseDown(BPoint where) override;
    // The context menu's commands arrive here.
    void MessageReceived(BMessage* message) override;

    // Copies a rectangle of the bitmap (bitmap coordinates) to the window.
    void Refresh(BRect rect);
    void ProcessModifiers(uint32 state);

    // What a function key or a menu command does: 'tkbd' goes to the
    // application, the other command codes to the event port. A full port
    // drops the command rather than block the window's thread.
    void Command(uint32 code);
    // A file dropped on the window, for the emulation thread to load or
    // insert by its kind (kCmdOpenFile); dropped like any command when the
    // port is full.
    void OpenFile(const char* path);

    BBitmap* Bitmap() const { return mpBitmap; }
    port_id EventPort() const { return mEventPort; }
    bool ArrowsUnshifted() const { return mArrowsUnshifted; }
    // The bitmap lock (see the top of this file).
    void LockBitmap() { mBitmapLock.lock(); }
    void UnlockBitmap() { mBitmapLock.unlock(); }

  private:
    BBitmap* mpBitmap;
    bool mArrowsUnshifted;
    port_id mEventPort;
    std::mutex mBitmapLock;
};
