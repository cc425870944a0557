// Taking the run options out of the command line.
#include "tools/qelo-run/RunOptions.h"

#include "config/ZXConfig.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Separates the "--run-" options from the rest of a command line and stores their values.
// TakeRunOptions walks the arguments once, finds each run option in kRunOptions, takes its value
// from after '=' or from the next argument, and lets Apply check it and fill in RunOptions. Other
// arguments are collected in their old order and replace args only on success. A new option needs
// a table entry, a branch in Apply and a line in this text; without the branch it would be
// accepted and have no effect.
const char kRunUsageText[] =
    "Run options (taken out before the other options are read):\n"
    "  --run-frames <n>         stop after <n> frames\n"
    "  --run-fast               run as fast as the host allows\n"
    "  --run-keys <text>        type <text> (\\n Return, \\t Tab, \\e Escape, \\b Backspace,\n"
    "                           \\\\ backslash, {F2}..{F12}, {LSHIFT} and {RSHIFT} for the next "
    "key)\n"
    "  --run-keys-at <frame>    start typing at <frame> (default 100)\n"
    "  --run-hold <n>           hold each key <n> frames and let go as long (default 3)\n"
    "  --run-answer <name>      answer the next file question ('-' cancels); repeatable\n"
    "  --run-model [48|128|3]   answer the model alert\n"
    "  --run-dump <file>        at the end, write the displayed screen as a screen dump\n"
    "  --run-png <file>         at the end, write the picture with its border as a PNG\n"
    "  --run-wav <file>         at the end, write the run's sound as a 16-bit PCM WAV file\n"
    "  --run-text               at the end, print the screen as text on standard output\n"
    "  --run-stats              at the end, print the run's speed (and with --sound true\n"
    "                           the sound frames queued and played) on standard error\n"
    "  --run-until-pc <addr>    stop when the PC reaches <addr> (0x hex or decimal)\n"
    "  --run-until-text <text>  stop when the screen shows <text>\n"
    "  --run-until-mem <a>=<v>  stop when the byte at <a> holds <v>\n"
    "  --run-until-silent <n>   stop when the screen has not changed for <n> frames\n"
    "  --run-exit-port <port>   an OUT to <port> ends the run with its byte as the status\n"
    "  --run-print <file>|-     write what is printed on the upper screen (channel S) as text\n"
    "  --run-printer <file>|-   write the text sent to the ZX Printer (channel P), or\n"
    "                           what it printed as a PNG when <file> ends in .png\n"
    "  --run-script <file>      run the timed steps of <file>\n"
    "  --run-stats-json <file>|- at the end, write the run's figures as JSON\n"
    "  --run-tape <file>        put <file> in the tape deck and play it from the first frame,\n"
    "                           with auto start and fast loading; without --run-keys, types\n"
    "                           LOAD \"\" (the 128K and +3: Return on the menu's Tape Loader);\n"
    "                           unpaced until a loading loop first hears the tape\n"
    "  --run-record <file>      record the MIC output (a program's own SAVE) from the start\n"
    "                           and write it at the end as a new TZX tape\n"
    "When --run-frames runs out before a condition is met the status is 3 (--run-until-pc),\n"
    "4 (text), 5 (mem), 6 (silent) or 7 (exit port), the first given in that order.\n";

namespace {

enum class Kind { kFlag, kNumber, kText };

// One row of the option table. Both bounds are inclusive, and Apply tests them before it stores a
// number.
struct RunOption {
    const char* name;
    Kind kind;
    long min, max; // numbers only
};

// The lower bounds keep a given value apart from the defaults that mean "not given":
// --run-until-silent starts at 1 because 0 leaves that condition off, while --run-until-pc may be
// 0 because its default is -1.
constexpr RunOption kRunOptions[] = {
    {"--run-frames", Kind::kNumber, 1, INT_MAX},
    {"--run-fast", Kind::kFlag, 0, 0},
    {"--run-keys", Kind::kText, 0, 0},
    {"--run-keys-at", Kind::kNumber, 0, INT_MAX},
    {"--run-hold", Kind::kNumber, 1, 100000},
    {"--run-answer", Kind::kText, 0, 0},
    {"--run-model", Kind::kText, 0, 0},
    {"--run-dump", Kind::kText, 0, 0},
    {"--run-png", Kind::kText, 0, 0},
    {"--run-wav", Kind::kText, 0, 0},
    {"--run-tape", Kind::kText, 0, 0},
    {"--run-record", Kind::kText, 0, 0},
    {"--run-text", Kind::kFlag, 0, 0},
    {"--run-stats", Kind::kFlag, 0, 0},
    {"--run-until-pc", Kind::kNumber, 0, 0xFFFF},
    {"--run-until-text", Kind::kText, 0, 0},
    {"--run-until-mem", Kind::kText, 0, 0},
    {"--run-until-silent", Kind::kNumber, 1, INT_MAX},
    {"--run-exit-port", Kind::kNumber, 0, 0xFFFF},
    {"--run-print", Kind::kText, 0, 0},
    {"--run-printer", Kind::kText, 0, 0},
    {"--run-script", Kind::kText, 0, 0},
    {"--run-stats-json", Kind::kText, 0, 0},
};

constexpr const char kPrefix[] = "--run-";

// The whole of a text file.
bool ReadText(const std::string& path, std::string& text) {
    // Binary mode hands over the bytes as they are, so line ends of CR LF reach the caller
    // unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    // Tests the input stream, not the output one: an empty file sets the fail bit on the output
    // stream when nothing is inserted, yet it counts as read and gives an empty text.
    if (in.bad()) return false;
    text = all.str();
    return true;
}

} // namespace

