#include "host/ZXView.h"

#include "config/ZXConfig.h"
#include "host/kit/Application.h"
#include "host/kit/InterfaceDefs.h"
#include "host/kit/Menu.h"
#include "host/kit/Recent.h"
#include "host/kit/Window.h"
#include "machine/io.h"
#include "machine/joystick.h"
#include "machine/keymap.h"
#include "media/tapeport.h"
#include "session/pacing.h"

#include <array>
#include <cctype>
#include <cstring>

namespace {

constexpr SpecKey kCaps = kCapsShiftKey, kSymbol = kSymbolShiftKey, kEnter{6, 0x01};
constexpr SpecKey k0{4, 0x01}, k1{3, 0x01}, k2{3, 0x02}, k5{3, 0x10}, k6{4, 0x10}, k7{4, 0x08},
    k8{4, 0x04};

// The raw key code of Caps Lock, which sends B_FUNCTION_KEY.
constexpr int32 kCapsLockRawKey = 0x3b;
// The raw key codes of the digit row, 1 to 9 and 0.
constexpr int32 kDigitRowFirst = 0x12, kDigitRowLast = 0x1b;

void Press(SpecKey k) {
    PressBits(KeyPorts[k.row], uint8(~k.bit));
}
void Release(SpecKey k) {
    ReleaseBits(KeyPorts[k.row], k.bit);
}

// The raw key codes of F2..F12 and their commands (F1 asks the application).
struct FunctionKey {
    int32 rawKey;
    uint32 code;
};
constexpr FunctionKey kFunctionKeys[] = {
    {B_F1_KEY, kCmdToggleKeyboard}, {B_F2_KEY, kCmdNmi},    {B_F3_KEY, kCmdSaveSnapshot},
    {B_F4_KEY, kCmdLoadSnapshot},   {B_F5_KEY, kCmdPause},  {B_F6_KEY, kCmdSpeed},
    {B_F7_KEY, kCmdDiskA},          {B_F8_KEY, kCmdDiskB},  {B_F9_KEY, kCmdSelectModel},
    {B_F10_KEY, kCmdScreenDump},    {B_F11_KEY, kCmdReset}, {B_F12_KEY, kCmdQuit},
};

// With Control: the tape deck (record, insert, play or stop, rewind, its
// window).
constexpr FunctionKey kTapeKeys[] = {
    {B_F6_KEY, kCmdTapeRecord}, {B_F7_KEY, kCmdTapeInsert},  {B_F8_KEY, kCmdTapePlay},
    {B_F9_KEY, kCmdTapeRewind}, {B_F10_KEY, kCmdTapeWindow},
};

bool IsTapeCode(uint32 code) {
    for (const FunctionKey& f : kTapeKeys)
        if (f.code == code) return true;
    return code == kCmdTapeEject || (code & 0xFFFF0000u) == kCmdTapeSelect;
}

// The modifier state last seen, so that only changes act on the matrix.
// Key events and pulses both run with the window locked, which keeps the
// threads that deliver them (the window's; a batch runner's) apart here.
uint32 oldModifiers = 0;

void ReleaseEveryKey() {
    for (int i = 0; i < 8; ++i)
        KeyPorts[i].store(0xFF, std::memory_order_relaxed);
}

} // namespace

ZXView::ZXView(BRect frame, const char* name)
    : BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED), mArrowsUnshifted(false),
      mEventPort(create_port(kEventPortCapacity, "Emulator event port")) {
    mpBitmap = new BBitmap(frame.OffsetByCopy(-frame.left, -frame.top), B_CMAP8, false, false);
    for (int i = 0; i < 8; ++i)
        KeyPorts[i].store(0xFF, std::memory_order_relaxed);
}

ZXView::~ZXView() {
    delete mpBitmap;
    delete_port(mEventPort);
}

void ZXView::AttachedToWindow() {
    BView::AttachedToWindow();
    SetViewColor(B_TRANSPARENT_32_BIT);
    SetHighColor(0, 0, 0, 255);
    MakeFocus(true);
}

