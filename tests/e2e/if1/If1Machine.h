// The whole machine with the Interface 1 for the end-to-end tests: the
// original 48K or 128K ROMs (48 BASIC or 128 BASIC) with an Interface 1 ROM
// edition, commands typed in BASIC with keywords written as {NAME}, and the
// ROM's report read back.
#pragma once

#include "peripherals/if1.h"
#include "tests/support/Machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qelo::test {

// A model and an Interface 1 ROM edition.
struct If1Setup {
    int model;           // 48 or 128
    const char* if1File; // "if1.rom" (edition 2) or "if1-ed1.rom" (edition 1)
    const char* name;
    bool basic128 = false; // on the 128K: 128 BASIC rather than 48 BASIC
};
inline void PrintTo(const If1Setup& s, std::ostream* os) {
    *os << s.name;
}

// The ROM images a setup needs, or "" with the missing one in *missing.
inline std::vector<std::string> RomOptions(const If1Setup& s, std::string* missing) {
    std::vector<std::string> files = {s.if1File};
    if (s.model == 48)
        files.push_back("spectrum.rom");
    else
        files.insert(files.end(), {"128-0.rom", "128-1.rom"});
    *missing = MissingOriginalRom(files);
    if (!missing->empty()) return {};
    std::vector<std::string> args = {"--machine", std::to_string(s.model), "--if1", "true",
                                     "--if1Rom",  OriginalRom(s.if1File)};
    if (s.model == 48)
        args.insert(args.end(), {"--rom48", OriginalRom("spectrum.rom")});
    else
        args.insert(args.end(),
                    {"--rom1280", OriginalRom("128-0.rom"), "--rom1281", OriginalRom("128-1.rom")});
    return args;
}

#define QELO_REQUIRE_IF1_ROMS(args, setup, extra)                                                  \
    std::string missing_;                                                                          \
    std::vector<std::string> args = RomOptions(setup, &missing_);                                  \
    QELO_SKIP_MISSING_ROM(missing_);                                                               \
    args.insert(args.end(), (extra).begin(), (extra).end())

class If1Machine {
  public:
    If1Machine(const If1Setup& setup, const std::vector<std::string>& args)
        : mSetup(setup), mMachine(args) {}

    Machine& machine() { return mMachine; }

    // Starts the machine and brings it to the BASIC prompt.
    ::testing::AssertionResult Boot() {
        if (!mMachine.Start()) return ::testing::AssertionFailure() << "the machine does not start";
        if (mSetup.model == 48) {
            if (!mMachine.RunUntilText("1982 Sinclair Research Ltd", 400))
                return ::testing::AssertionFailure() << "no copyright:\n" << Machine::ScreenText();
            mMachine.RunFrames(20);
            return ::testing::AssertionSuccess();
        }
        if (!mMachine.RunUntilText("128 BASIC", 400))
            return ::testing::AssertionFailure() << "no menu:\n" << Machine::ScreenText();
        // The menu: Tape Loader, 128 BASIC, Calculator, 48 BASIC.
        for (int line = 0; line < (mSetup.basic128 ? 1 : 3); line++)
            mMachine.Tap({Key::CapsShift, Key::N6});
        mMachine.Tap({Key::Enter});
        if (!mSetup.basic128 && !mMachine.RunUntilText("1982 Sinclair Research Ltd", 400))
            return ::testing::AssertionFailure() << "no 48 BASIC:\n" << Machine::ScreenText();
        mMachine.RunFrames(50);
        return ::testing::AssertionSuccess();
    }

    // Types a line: {NAME} is a keyword, the rest is typed as it stands.
    // On the 48K keywords come from their keys (K mode or extended mode);
    // the 128 BASIC editor takes them spelt out.
    void Type(const std::string& line) {
        for (size_t i = 0; i < line.size(); i++) {
            if (line[i] != '{') {
                mMachine.Type(std::string(1, line[i]));
                continue;
            }
            size_t end = line.find('}', i);
            Keyword(line.substr(i + 1, end - i - 1));
            i = end;
        }
    }

    // Types a program line with ENTER and lets the editor take it.
    void Line(const std::string& line) {
        Type(line + "\n");
        mMachine.RunFrames(20);
    }

    // NEW: on the 48K the machine starts afresh and shows its copyright.
    void New() {
        Type("{NEW}\n");
        if (!mSetup.basic128) mMachine.RunUntilText("1982 Sinclair Research Ltd", 400);
        mMachine.RunFrames(50);
    }

    // Types a command line with ENTER and runs until the ROM's report
    // shows: the report's row, or the whole screen when none came.
    std::string Command(const std::string& line, int maxFrames = 3000) {
        // The 128 BASIC editor drops keys while it puts a report away.
        if (mSetup.basic128) mMachine.RunFrames(50);
        Type(line + "\n");
        for (int frame = 0; frame < maxFrames; frame += 5) {
            mMachine.RunFrames(5);
            for (const std::string& row : Machine::ScreenRows())
                if (std::regex_search(row, kReport)) return Trim(row);
        }
        return "no report:\n" + Machine::ScreenText();
    }

    static std::string Trim(std::string text) {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

  private:
    // A report's tail: ", line:statement".
    inline static const std::regex kReport{", [0-9]+:[0-9]+ *$"};

    void Keyword(const std::string& name) {
        if (mSetup.basic128) {
            std::string word;
            for (char c : name)
                word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            mMachine.Type(word == "open#" ? "open #" : word == "close#" ? "close #" : word + " ");
            return;
        }
        struct KeyOf {
            const char* name;
            Key key;
            bool extended; // extended mode, symbol shift
        };
        static const KeyOf kKeys[] = {
            {"PRINT", Key::P, false}, {"LOAD", Key::J, false},   {"SAVE", Key::S, false},
            {"NEW", Key::A, false},   {"LIST", Key::K, false},   {"RUN", Key::R, false},
            {"INPUT", Key::I, false}, {"FORMAT", Key::N0, true}, {"CAT", Key::N9, true},
            {"ERASE", Key::N7, true}, {"OPEN#", Key::N4, true},  {"CLOSE#", Key::N5, true},
        };
        for (const KeyOf& k : kKeys) {
            if (name != k.name) continue;
            if (k.extended) {
                mMachine.Tap({Key::CapsShift, Key::SymbolShift});
                mMachine.Tap({Key::SymbolShift, k.key});
            } else {
                mMachine.Tap({k.key});
            }
            return;
        }
        ADD_FAILURE() << "no key for keyword " << name;
    }

    If1Setup mSetup;
    Machine mMachine;
};

// Runs body in a child process (a fresh emulator run with its own globals)
// and returns its wait status; the child's failed expectations make it end
// with status 100.
template <class Body> int InChild(Body body) {
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        body();
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 100 : 0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

} // namespace qelo::test
