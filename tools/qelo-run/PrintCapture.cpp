#include "tools/qelo-run/PrintCapture.h"

namespace {

constexpr int kColumns = 32;

// The block graphics 0x80..0x8F: bit 0 the top right quarter, bit 1 the
// top left, bit 2 the bottom right, bit 3 the bottom left.
constexpr const char* kBlocks[16] = {
    " ",      "\u259D", "\u2598", "\u2580", "\u2597", "\u2590", "\u259A", "\u259C",
    "\u2596", "\u259E", "\u258C", "\u259B", "\u2584", "\u259F", "\u2599", "\u2588",
};

} // namespace

void PrintCapture::Column(int column) {
    column %= kColumns;
    if (column < mColumn) {
        mText += '\n';
        mColumn = 0;
    }
    mText.append(size_t(column - mColumn), ' ');
    mColumn = column;
}

void PrintCapture::Put(uint8_t code) {
    if (mPending > 0) {
        --mPending;
        if (mControl == 0x16 || mControl == 0x17) {
            if (mPending == 1) {
                mFirst = code;
            } else if (mControl == 0x16) { // AT line, column
                if (mColumn > 0) {
                    mText += '\n';
                    mColumn = 0;
                }
                Column(code);
            } // TAB: the ROM prints the blanks itself
        }
        return;
    }
    if (code >= 0x10 && code <= 0x17) {
        mControl = code;
        mPending = code >= 0x16 ? 2 : 1;
        return;
    }
    const char* text = nullptr;
    char plain[2] = {};
    if (code == 0x0D) {
        mText += '\n';
        mColumn = 0;
        return;
    } else if (code == 0x06) {
        return; // the ROM prints the blanks itself
    } else if (code == 0x5E) {
        text = "\u2191";
    } else if (code == 0x60) {
        text = "\u00A3";
    } else if (code == 0x7F) {
        text = "\u00A9";
    } else if (code >= 0x20 && code < 0x80) {
        plain[0] = char(code);
        text = plain;
    } else if (code >= 0x80 && code <= 0x8F) {
        text = kBlocks[code - 0x80];
    } else if (code >= 0x90 && code <= 0xA4) {
        text = "?";
    } else {
        return; // other controls and the tokens
    }
    mText += text;
    mColumn = (mColumn + 1) % kColumns;
}
