#pragma once
// Internal: a message box as a real window, for the desktop.
namespace win {
struct Question;
}

namespace win::detail {

// Shows the box the question describes (text, caption, MB_ buttons and default button) above
// its owner, which is disabled meanwhile, and runs a modal loop until a button is chosen.
// Enter takes the focused button, Escape and closing the box cancel (where the box has a cancel
// answer). Answers the button's identifier.
int RunMessageBoxWindow(const Question& question);

}  // namespace win::detail
