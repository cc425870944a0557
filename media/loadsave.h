// Tape LOAD, VERIFY and SAVE through ROM traps: ED FC replaces the ROM's
// load-bytes routine and ED FD its save-bytes routine, reading .TAP or
// single-block "ZXF1" files and writing single-block files.
#pragma once

void SetLoadSaveTraps(); // patches the BASIC ROM page of the current model
void Loader();           // ED FC
void Saver();            // ED FD
