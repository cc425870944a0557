// Key scripts: the text of --run-keys as key strokes on a US host keyboard,
// and the player that presses and releases them frame by frame.
//
// A script is typed as on the host keyboard, character by character: each
// printable ASCII character is the key that types it (with the left shift
// key where a US keyboard needs shift: capitals, '+', '"' ...); "£" and "↑"
// (UTF-8) type themselves too; "\n" (or a line break) is Return, "\t" Tab,
// "\e" Escape, "\b" Backspace, "\\" a backslash; {F2} to {F12} are the
// function keys, {CAPSLOCK}, {LEFT}, {RIGHT}, {UP} and {DOWN} those keys;
// {LSHIFT}, {RSHIFT} and {ALT} hold that key together with the next key
// (they may be combined); {EXT} is both shift keys alone (the Spectrum's
// extended mode); {WAIT n} lets n frames pass with no key down. What
// a key then does is the emulator view's business (a US '+' is SYMBOL SHIFT
// and K there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One stroke: the modifier keys held around one key, as raw key codes (the
// emulator's key numbering, config/ZXConfig.h).
// A stroke with a text sends that text (UTF-8) instead of what the key
// types; a stroke with wait > 0 is a pause of that many frames, no key.
struct KeyStroke {
    std::vector<int32_t> modifiers;
    int32_t key = 0;
    std::string text;
    long wait = 0;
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
    // A key that sends text of its own (a stroke's text); by default the
    // key as it is.
    virtual void PressText(int32_t rawKey, const std::string&) { Press(rawKey); }
    virtual void ReleaseText(int32_t rawKey, const std::string&) { Release(rawKey); }
    virtual void ModifiersChanged() = 0;
    // The Spectrum keys held now, one bit per key, without the two shifts
    // (which the ROM does not take as keys of their own); 0 when unknown.
    virtual uint64_t SpectrumKeys() { return 0; }
    // Whether the ROM has not yet taken the last key it was given (its "new
    // key" flag, bit 5 of FLAGS); false when unknown.
    virtual bool KeyNotTaken() { return false; }
};

// Plays strokes from frame `start` on: each goes down (modifiers first, then
// the key), stays down hold frames and goes up (the key first, then the
// modifiers); the next goes down hold frames later at the soonest, and only
// once the ROM has taken the last key (KeyNotTaken false) or kTakeWait
// frames have passed without (a program that reads the keyboard itself).
class KeyPlayer {
  public:
    KeyPlayer(std::vector<KeyStroke> strokes, long start, long hold);
    // Called once per frame with the frame number (1, 2, ...).
    void Frame(long frame, KeySink& sink);
    bool Done() const { return mNext >= mStrokes.size() && !mDown; }
    // More strokes after those given, from `frame` on at the soonest.
    void Append(const std::vector<KeyStroke>& more, long frame);

    // Frames the same key stays up before it is pressed again.
    static constexpr long kSameKeyGap = 5;
    // Frames to wait at most for the ROM to take a key.
    static constexpr long kTakeWait = 50;

  private:
    std::vector<KeyStroke> mStrokes;
    long mHold;
    size_t mNext = 0;                // the next stroke to press
    bool mDown = false;              // stroke mNext - 1 is held
    long mDueAt;                     // frame of the next press or release
    long mReleasedAt = -kSameKeyGap; // frame the last stroke went up
    uint64_t mLastKeys = 0;          // Spectrum keys of the last stroke
};
