// Key scripts: the text of --run-keys as key strokes on a US host keyboard,
// and the player that presses and releases them frame by frame.
//
// A script is typed as on the host keyboard, character by character: each
// printable ASCII character is the key that types it (with the left shift
// key where a US keyboard needs shift: capitals, '+', '"' ...); "\n" is
// Return, "\t" Tab, "\e" Escape, "\b" Backspace, "\\" a backslash; {F2} to
// {F12} are the function keys; {LSHIFT} and {RSHIFT} hold that shift key
// together with the next key (they may be combined). What a key then does is
// the emulator view's business (a US '+' is SYMBOL SHIFT and K there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One stroke: the modifier keys held around one key, as raw key codes (the
// emulator's key numbering, config/ZXConfig.h).
struct KeyStroke {
    std::vector<int32_t> modifiers;
    int32_t key = 0;
    bool operator==(const KeyStroke&) const = default;
};

// False with a message in error (naming the place) for an unknown escape or
// key name, a character no US key types, or shifts not followed by a key.
bool ParseKeyScript(const std::string& text, std::vector<KeyStroke>& strokes, std::string& error);

// What the player does to the keyboard. Press and release one raw key;
// Modifiers is called after the modifier keys of a stroke changed and
// before its key goes down, so the receiver can pass the new modifier state
// on the way the desktop does (a modifier key alone sends no key event).
class KeySink {
  public:
    virtual ~KeySink() = default;
    virtual void Press(int32_t rawKey) = 0;
    virtual void Release(int32_t rawKey) = 0;
    virtual void ModifiersChanged() = 0;
    // The Spectrum keys held now, one bit per key, without the two shifts
    // (which the ROM does not take as keys of their own); 0 when unknown.
    virtual uint64_t SpectrumKeys() { return 0; }
};

// Plays strokes from frame `start` on: stroke n goes down at frame
// start + 2 * n * hold (modifiers first, then the key) and up hold frames
// later (the key first, then the modifiers).
class KeyPlayer {
  public:
    KeyPlayer(std::vector<KeyStroke> strokes, long start, long hold);
    // Called once per frame with the frame number (1, 2, ...).
    void Frame(long frame, KeySink& sink);
    bool Done() const { return mNext >= mStrokes.size() && !mDown; }

    // Frames the same key stays up before it is pressed again.
    static constexpr long kSameKeyGap = 5;

  private:
    std::vector<KeyStroke> mStrokes;
    long mHold;
    size_t mNext = 0;                // the next stroke to press
    bool mDown = false;              // stroke mNext - 1 is held
    long mDueAt;                     // frame of the next press or release
    long mReleasedAt = -kSameKeyGap; // frame the last stroke went up
    uint64_t mLastKeys = 0;          // Spectrum keys of the last stroke
};
