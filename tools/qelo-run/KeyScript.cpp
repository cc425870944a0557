// Key scripts: parsing and playing.
#include "tools/qelo-run/KeyScript.h"

#include "config/ZXConfig.h"
#include "host/kit/InterfaceDefs.h"
#include "host/kit/KeyCodes.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The names between braces and the key-name table's names for them.
struct NamedKey {
    const char* name;
    const char* keyName;
    bool modifier;
};
constexpr NamedKey kNamedKeys[] = {
    {"F2", "f2", false},      {"F3", "f3", false},           {"F4", "f4", false},
    {"F5", "f5", false},      {"F6", "f6", false},           {"F7", "f7", false},
    {"F8", "f8", false},      {"F9", "f9", false},           {"F10", "f10", false},
    {"F11", "f11", false},    {"F12", "f12", false},         {"CAPSLOCK", "capslock", false},
    {"LEFT", "left", false},  {"RIGHT", "right", false},     {"UP", "up", false},
    {"DOWN", "down", false},  {"LSHIFT", "shiftleft", true}, {"RSHIFT", "shiftright", true},
    {"ALT", "altleft", true},
};

// Characters beyond ASCII that the Spectrum has: the text a host key sends
// for them (by a key of its own, or the US key of the same Spectrum symbol).
struct WideCharacter {
    const char* utf8;
    char usCharacter; // the US key to press
    bool sendText;    // send utf8 instead of the key's own character
};
constexpr WideCharacter kWideCharacters[] = {
    {"\u00A3", '`', true},  // £: SYMBOL SHIFT X, as '`'
    {"\u2191", '^', false}, // ↑: SYMBOL SHIFT H, as '^'
};

// The byte each escape stands for.
struct Escape {
    char letter;
    char byte;
};
constexpr Escape kEscapes[] = {
    {'n', char(B_RETURN)},    {'t', char(B_TAB)}, {'e', char(B_ESCAPE)},
    {'b', char(B_BACKSPACE)}, {'\\', '\\'},
};

std::string Where(size_t offset) {
    return " at offset " + std::to_string(offset);
}

std::string Shown(unsigned char c) {
    if (c >= 0x20 && c < 0x7F) return std::string("'") + char(c) + "'";
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

} // namespace

bool ParseKeyScript(const std::string& text, std::vector<KeyStroke>& strokes, std::string& error) {
    strokes.clear();
    const int32_t leftShift = KeyCodeForName("shiftleft");
    std::vector<int32_t> held; // shifts waiting for their key
    size_t heldAt = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t at = i;
        unsigned char c = static_cast<unsigned char>(text[i]);
        int32_t rawKey = -1;
        bool shifted = false;
        if (c == '{') {
            const size_t close = text.find('}', i);
            if (close == std::string::npos) {
                error = "unterminated key name" + Where(at);
                return false;
            }
            const std::string name = text.substr(i + 1, close - i - 1);
            if (name == "WAIT" || name.compare(0, 5, "WAIT ") == 0) {
                char* end = nullptr;
                const long frames = name.size() > 5 ? std::strtol(name.c_str() + 5, &end, 10) : 0;
                if (name.size() <= 5 || !(name[5] >= '0' && name[5] <= '9') || *end || frames < 1 ||
                    frames > 1000000) {
                    error = "{" + name + "} needs a number of frames (1 to 1000000)" + Where(at);
                    return false;
                }
                if (!held.empty()) {
                    error = "shift without a key after it" + Where(heldAt);
                    return false;
                }
                KeyStroke pause;
                pause.wait = frames;
                strokes.push_back(pause);
                i = close;
                continue;
            }
            if (name == "EXT") { // CAPS SHIFT and SYMBOL SHIFT alone: the extended mode
                if (!held.empty()) {
                    error = "shift without a key after it" + Where(heldAt);
                    return false;
                }
                KeyStroke ext;
                ext.modifiers = {leftShift, KeyCodeForName("shiftright")};
                strokes.push_back(ext);
                i = close;
                continue;
            }
            const NamedKey* named = nullptr;
            for (const NamedKey& k : kNamedKeys)
                if (name == k.name) named = &k;
            if (!named) {
                error = "unknown key name {" + name + "}" + Where(at);
                return false;
            }
            i = close;
            const int32_t code = KeyCodeForName(named->keyName);
            if (named->modifier) {
                if (held.empty()) heldAt = at;
                if (std::find(held.begin(), held.end(), code) == held.end()) held.push_back(code);
                continue;
            }
            rawKey = code;
        } else {
            if (c == '\\') {
                if (i + 1 >= text.size()) {
                    error = "backslash at the end of the keys" + Where(at);
                    return false;
                }
                const char letter = text[++i];
                const Escape* escape = nullptr;
                for (const Escape& e : kEscapes)
                    if (e.letter == letter) escape = &e;
                if (!escape) {
                    error = std::string("unknown escape \\") + letter + Where(at);
                    return false;
                }
                c = static_cast<unsigned char>(escape->byte);
            }
            int32 code = 0;
            bool needsShift = false;
            const WideCharacter* wide = nullptr;
            for (const WideCharacter& w : kWideCharacters)
                if (text.compare(i, std::strlen(w.utf8), w.utf8) == 0) wide = &w;
            if (wide) {
                kit::UsKeyForCharacter(wide->usCharacter, &code, &needsShift);
                KeyStroke stroke;
                stroke.modifiers = held;
                if (needsShift && stroke.modifiers.empty()) stroke.modifiers.push_back(leftShift);
                stroke.key = code;
                if (wide->sendText) stroke.text = wide->utf8;
                strokes.push_back(stroke);
                held.clear();
                i += std::strlen(wide->utf8) - 1;
                continue;
            }
            if (c >= 0x80 || !kit::UsKeyForCharacter(char(c), &code, &needsShift)) {
                error = "no key types " + Shown(c) + Where(at);
                return false;
            }
            rawKey = code;
            shifted = needsShift;
        }
        KeyStroke stroke;
        stroke.modifiers = held;
        // A held shift key already gives the shifted character.
        if (shifted && stroke.modifiers.empty()) stroke.modifiers.push_back(leftShift);
        stroke.key = rawKey;
        strokes.push_back(stroke);
        held.clear();
    }
    if (!held.empty()) {
        error = "shift without a key after it" + Where(heldAt);
        return false;
    }
    return true;
}

