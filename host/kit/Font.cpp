/*
 * Sets up the three shared standard fonts and passes measuring to the backend; null text has width
 * 0 and a null height pointer is ignored.
 */
#include "host/kit/Font.h"

#include "host/kit/Backend.h"

namespace {

BFont MakeFont(const char* family, uint16 face, float size) {
    BFont f;
    f.SetFamily(family);
    f.SetFace(face);
    f.SetSize(size);
    return f;
}

// Built during static initialisation, so static initialisers in other source files cannot count on
// these fonts being ready.
const BFont kPlain = MakeFont("sans-serif", B_REGULAR_FACE, 12);
const BFont kBold = MakeFont("sans-serif", B_BOLD_FACE, 12);
const BFont kFixed = MakeFont("monospace", B_REGULAR_FACE, 12);

} // namespace

const BFont* be_plain_font = &kPlain;
const BFont* be_bold_font = &kBold;
const BFont* be_fixed_font = &kFixed;

float BFont::StringWidth(const char* text) const {
    return text ? kit::backend::StringWidth(*this, text) : 0;
}

void BFont::GetHeight(font_height* height) const {
    if (height) kit::backend::GetFontHeight(*this, height);
}
