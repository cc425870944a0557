/*
 * Turns the text of a run script into a list of steps ordered by frame. ParseRunScript splits each
 * line into frame, action and argument, looks the action up in kActions, and converts the
 * arguments of keys and mem at once, so that running a step needs no more parsing. The first bad
 * line ends the work with its number in error; steps then holds the lines before it, still
 * unsorted.
 */
#include "tools/qelo-run/RunScript.h"

#include "tools/qelo-run/RunOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

struct Name {
    const char* name;
    ScriptStep::Action action;
    bool argument;
};
constexpr Name kActions[] = {
    {"keys", ScriptStep::kKeys, true},  {"text", ScriptStep::kText, true},
    {"mem", ScriptStep::kMem, true},    {"dump", ScriptStep::kDump, true},
    {"png", ScriptStep::kPng, true},    {"snapshot", ScriptStep::kSnapshot, true},
    {"stop", ScriptStep::kStop, false},
};

} // namespace

bool ParseRunScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
    steps.clear();
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        // getline removes only the '\n'; a '\r' left from a CR LF file would become part of the
        // action or argument.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const size_t frameEnd = line.find_first_of(" \t", start);
        // With nothing after the frame, frameEnd is npos and so is this; the substr below then
        // simply runs to the end of the line.
        const size_t actionStart = line.find_first_not_of(" \t", frameEnd);
        ScriptStep step;
        if (!ParseRunNumber(line.substr(start, frameEnd - start), step.frame) || step.frame < 1) {
            error = where + "a step begins with its frame (1 or more)";
            return false;
        }
        if (actionStart == std::string::npos) {
            error = where + "no action after the frame";
            return false;
        }
        const size_t actionEnd = line.find_first_of(" \t", actionStart);
        const std::string action = line.substr(actionStart, actionEnd - actionStart);
        const size_t argStart = actionEnd == std::string::npos
                                    ? std::string::npos
                                    : line.find_first_not_of(" \t", actionEnd);
        // Blanks inside and after an argument are kept, as they may be part of a text or file
        // name. Blanks alone after "stop" count as no argument.
        step.argument = argStart == std::string::npos ? "" : line.substr(argStart);
        const Name* name = nullptr;
        for (const Name& n : kActions)
            if (action == n.name) name = &n;
        if (!name) {
            error = where + "unknown action '" + action + "'";
            return false;
        }
        step.action = name->action;
        // True in both wrong cases: an argument is needed but empty, or given but not allowed.
        if (name->argument != !step.argument.empty()) {
            error = where + action + (name->argument ? " needs an argument" : " takes no argument");
            return false;
        }
        if (step.action == ScriptStep::kKeys) {
            std::string keysError;
            if (!ParseKeyScript(step.argument, step.strokes, keysError)) {
                error = where + keysError;
                return false;
            }
        } else if (step.action == ScriptStep::kMem) {
            const size_t equals = step.argument.find('=');
            // "5 mem 23296=0x10" gives address 23296 and value 16. Upper bounds suffice because
            // ParseRunNumber accepts no sign.
            if (equals == std::string::npos ||
                !ParseRunNumber(step.argument.substr(0, equals), step.address) ||
                !ParseRunNumber(step.argument.substr(equals + 1), step.value) ||
                step.address > 0xFFFF || step.value > 0xFF) {
                error = where + "mem needs ADDR=VALUE (0 to 65535, 0 to 255)";
                return false;
            }
        }
        steps.push_back(std::move(step));
    }
    // RunSteps goes through the list by index and halts at the first step not yet due, so a later
    // frame placed earlier would hold back those behind it. Stability keeps steps of one frame as
    // written: frames 50, 10, 50 become 10, then the two 50s in their old order.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const ScriptStep& a, const ScriptStep& b) { return a.frame < b.frame; });
    return true;
}
