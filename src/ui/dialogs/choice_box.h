#pragma once
// The choice box: a text, up to four buttons and up to two check boxes.
#include <string>

#include "platform/win/types.h"

namespace tw::ui {

// Result bits: the pressed button (1, 2, 4, 8 for the first to fourth caption) or kChoiceClosed
// for the close box and for Escape, combined with kChoiceCheck1 / kChoiceCheck2 for the checked
// boxes. Every button and check box shows an access letter.
constexpr int kChoiceClosed = 16;
constexpr int kChoiceCheck1 = 32;
constexpr int kChoiceCheck2 = 64;

// Whether the answer cancels: the box's own cancel button (its result bit), or Escape or the
// close box, which a person uses to cancel whatever the box asks.
constexpr bool ChoiceCancelled(int answer, int cancelButton) { return (answer & (cancelButton | kChoiceClosed)) != 0; }

// checkTexts and buttonCaptions hold one line each ("\r\n" between lines); at most two check
// boxes and four buttons are used. initialChecks holds kChoiceCheck1/2 for boxes checked at
// first; with exclusive, checking one box unchecks the other.
int ShowChoiceBoxEx(const std::string& text, const std::string& caption, const std::string& checkTexts,
                    const std::string& buttonCaptions, win::HWND owner, int initialChecks, bool exclusive);
int ShowChoiceBox(const std::string& text, const std::string& caption, const std::string& checkTexts,
                  const std::string& buttonCaptions, win::HWND owner = nullptr);

}  // namespace tw::ui