void ZXView::Draw(BRect update) {
    {
        std::lock_guard<std::mutex> guard(mBitmapLock);
        DrawBitmapAsync(mpBitmap, update, update);
    }
    Flush();
}

void ZXView::Refresh(BRect rect) {
    if (!LockLooper()) return;
    DrawBitmapAsync(mpBitmap, rect, rect);
    Flush();
    UnlockLooper();
}

void ZXView::Pulse() {
    if (Window() && Window()->IsActive()) ProcessModifiers(modifiers());
}

void ZXView::ProcessModifiers(uint32 state) {
    const uint32 pressed = state & ~oldModifiers;
    const uint32 released = oldModifiers & ~state;
    oldModifiers = state;
    if (pressed & B_LEFT_SHIFT_KEY)
        Press(kCaps);
    else if (released & B_LEFT_SHIFT_KEY)
        Release(kCaps);
    if (pressed & B_RIGHT_SHIFT_KEY)
        Press(kSymbol);
    else if (released & B_RIGHT_SHIFT_KEY)
        Release(kSymbol);
}

void ZXView::Command(uint32 code) {
    switch (code) {
    case kCmdToggleKeyboard:
    case kCmdTapeWindow:
        if (be_app) be_app->PostMessage(code);
        return;
    case kCmdPause:
        SetPaused(!Paused());
        if (Window()) Window()->PostMessage(kMsgTitleChanged);
        return;
    case kCmdSpeed: {
        const int count = int(sizeof kSpeeds / sizeof kSpeeds[0]);
        int next = 0;
        for (int i = 0; i < count; ++i)
            if (kSpeeds[i] == PacingSpeed()) next = (i + 1) % count;
        SetPacingSpeed(kSpeeds[next]);
        if (Window()) Window()->PostMessage(kMsgTitleChanged);
        return;
    }
    case kCmdFullScreen:
        if (Window()) Window()->SetFullScreen(!Window()->IsFullScreen());
        return;
    default: break;
    }
    // The window's thread must never wait on the emulation thread, which
    // may itself be waiting for a file panel this thread serves.
    if (port_count(mEventPort) < kEventPortCapacity) {
        write_port(mEventPort, int32(code), nullptr, 0);
        WakePacing(); // acted on now, not after a long frame wait
    }
}

namespace {

// Both key directions: down presses what up releases.
void Act(bool down, SpecKey k) {
    down ? Press(k) : Release(k);
}

// A joystick key moves the joystick (first match only); true when the key
// is to type nothing else (`joyKeysOnly` while an interface is plugged in).
bool JoystickKey(bool down, int32 rawKey) {
    const ZXConfig* c = ZXConfig::smpConf;
    if (!c) return false;
    const struct {
        uint8 key;
        uint8 bit;
    } keys[5] = {{c->joyUp, kJoyUp},
                 {c->joyDown, kJoyDown},
                 {c->joyLeft, kJoyLeft},
                 {c->joyRight, kJoyRight},
                 {c->joyFire, kJoyFire}};
    for (const auto& k : keys)
        if (rawKey == k.key) {
            if (down)
                ReleaseBits(JoystickKeys, k.bit); // the joystick's bits are active high
            else
                PressBits(JoystickKeys, uint8(~k.bit));
            return c->joyKeysOnly && CurrentJoystickInterface() != kNoJoystick;
        }
    return false;
}

// Alt with a digit: CAPS SHIFT and the digit. The digit is the key's place
// in the digit row (so it works on layouts that type symbols there), or the
// character. Which keys went down so is remembered, so that the key-up
// releases what the key-down pressed however Alt was let go meanwhile.
bool altDigitDown[256] = {};

int AltDigitSlot(int32 rawKey, char32_t c) {
    return rawKey > 0 && rawKey < 128 ? rawKey : 128 + int(c & 0x7F);
}

char AltDigit(int32 rawKey, char32_t c) {
    if (rawKey >= kDigitRowFirst && rawKey <= kDigitRowLast)
        return rawKey == kDigitRowLast ? '0' : char('1' + rawKey - kDigitRowFirst);
    return c >= '0' && c <= '9' ? char(c) : 0;
}

} // namespace

