/*
 * Gathers dots in a row buffer that joins the paper only at its 256th dot, so the paper never
 * holds a partial row.
 */
#include "peripherals/zxprinter.h"

bool ZxPrinterAttached = false;

namespace {

std::vector<uint8_t> paper; // whole rows
std::vector<uint8_t> row;   // the row being printed
bool readSinceWrite = false;

} // namespace

uint8_t ZxPrinterIn() {
    readSinceWrite = true;
    // 0x81 while the row is empty, 0x01 once it holds 1 to 255 dots.
    return uint8_t((row.empty() ? 0x80 : 0x00) | 0x01);
}

void ZxPrinterOut(uint8_t value) {
    const bool dot = readSinceWrite && !(value & 0x04);
    // Even a motor-off write uses up the read.
    readSinceWrite = false;
    if (!dot) return;
    row.push_back(value & 0x80 ? 1 : 0);
    if (row.size() == kZxPrinterDots) {
        paper.insert(paper.end(), row.begin(), row.end());
        row.clear();
    }
}

const std::vector<uint8_t>& ZxPrinterPaper() {
    return paper;
}