bool ParseRunNumber(const std::string& text, long& value) {
    // strtol would skip leading blanks and accept a sign; asking for a digit first rules out both,
    // so a successful result is never negative and callers can test the upper bound alone.
    if (text.empty() || !(text[0] >= '0' && text[0] <= '9')) return false;
    // The base is chosen here rather than by strtol, so "010" is ten and not octal eight. A bare
    // "0x" is too short to count as hex; it is read as decimal, stops at the 'x' and fails.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, hex ? 16 : 10);
    // errno catches a number too large for long, and the end test catches trailing characters as
    // in "12a". By then value has been overwritten, so callers must not use it after false.
    return errno == 0 && end && *end == '\0';
}

namespace {

// Whether a qelo option takes the next argument as its value: a long option
// (or an abbreviation getopt_long would accept) with a required argument and
// no '=', or a group of short options ending in 'L'.
bool TakesNextArgument(const std::string& arg) {
    // With "-L" the directory is the next argument; in "-Ldir" it is already attached, and the
    // last letter is not 'L'.
    if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-') return arg.back() == 'L';
    if (arg.size() <= 2 || arg.compare(0, 2, "--") != 0) return false;
    if (arg.find('=') != std::string::npos) return false;
    const std::string name = arg.substr(2);
    int prefixMatches = 0;
    bool prefixTakes = false;
    for (const struct option* o = kOptions; o->name; ++o) {
        // An exact name decides at once, even if it is also the beginning of longer names.
        if (name == o->name) return o->has_arg == required_argument;
        if (std::strncmp(o->name, name.c_str(), name.size()) == 0) {
            ++prefixMatches;
            prefixTakes = o->has_arg == required_argument;
        }
    }
    // An abbreviation that fits two or more options is ambiguous and claims no value, so the
    // argument after it is examined in its own right.
    return prefixMatches == 1 && prefixTakes;
}

// Checks one value and stores it in its field. A repeated option overwrites the earlier value,
// except --run-answer, which adds to a list. On failure, fields set by earlier options keep their
// values.
bool Apply(const RunOption& option, const std::string& value, RunOptions& out, std::string& error) {
    const std::string name = option.name;
    long number = 0;
    if (option.kind == Kind::kNumber) {
        if (!ParseRunNumber(value, number)) {
            error = name + ": '" + value + "' is not a number";
            return false;
        }
        if (number < option.min || number > option.max) {
            error = name + ": " + value + " is out of range (" + std::to_string(option.min) +
                    " to " + std::to_string(option.max) + ")";
            return false;
        }
    }
    if (name == "--run-frames") {
        out.frames = number;
    } else if (name == "--run-fast") {
        out.fast = true;
    } else if (name == "--run-keys") {
        out.keys = value;
        // Recorded separately because the key text may be empty: StartTape looks at this flag and
        // then types no load command of its own.
        out.haveKeys = true;
        // A value starting with '@' names a file whose content replaces the text stored just
        // above.
        if (!value.empty() && value[0] == '@' && !ReadText(value.substr(1), out.keys)) {
            error = name + ": can't read <" + value.substr(1) + ">: " + std::strerror(errno);
            return false;
        }
    } else if (name == "--run-keys-at") {
        out.keysAt = number;
    } else if (name == "--run-hold") {
        out.hold = number;
    } else if (name == "--run-answer") {
        if (value.empty()) {
            error = name + ": the name is empty (use '-' to cancel a question)";
            return false;
        }
        out.answers.push_back(value);
    } else if (name == "--run-model") {
        // Compared as text, so "048" is refused and the atoi below can only meet one of the three
        // numbers.
        if (value != "48" && value != "128" && value != "3") {
            error = name + ": '" + value + "' is not a model (48, 128 or 3)";
            return false;
        }
        out.model = std::atoi(value.c_str());
    } else if (name == "--run-dump" || name == "--run-png" || name == "--run-wav" ||
               name == "--run-print" || name == "--run-printer" || name == "--run-script" ||
               name == "--run-stats-json" || name == "--run-tape" || name == "--run-record") {
        // An empty string in these fields means the option was not given, so an empty name can't
        // be stored. The conditional chain below selects the field to assign; its last arm is
        // statsJson, so a name added to the condition above but not to the chain would end up
        // there.
        if (value.empty()) {
            error = name + ": the file name is empty";
            return false;
        }
        (name == "--run-dump"      ? out.dump
         : name == "--run-png"     ? out.png
         : name == "--run-wav"     ? out.wav
         : name == "--run-print"   ? out.print
         : name == "--run-printer" ? out.printer
         : name == "--run-script"  ? out.script
         : name == "--run-tape"    ? out.tape
         : name == "--run-record"  ? out.record
                                   : out.statsJson) = value;
    } else if (name == "--run-text") {
        out.text = true;
    } else if (name == "--run-stats") {
        out.stats = true;
    } else if (name == "--run-until-pc") {
        out.untilPc = number;
    } else if (name == "--run-until-text") {
        // An empty text is found in any string, so the condition would hold at the first check.
        if (value.empty()) {
            error = name + ": the text is empty";
            return false;
        }
        out.untilText = value;
        out.haveUntilText = true;
    } else if (name == "--run-until-mem") {
        const size_t equals = value.find('=');
        long address = 0, byte = 0;
        // "0x5C00=255" gives address 23552 and value 255. Both halves go through ParseRunNumber,
        // so blanks around the '=' make the option fail.
        if (equals == std::string::npos || !ParseRunNumber(value.substr(0, equals), address) ||
            !ParseRunNumber(value.substr(equals + 1), byte) || address > 0xFFFF || byte > 0xFF) {
            error = name + ": '" + value + "' is not ADDR=VALUE (0 to 65535, 0 to 255)";
            return false;
        }
        // An address of 0 or more is what switches this condition on; -1 means it is absent.
        out.untilMemAddress = address;
        out.untilMemValue = byte;
    } else if (name == "--run-until-silent") {
        out.untilSilent = number;
    } else if (name == "--run-exit-port") {
        out.exitPort = number;
    }
    return true;
}

} // namespace