// One routine for both directions: the key-down and key-up columns of the
// tables are mirror images, except tab and the function keys, which act on
// key down only.
//
// The modifier state of the event is applied first, so that a shift key
// pressed just before the key (and not yet noticed by a pulse) counts before
// the character acts: typing ':' then shows SYMBOL SHIFT and Z, not CAPS
// SHIFT as well (which would select the extended mode).
static void KeyEvent(ZXView& view, bool down, const char* bytes, int32 numBytes, bool& arrows) {
    const BMessage* message = view.Window() ? view.Window()->CurrentMessage() : nullptr;
    const int32 rawKey = message ? message->GetInt32("key", 0) : 0;
    const uint32 state = message ? uint32(message->GetInt32("modifiers", 0)) : 0;
    const bool joystickOnly = JoystickKey(down, rawKey);
    view.ProcessModifiers(state);
    if (joystickOnly) return;
    const uint8 c = numBytes > 0 ? uint8(bytes[0]) : 0;
    switch (c) {
    case B_BACKSPACE:
    case B_DELETE:
        Act(down, kCaps);
        Act(down, k0);
        return;
    case B_RETURN: Act(down, kEnter); return;
    case B_ESCAPE:
        Act(down, kCaps);
        Act(down, k1);
        return;
    case B_LEFT_ARROW:
    case B_RIGHT_ARROW:
    case B_UP_ARROW:
    case B_DOWN_ARROW: {
        const SpecKey digit = c == B_LEFT_ARROW    ? k5
                              : c == B_RIGHT_ARROW ? k8
                              : c == B_UP_ARROW    ? k7
                                                   : k6;
        Act(down, digit);
        if (!arrows) Act(down, kCaps);
        return;
    }
    case B_TAB:
        if (down) arrows = !arrows;
        return;
    case B_FUNCTION_KEY:
        if (rawKey == kCapsLockRawKey) { // CAPS LOCK: CAPS SHIFT and 2
            Act(down, k2);
            if (down || !(state & B_LEFT_SHIFT_KEY)) Act(down, kCaps);
        } else if (down) {
            // Control+F11 is full screen; F11 alone stays the reset.
            if (rawKey == B_F11_KEY && (state & B_CONTROL_KEY)) {
                view.Command(kCmdFullScreen);
                return;
            }
            // Control+F5 switches the sound off and on; F5 alone pauses.
            if (rawKey == B_F5_KEY && (state & B_CONTROL_KEY)) {
                view.Command(kCmdToggleSound);
                return;
            }
            // Control+F6..F10 are the tape deck's.
            if (state & B_CONTROL_KEY) {
                for (const FunctionKey& f : kTapeKeys)
                    if (f.rawKey == rawKey) {
                        view.Command(f.code);
                        return;
                    }
            }
            for (const FunctionKey& f : kFunctionKeys)
                if (f.rawKey == rawKey) view.Command(f.code);
        }
        return;
    case '\\':
    case '|':
        ReleaseEveryKey();
        if (down) arrows = false;
        return;
    default: break;
    }
    char32_t ch = FirstCharacter(bytes, numBytes);
    const int slot = AltDigitSlot(rawKey, ch);
    const char altDigit = AltDigit(rawKey, ch);
    if (altDigit && (down ? (state & B_COMMAND_KEY) != 0 : altDigitDown[slot])) {
        altDigitDown[slot] = down;
        Act(down, DigitKey(altDigit));
        if (down || !(state & B_LEFT_SHIFT_KEY)) Act(down, kCaps);
        return;
    }
    // The right shift alone is SYMBOL SHIFT with the letter or digit key
    // under it, whatever the host types with shift there: right Shift and 9
    // is ')', as on the Spectrum. Symbol keys type their character.
    const int32 unshifted = message ? message->GetInt32("raw_char", 0) : 0;
    if ((state & B_RIGHT_SHIFT_KEY) && !(state & B_LEFT_SHIFT_KEY) && unshifted < 0x7F &&
        std::isalnum(unshifted))
        ch = char32_t(unshifted);
    CharacterKeys keys;
    if (!KeysForCharacter(ch, keys)) return; // no key types it
    Act(down, keys.key);
    if (!keys.symbolShift) return;
    if (down) {
        Release(kCaps); // typed with shift on the host, not on the Spectrum
        Press(kSymbol);
    } else {
        // The shifts go back to what the host's shift keys say: CAPS SHIFT
        // again while the left one is held, SYMBOL SHIFT kept while the
        // right one is. (A character typed with the right shift key must not
        // leave CAPS SHIFT behind.)
        if (state & B_LEFT_SHIFT_KEY) Press(kCaps);
        if (!(state & B_RIGHT_SHIFT_KEY)) Release(kSymbol);
    }
}

