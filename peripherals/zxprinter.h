// The ZX Printer on port 0xFB (decoded by A2 low), as the ROM's COPY, LPRINT
// and LLIST drive it: a stylus that crosses the paper once per row of 256
// dots while the motor runs. Reading the port gives bit 0 set (the encoder
// is ready for the next dot), bit 6 clear (a printer is there) and bit 7
// set while the stylus is at the start of a row; each write that follows a
// read, with the motor on (bit 2 clear), puts one dot (bit 7 set: black)
// and moves the stylus on, the 256th ending the row. A write without a read
// before it only sets the motor, as the ROM does between rows. Dots are
// instant: nothing of the printer's speed is modelled.
//
// Attached by the batch runner (--run-printer) only; the machine has no
// printer otherwise. Threads: emulation thread.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kZxPrinterDots = 256;

extern bool ZxPrinterAttached; // set before start-up to attach it

uint8_t ZxPrinterIn();
void ZxPrinterOut(uint8_t value);
// The rows printed so far, kZxPrinterDots bytes each (1: a black dot).
const std::vector<uint8_t>& ZxPrinterPaper();
