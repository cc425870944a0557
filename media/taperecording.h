// Recording the MIC output into a new tape: the machine side of the
// recorder (taperecorder.h). While recording, every write to the ULA port
// gives the recorder the MIC bit (bit 3) at the T-state of the write, on
// the tape deck's clock (TapeClock, tapeport.h); stopping makes the TZX
// and writes it to the file named at the start, replaced whole
// (ReplaceFile), so a failed write leaves the file as it was.
//
// The file is named when the recording starts: a name that exists and is
// not a regular file (a device, a FIFO, a folder) is refused then, and
// again at the write. A recording with no signal writes nothing.
//
// Threads: emulation thread only (the window asks through the deck's
// command codes, tapeport.h).
#pragma once

#include <string>

// Starts recording into `name` (a recording already running is stopped
// and written first). False, with a message, when the name is refused.
bool StartRecording(const char* name);
// Stops the recording and writes its tape. False, with a message, when
// nothing was recorded or the file could not be written (or none runs).
bool StopRecording();
bool Recording();
// The file being recorded into ("" when none).
const std::string& RecordingName();