void ZXView::KeyDown(const char* bytes, int32 numBytes) {
    KeyEvent(*this, true, bytes, numBytes, mArrowsUnshifted);
}

void ZXView::KeyUp(const char* bytes, int32 numBytes) {
    KeyEvent(*this, false, bytes, numBytes, mArrowsUnshifted);
}

namespace {

// The labels of the joystick interfaces, by their number.
constexpr const char* kJoystickLabels[kJoyInterfaceCount] = {"None",
                                                             "Kempston",
                                                             "Sinclair 1 (keys 6 to 0)",
                                                             "Sinclair 2 (keys 1 to 5)",
                                                             "Cursor (Protek, AGF)",
                                                             "Fuller"};

// The number of recent files the menu offers.
constexpr size_t kRecentCount = 10;

// "Open recent": Qelo's recent files by name, newest first.
BPopUpMenu* RecentMenu() {
    BPopUpMenu* menu = new BPopUpMenu("Open recent");
    for (const std::string& path : kit::RecentFiles(kRecentCount)) {
        const size_t slash = path.rfind('/');
        BMessage* message = new BMessage(kCmdOpenRecent);
        message->AddString(kRecentPathField, path.c_str());
        menu->AddItem(new BMenuItem(
            slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1, message));
    }
    if (menu->CountItems() == 0) {
        BMenuItem* none = new BMenuItem("No recent files", nullptr);
        none->SetEnabled(false);
        menu->AddItem(none);
    }
    return menu;
}

// "Joystick": the interfaces (one marked) and the keys-only switch.
BPopUpMenu* JoystickMenu() {
    BPopUpMenu* menu = new BPopUpMenu("Joystick");
    const ZXConfig* c = ZXConfig::smpConf;
    const int current = c ? c->joyInterface.load() : int(kKempston);
    BPopUpMenu* interfaces = new BPopUpMenu("Interface");
    interfaces->SetRadioMode(true);
    for (int i = 0; i < kJoyInterfaceCount; ++i) {
        BMenuItem* item =
            new BMenuItem(kJoystickLabels[i], new BMessage(kCmdJoystickInterface + i));
        item->SetMarked(i == current);
        interfaces->AddItem(item);
    }
    menu->AddItem(new BMenuItem(interfaces));
    BMenuItem* keysOnly =
        new BMenuItem("Joystick keys type nothing else", new BMessage(kCmdJoyKeysOnly));
    keysOnly->SetMarked(c && c->joyKeysOnly);
    menu->AddItem(keysOnly);
    return menu;
}

} // namespace

bool IsJoystickCode(uint32 code) {
    return code == kCmdJoyKeysOnly ||
           (code >= kCmdJoystickInterface && code < kCmdJoystickInterface + kJoyInterfaceCount);
}

