// Answers for the tape traps' file questions (AskTapeName in
// media/loadsave.h), taken from a queue that the test fills in advance;
// every prompt asked is recorded. An empty queue, or nullopt, cancels.
//
//   qelo::test::TapeQuestions::Install();
//   qelo::test::TapeQuestions::answers = {dir.file("game.tap")};
#pragma once

#include "media/loadsave.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace qelo::test {

struct TapeQuestions {
    static inline std::deque<std::optional<std::string>> answers;
    static inline std::vector<std::string> prompts;
    static inline std::vector<bool> saves; // the save flag of each question
    static inline std::string last;

    static const char* Answer(const char* prompt, bool save) {
        prompts.push_back(prompt);
        saves.push_back(save);
        if (answers.empty()) return nullptr;
        std::optional<std::string> next = answers.front();
        answers.pop_front();
        if (!next || next->empty()) return nullptr;
        last = *next;
        return last.data();
    }

    static void Install() {
        answers.clear();
        prompts.clear();
        saves.clear();
        AskTapeName = Answer;
    }
};

} // namespace qelo::test
