// The batch runner's own options. They all begin with "--run-" and are taken
// out of the command line before the rest goes to the settings record's
// parser, exactly as qelo's command line does. Each takes its value as the
// next argument or after '=' (--run-frames=300); "--" ends the options, and
// the value of a qelo option that takes one (-L DIR, --rom48 NAME) is never
// read as a run option.
#pragma once

#include <string>
#include <vector>

struct RunOptions {
    long frames = -1;  // --run-frames: stop after this many frames; -1 runs on
    bool fast = false; // --run-fast: no pacing by the frame timer
    bool haveKeys = false;
    std::string keys;                 // --run-keys: the key script (see KeyScript.h)
    long keysAt = 100;                // --run-keys-at: the frame at which typing starts
    long hold = 3;                    // --run-hold: frames each key is held, and let go
    std::vector<std::string> answers; // --run-answer, in order; "-" cancels
    int model = 0;                    // --run-model: 48, 128 or 3; 0 leaves the alert unanswered
    std::string dump;                 // --run-dump: screen dump file
    std::string png;                  // --run-png: picture file
    std::string wav;                  // --run-wav: the run's sound
    std::string tape;                 // --run-tape: the tape played from the first frame
    std::string record;               // --run-record: the tape the MIC output is recorded into
    bool text = false;                // --run-text
    bool stats = false;               // --run-stats
    long untilPc = -1;                // --run-until-pc: 0..0xFFFF, or -1
    bool haveUntilText = false;
    std::string untilText;                        // --run-until-text: shown on the screen
    long untilMemAddress = -1, untilMemValue = 0; // --run-until-mem ADDR=VALUE
    long untilSilent = 0;  // --run-until-silent: frames without a screen change
    long exitPort = -1;    // --run-exit-port: 0..0xFFFF, or -1
    std::string print;     // --run-print: upper-screen output as text ("-": stdout)
    std::string printer;   // --run-printer: the text sent to channel P ("-": stdout)
    std::string script;    // --run-script: the file of timed steps
    std::string statsJson; // --run-stats-json: the figures as JSON ("-": stdout)

    // Whether a condition to stop on is given.
    bool HasCondition() const {
        return untilPc >= 0 || haveUntilText || untilMemAddress >= 0 || untilSilent > 0 ||
               exitPort >= 0;
    }
};

// The exit statuses of a run: 0 when a condition was met, the quit key, or
// --run-frames with no condition; the program's own byte for the exit port.
enum RunStatus : int {
    kStatusFailed = 1,       // bad options, a file that could not be used, a fatal error
    kStatusSignal = 2,       // a termination signal
    kStatusPcNotReached = 3, // --run-frames ran out first, for each condition
    kStatusTextNotShown = 4,
    kStatusMemNotMet = 5,
    kStatusNotSilent = 6,
    kStatusNoExitPort = 7,
};

// Takes every run option out of args (element 0, the program, stays) into
// options. False with a message in error (without the program name) for an
// unknown run option, a missing value or a value out of range; args is then
// unspecified.
bool TakeRunOptions(std::vector<std::string>& args, RunOptions& options, std::string& error);

// Decimal, or hexadecimal after "0x"; the whole text, no sign.
bool ParseRunNumber(const std::string& text, long& value);

// The usage lines of the run options, for --help.
extern const char kRunUsageText[];
