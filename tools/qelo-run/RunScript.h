// Run scripts (--run-script): timed steps for longer scenarios, one a line,
//
//   FRAME ACTION [ARGUMENT]
//
// taken at the end of frame FRAME in the order written. Actions: keys TEXT
// (type TEXT as --run-keys does, after any typing still going on), text
// TEXT and mem ADDR=VALUE (the run fails with the status of that condition
// unless it holds now), dump FILE, png FILE and snapshot FILE (write that
// output now), stop (end the run with status 0). Blank lines and lines
// starting with '#' are skipped.
#pragma once

#include "tools/qelo-run/KeyScript.h"

#include <string>
#include <vector>

struct ScriptStep {
    enum Action { kKeys, kText, kMem, kDump, kPng, kSnapshot, kStop };
    long frame = 0;
    Action action = kStop;
    std::string argument;           // the text or file name
    std::vector<KeyStroke> strokes; // kKeys
    long address = 0, value = 0;    // kMem
};

// False with a message in error ("line N: ...") for a line it cannot read.
// The steps come out in the order of their frames (stable for one frame).
bool ParseRunScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);
