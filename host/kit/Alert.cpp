/*
 * Passes alerts and notices to the kit backend. A process-wide flag, never cleared here, cuts
 * later questions short, and a mutex guards the list of notice texts, which callers get as a copy.
 */
#include "host/kit/Alert.h"

#include "host/kit/Backend.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<bool> gQuestionsClosed{false};
}

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width, alert_type type)
    : mTitle(title ? title : ""), mText(text ? text : ""), mType(type) {
    for (const char* b : {button0, button1, button2}) {
        // Stops at the first null label, so button indexes have no gaps.
        if (!b) break;
        mButtons[mButtonCount++] = b;
    }
}

int32 BAlert::Go() {
    int32 answer = QuestionsClosed() ? -1 : kit::backend::RunAlert(this);
    if (answer >= mButtonCount) answer = -1;
    // Needs an alert made with new; the answer is a local and outlives it.
    delete this;
    return answer < 0 ? -1 : answer;
}

namespace {
std::mutex gNoticesMutex;
std::vector<std::string> gNotices;
} // namespace

void ShowNotice(const std::string& text) {
    {
        std::lock_guard<std::mutex> guard(gNoticesMutex);
        gNotices.push_back(text);
    }
    kit::backend::ShowNotice(text);
}

std::vector<std::string> NoticesShown() {
    std::lock_guard<std::mutex> guard(gNoticesMutex);
    return gNotices;
}

void CloseAllQuestions() {
    gQuestionsClosed = true;
    kit::backend::CloseAllQuestions();
}

bool QuestionsClosed() {
    return gQuestionsClosed;
}
