#pragma once
// The choice box: a text, up to four buttons and up to two check boxes.
#include <string>

#include "platform/win/types.h"

namespace tw::ui {

// Result bits: the pressed button (1, 2, 4, 8 for the first to fourth caption) or kChoiceClosed
// for the close box, combined with kChoiceCheck1 / kChoiceCheck2 for the checked boxes.
constexpr int kChoiceClosed = 16;
constexpr int kChoiceCheck1 = 32;
constexpr int kChoiceCheck2 = 64;

// checkTexts and buttonCaptions hold one line each ("\r\n" between lines); at most two check
// boxes and four buttons are used. initialChecks holds kChoiceCheck1/2 for boxes checked at
// first; with exclusive, checking one box unchecks the other.
int ShowChoiceBoxEx(const std::string& text, const std::string& caption, const std::string& checkTexts,
                    const std::string& buttonCaptions, win::HWND owner, int initialChecks, bool exclusive);
int ShowChoiceBox(const std::string& text, const std::string& caption, const std::string& checkTexts,
                  const std::string& buttonCaptions, win::HWND owner = nullptr);

}  // namespace tw::ui