// Apply writes straight into options, so after a failure it may be partly filled in.
bool TakeRunOptions(std::vector<std::string>& args, RunOptions& options, std::string& error) {
    std::vector<std::string> rest;
    if (!args.empty()) rest.push_back(args[0]);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // The "--" is copied along with what follows it, so the next parser also sees where
            // the options end.
            rest.insert(rest.end(), args.begin() + long(i), args.end());
            break;
        }
        // sizeof counts the terminating zero, so 1 is taken off to compare just the six characters
        // of the prefix.
        if (arg.compare(0, sizeof kPrefix - 1, kPrefix) != 0) {
            rest.push_back(arg);
            // The value moves together with its option: "-L --run-fast" passes both words on and
            // does not switch on fast running.
            if (TakesNextArgument(arg) && i + 1 < args.size()) rest.push_back(args[++i]);
            continue;
        }
        // Only the first '=' divides name from value, so "--run-until-mem=23552=7" still hands
        // "23552=7" to Apply.
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const RunOption* option = nullptr;
        for (const RunOption& o : kRunOptions)
            if (name == o.name) option = &o;
        if (!option) {
            error = "unknown run option " + name;
            return false;
        }
        std::string value;
        if (option->kind == Kind::kFlag) {
            // Even "--run-fast=" with nothing after the sign is refused.
            if (equals != std::string::npos) {
                error = name + " takes no value";
                return false;
            }
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, even if it begins with "--run-"
            // or is "--" itself.
            value = args[++i];
        } else {
            error = name + " needs a value";
            return false;
        }
        if (!Apply(*option, value, options, error)) return false;
    }
    // Replaced only now because arg refers into args throughout the loop.
    args = std::move(rest);
    return true;
}