void ZXView::MouseDown(BPoint where) {
    const BMessage* message = Window() ? Window()->CurrentMessage() : nullptr;
    if (!message || !(message->GetInt32("buttons", 0) & B_SECONDARY_MOUSE_BUTTON)) return;
    BPopUpMenu menu("Qelo");
    BMenuItem* about = new BMenuItem("About Qelo", new BMessage(B_ABOUT_REQUESTED));
    about->SetTarget(be_app);
    menu.AddItem(about);
    menu.AddSeparatorItem();
    const struct {
        const char* label;
        uint32 code;
        const char* key;
    } items[] = {
        {"Load snapshot…", kCmdLoadSnapshot, "F4"},
        {"Open recent", kCmdOpenRecent, nullptr},
        {"Save snapshot…", kCmdSaveSnapshot, "F3"},
        {"Disk image for drive A…", kCmdDiskA, "F7"},
        {"Disk image for drive B…", kCmdDiskB, "F8"},
        {"Save screen dump…", kCmdScreenDump, "F10"},
        {nullptr, 0, nullptr},
        {"Insert tape…", kCmdTapeInsert, "<Control>F7"},
        {"Play or stop the tape", kCmdTapePlay, "<Control>F8"},
        {"Rewind the tape", kCmdTapeRewind, "<Control>F9"},
        {TapeStatusNow().recording.empty() ? "Record to a new tape…" : "Stop recording",
         kCmdTapeRecord, "<Control>F6"},
        {"Tape deck", kCmdTapeWindow, "<Control>F10"},
        {nullptr, 0, nullptr},
        {Paused() ? "Resume" : "Pause", kCmdPause, "F5"},
        {PacingSpeed() == 1   ? "Speed: 2×"
         : PacingSpeed() == 2 ? "Speed: 5×"
         : PacingSpeed() == 5 ? "Speed: unlimited"
                              : "Speed: normal",
         kCmdSpeed, "F6"},
        {ZXConfig::smpConf && ZXConfig::smpConf->sound ? "Sound off" : "Sound on", kCmdToggleSound,
         "<Control>F5"},
        {Window() && Window()->IsFullScreen() ? "Leave full screen" : "Full screen", kCmdFullScreen,
         "<Control>F11"},
        {"Show or hide the keyboard", kCmdToggleKeyboard, "F1"},
        {"Joystick", kCmdJoyKeysOnly, nullptr},
        {nullptr, 0, nullptr},
        {"NMI", kCmdNmi, "F2"},
        {"Select memory model…", kCmdSelectModel, "F9"},
        {"Reset", kCmdReset, "F11"},
        {nullptr, 0, nullptr},
        {"Quit", kCmdQuit, "F12"},
    };
    const bool plus3 = ZXConfig::smpConf && ZXConfig::smpConf->machine == 3;
    for (const auto& i : items) {
        if (!i.label) {
            menu.AddSeparatorItem();
            continue;
        }
        if (i.code == kCmdOpenRecent) {
            menu.AddItem(new BMenuItem(RecentMenu()));
            continue;
        }
        if (i.code == kCmdJoyKeysOnly) {
            menu.AddItem(new BMenuItem(JoystickMenu()));
            continue;
        }
        BMenuItem* item = new BMenuItem(i.label, new BMessage(i.code), i.key);
        if (i.code == kCmdDiskA || i.code == kCmdDiskB) item->SetEnabled(plus3);
        menu.AddItem(item);
    }
    menu.SetTargetForItems(Window());
    menu.Go(ConvertToScreen(where));
}

void ZXView::OpenFile(const char* path) {
    if (path && *path && port_count(mEventPort) < kEventPortCapacity) {
        write_port(mEventPort, int32(kCmdOpenFile), path, std::strlen(path) + 1);
        WakePacing();
    }
}

void ZXView::MessageReceived(BMessage* message) {
    if (message->what == B_REFS_RECEIVED) {
        const char* path = nullptr;
        for (int32 i = 0; message->FindString("path", i, &path) == B_OK; ++i)
            OpenFile(path);
        return;
    }
    if (message->what == kCmdOpenRecent) {
        const char* path = nullptr;
        if (message->FindString(kRecentPathField, 0, &path) == B_OK) OpenFile(path);
        return;
    }
    if (message->what == kCmdFullScreen || message->what == kCmdToggleSound ||
        IsTapeCode(message->what) || IsJoystickCode(message->what)) {
        Command(message->what);
        return;
    }
    for (const FunctionKey& f : kFunctionKeys)
        if (f.code == message->what) {
            Command(message->what);
            return;
        }
    BView::MessageReceived(message);
}