KeyPlayer::KeyPlayer(std::vector<KeyStroke> strokes, long start, long hold)
    : mStrokes(std::move(strokes)), mHold(hold < 1 ? 1 : hold), mDueAt(start) {}

namespace {

void PressStroke(const KeyStroke& s, KeySink& sink) {
    for (int32_t m : s.modifiers)
        sink.Press(m);
    if (!s.modifiers.empty()) sink.ModifiersChanged();
    if (s.text.empty())
        sink.Press(s.key);
    else
        sink.PressText(s.key, s.text);
}

void ReleaseStroke(const KeyStroke& s, KeySink& sink) {
    if (s.text.empty())
        sink.Release(s.key);
    else
        sink.ReleaseText(s.key, s.text);
    for (auto m = s.modifiers.rbegin(); m != s.modifiers.rend(); ++m)
        sink.Release(*m);
    if (!s.modifiers.empty()) sink.ModifiersChanged();
}

} // namespace

void KeyPlayer::Append(const std::vector<KeyStroke>& more, long frame) {
    if (Done() && mDueAt < frame) mDueAt = frame;
    mStrokes.insert(mStrokes.end(), more.begin(), more.end());
}

void KeyPlayer::Frame(long frame, KeySink& sink) {
    if (frame < mDueAt || Done()) return;
    if (mDown) {
        ReleaseStroke(mStrokes[mNext - 1], sink);
        mDown = false;
        mReleasedAt = frame;
        mDueAt = frame + mHold;
        return;
    }
    const KeyStroke& s = mStrokes[mNext];
    if (s.wait > 0) {
        ++mNext;
        mDueAt = frame + s.wait;
        return;
    }
    // The editors take a key some frames after it went down (the +3's
    // after a whole line's work); a key given before that would replace it.
    if (sink.KeyNotTaken() && frame - mReleasedAt < kTakeWait) return;
    ++mNext;
    PressStroke(s, sink);
    // The ROM takes a Spectrum key pressed again within a few frames of
    // its release as the same key still held ("" or p" both hold P), so
    // such a stroke is taken back at once, before the emulation sees it,
    // and pressed again once the key has been up long enough.
    const uint64_t keys = sink.SpectrumKeys();
    if ((keys & mLastKeys) != 0 && frame - mReleasedAt < kSameKeyGap) {
        ReleaseStroke(s, sink);
        --mNext;
        mDueAt = mReleasedAt + kSameKeyGap;
        return;
    }
    mLastKeys = keys;
    mDown = true;
    mDueAt = frame + mHold;
}
