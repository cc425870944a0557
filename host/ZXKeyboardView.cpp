/*
 * Decides once, in the constructor, how the view looks for the rest of its life. A non-null
 * mpBitmap makes Draw stretch the picture and DefaultSize report its extent; a null one makes both
 * work from the fallback text in the font set there.
 */
#include "host/ZXKeyboardView.h"

#include "config/ZXConfig.h"
#include "core/util.h"
#include "host/ZXFile.h"
#include "host/kit/TranslationUtils.h"

#include <string>

ZXKeyboardView::ZXKeyboardView()
    : BView(BRect(), "keyboard", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE),
      mpBitmap(nullptr) {
    const ZXConfig* conf = ZXConfig::smpConf;
    if (conf) {
        ZXFile file(conf->kbdImage.c_str(), "r");
        std::string why;
        if (file.IsOpen()) mpBitmap = BTranslationUtils::GetBitmap(&file, why);
        // A file that does not open leads to the text without a message; only a failed decode is
        // reported.
        if (!mpBitmap && file.IsOpen())
            OrvMesg(MESG_WARNING, "keyboard picture <%s> not shown: %s", conf->kbdImage.c_str(),
                    why.c_str());
    }
    if (mpBitmap) {
        SetViewColor(B_TRANSPARENT_32_BIT); // the picture covers the whole view
    } else {
        SetFont(be_bold_font, B_FONT_ALL);
        SetFontSize(24);
    }
}

ZXKeyboardView::~ZXKeyboardView() {
    delete mpBitmap;
}

void ZXKeyboardView::Draw(BRect) {
    const BRect bounds = Bounds();
    if (mpBitmap) {
        DrawBitmap(mpBitmap, mpBitmap->Bounds(), bounds);
        return;
    }
    font_height fh;
    GetFontHeight(&fh);
    const float x = (bounds.left + bounds.right - StringWidth(kNoKeyboardImage)) / 2;
    // DrawString takes the baseline, hence the added ascent: with bounds 0 to 100, ascent 20 and
    // descent 6, y is 37 + 20 = 57.
    const float y = fh.ascent + (bounds.top + bounds.bottom - fh.ascent - fh.descent) / 2;
    DrawString(kNoKeyboardImage, BPoint(x, y));
}

BPoint ZXKeyboardView::DefaultSize() const {
    if (mpBitmap) {
        const BRect b = mpBitmap->Bounds();
        return BPoint(b.right - b.left, b.bottom - b.top);
    }
    font_height fh;
    GetFontHeight(&fh);
    return BPoint(StringWidth(kNoKeyboardImage), fh.ascent + fh.descent + fh.leading);
}
