// qelo-run: the emulator without a window. The run options (RunOptions.h)
// are taken out of the command line; the rest goes to the same application,
// settings record, main window and emulation thread as qelo, on the
// headless kit, with the user's settings file left alone.
//
//   qelo-run [run options] [qelo options] [snapshot file]
//
// Exit status: 0 after a stop by a run option or the quit key, otherwise the
// emulator's (1 for a failed start or a fatal error, 2 for a signal); 1 for
// bad run options or an output that could not be written.
#include "config/ZXConfig.h"
#include "host/ZXApplication.h"
#include "tools/qelo-run/KeyScript.h"
#include "tools/qelo-run/RunOptions.h"
#include "tools/qelo-run/RunSession.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool AsksForHelp(const std::vector<std::string>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--") return false;
        if (args[i] == "-h" || args[i] == "--help") return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    const char* name = argc > 0 ? (slash ? slash + 1 : argv[0]) : "qelo-run";
    std::vector<std::string> args(argv, argv + argc);
    if (args.empty()) args.push_back(name);

    RunOptions options;
    std::string error;
    std::vector<KeyStroke> strokes;
    bool good = TakeRunOptions(args, options, error);
    if (good && options.haveKeys && !ParseKeyScript(options.keys, strokes, error)) {
        error = "--run-keys: " + error;
        good = false;
    }
    std::vector<ScriptStep> steps;
    if (good && !options.script.empty()) {
        std::ifstream in(options.script, std::ios::binary);
        std::ostringstream text;
        if (in) text << in.rdbuf();
        if (!in) {
            error = "--run-script: can't read <" + options.script + ">";
            good = false;
        } else if (!ParseRunScript(text.str(), steps, error)) {
            error = "--run-script: " + options.script + ": " + error;
            good = false;
        }
    }
    if (!good) {
        std::fprintf(stderr, "%s: error: %s\nType: %s --help to see a list of options.\n", name,
                     error.c_str(), args[0].c_str());
        return 1;
    }
    // The settings record prints the usage of the other options after this.
    if (AsksForHelp(args)) std::fprintf(stderr, "%s\n", kRunUsageText);

    // Nothing can show the keyboard window here, so its picture is not
    // decoded (that would more than double the memory a run needs); a
    // --kbdImage on the command line comes later and still counts.
    // Nor is there anyone to listen: no audio device is opened unless a
    // --sound true asks for one (--run-wav records whatever this says).
    args.insert(args.begin() + 1, {"--kbdImage", "", "--sound", "false"});
    // The tape goes in at start, with the deck starting and stopping itself
    // and fast loading on unless the command line says otherwise.
    if (!options.tape.empty())
        args.insert(args.begin() + 1, {"--tape", options.tape, "--tapeAutoStart", "true",
                                       "--tapeAutoStop", "true", "--tapeFastLoad", "true"});

    // Defaults and options only: the user's settings file is neither read
    // nor written.
    ZXConfig::smUseSettingsFile = false;
    PrepareRun(options, std::move(strokes), std::move(steps));

    std::vector<char*> rest;
    for (std::string& a : args)
        rest.push_back(a.data());
    rest.push_back(nullptr);
    ZXApplication* app = new ZXApplication();
    app->SetArguments(int(args.size()), rest.data());
    // Run hands over the arguments only when there are options; the program
    // name alone is set here, so that messages carry it too.
    app->CopyArgs(int32(args.size()), rest.data());
    app->Run();
    const int status = app->ExitStatus();
    delete app;
    ZXConfig::smpProgName = name;
    return FinishRun(status);
}
