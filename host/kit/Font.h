// Fonts: a family (sans-serif, or monospace for the fixed font), a face
// (regular or bold) and a size in pixels. Measuring and drawing text is the
// backend's: the desktop uses the system's fonts, the headless backend fixed
// metrics (every character 0.6 em wide, ascent 0.8 em, descent 0.2 em) and
// draws no glyphs.
#pragma once

#include "host/kit/SupportDefs.h"

#include <string>

enum : uint16 {
    B_ITALIC_FACE = 0x0001,
    B_BOLD_FACE = 0x0020,
    B_REGULAR_FACE = 0x0040,
};

enum : uint32 {
    B_FONT_FAMILY_AND_STYLE = 0x0001,
    B_FONT_SIZE = 0x0002,
    B_FONT_FACE = 0x0100,
    B_FONT_ALL = 0x01FF,
};

struct font_height {
    float ascent, descent, leading;
};

class BFont {
  public:
    BFont() = default;
    BFont(const BFont* font) : BFont(*font) {}

    void SetSize(float size) { mSize = size; }
    float Size() const { return mSize; }
    void SetFace(uint16 face) { mFace = face; }
    uint16 Face() const { return mFace; }
    void SetFamily(const char* family) { mFamily = family; }
    const char* Family() const { return mFamily.c_str(); }

    float StringWidth(const char* text) const;
    void GetHeight(font_height* height) const;

  private:
    std::string mFamily = "sans-serif";
    uint16 mFace = B_REGULAR_FACE;
    float mSize = 12;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;
