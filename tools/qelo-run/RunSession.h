// One batch run: what the run options do to the running emulator. Before
// the application starts, PrepareRun sets the pacing, the frame and PC
// hooks of the execution loop and the answers of the headless questions;
// the emulator then runs exactly as qelo does (the application, the main
// window, its view and the emulation thread on the headless kit).
//
// On the emulation thread, once per frame: the key script is played through
// the main window's view (key events as the desktop sends them), and the run
// stops with Quit(0) after --run-frames frames or when the PC reaches
// --run-until-pc. However the run ends (a run option, the quit key, a signal,
// a fatal message), the first exit hook to run writes the screen dump and
// the PNG while the window is still there, the WAV file of --run-wav (the
// sound of every frame that ended), and takes the screen text and the
// figures; FinishRun prints those once the application has ended, when the
// Interface 1 has made standard output blocking again.
//
// Threads: the state here is written by the emulation thread (hooks) and
// read by the main thread only after the application has ended, which
// waits for the emulation thread.
#pragma once

#include "tools/qelo-run/KeyScript.h"
#include "tools/qelo-run/RunOptions.h"
#include "tools/qelo-run/RunScript.h"

#include <string>

// The real machine's speed, T-states per second, for a `machine` setting.
double RealClockHz(int machine);

// The figures of --run-stats, one per line.
std::string FormatStats(long long frames, long long tstates, double seconds, int machine);

// The same figures as one JSON object on one line, with why the run ended
// (frames, until-pc, until-text, until-mem, until-silent, exit-port,
// unusable-file, quit, signal, failed) and the exit status.
std::string FormatStatsJson(long long frames, long long tstates, double seconds, int machine,
                            const std::string& reason, int status);

// The screen as 24 lines of text (see machine/screentext.h), each without
// its trailing blanks and ended by '\n'.
std::string ScreenTextLines();

// Sets up the run; strokes come from the parsed key script.
void PrepareRun(const RunOptions& options, std::vector<KeyStroke> strokes,
                std::vector<ScriptStep> steps = {});
// Prints what the run collected; returns the program's exit status given
// the emulator's (a failed output turns 0 into 1).
int FinishRun(int emulatorStatus);
