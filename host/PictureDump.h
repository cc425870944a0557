// The window's picture as a PNG file: the picture with its border as the
// window shows it, each pixel a square of `scale` pixels (the desktop's
// scale setting), so that F10 with a .png name and qelo-run's --run-png make
// the same file. The file is replaced whole (a failed write keeps the old
// one) and the failure reported.
#pragma once

class BWindow;

// 0, or -1 (reported) when there is no picture or the file was not written.
int WriteWindowPng(BWindow* window, const char* path, int scale);

// Makes F10 (WriteScreenDump with a .png name) write this window's picture.
void DumpPicturesOf(BWindow* window);
