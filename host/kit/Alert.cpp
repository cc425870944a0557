#include "host/kit/Alert.h"

#include "host/kit/Backend.h"

#include <atomic>

namespace {
std::atomic<bool> gQuestionsClosed{false};
}

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width, alert_type type)
    : mTitle(title ? title : ""), mText(text ? text : ""), mType(type) {
    for (const char* b : {button0, button1, button2}) {
        if (!b) break;
        mButtons[mButtonCount++] = b;
    }
}

int32 BAlert::Go() {
    int32 answer = QuestionsClosed() ? -1 : kit::backend::RunAlert(this);
    if (answer >= mButtonCount) answer = -1;
    delete this;
    return answer < 0 ? -1 : answer;
}

void CloseAllQuestions() {
    gQuestionsClosed = true;
    kit::backend::CloseAllQuestions();
}

bool QuestionsClosed() {
    return gQuestionsClosed;
}
