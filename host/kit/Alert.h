// Alerts: a small window with a text and up to three buttons. Go blocks the
// calling thread until a button is pressed and returns its index (0 for the
// first), or -1 when the alert was closed without one; then the alert
// deletes itself. Any thread may call Go: on the desktop the alert is shown
// by the interface thread while the caller waits.
#pragma once

#include "host/kit/SupportDefs.h"

#include <string>
#include <vector>

enum alert_type {
    B_EMPTY_ALERT = 0,
    B_INFO_ALERT,
    B_IDEA_ALERT,
    B_WARNING_ALERT,
    B_STOP_ALERT,
};

enum button_width {
    B_WIDTH_AS_USUAL,
    B_WIDTH_FIXED,
    B_WIDTH_FROM_WIDEST,
    B_WIDTH_FROM_LABEL,
};

class BAlert {
  public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
           const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
           alert_type type = B_INFO_ALERT);
    BAlert(const BAlert&) = delete;
    BAlert& operator=(const BAlert&) = delete;

    int32 Go();

    const std::string& Title() const { return mTitle; }
    const std::string& Text() const { return mText; }
    int32 CountButtons() const { return mButtonCount; }
    const std::string& ButtonLabel(int32 index) const { return mButtons[index]; }
    alert_type Type() const { return mType; }

  private:
    ~BAlert() = default;
    std::string mTitle, mText;
    std::string mButtons[3];
    int32 mButtonCount = 0;
    alert_type mType;
};

// A notice: an information window titled "Qelo message" with the text and
// an OK button that does not wait for an answer, so the caller (and the
// emulation) goes on.
// Texts that arrive while it is open are added below the earlier ones; a
// text that repeats the one before it whole replaces it. Any thread.
void ShowNotice(const std::string& text);
// The texts noticed in this process, oldest first (for tests).
std::vector<std::string> NoticesShown();

// Closes every alert and file panel that is open, as if cancelled, and has
// every later one answer "cancelled" at once: used when the program shuts
// down while a thread waits for an answer.
void CloseAllQuestions();
// True after CloseAllQuestions.
bool QuestionsClosed();
