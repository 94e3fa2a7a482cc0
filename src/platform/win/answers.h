#pragma once
// Modal message boxes and dialogs never block here: they ask the answer provider that the host
// or a test installed. With none installed they take the documented default: the default
// button of the box (the first button unless MB_DEFBUTTON2/3 says otherwise).
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win {

struct Question {
  std::string kind;     // "MessageBox", or the name a dialog asks under
  HWND owner = nullptr;
  std::string text;     // GBK
  std::string caption;  // GBK
  UINT flags = 0;       // MB_ flags for message boxes
  int defaultAnswer = 0;
  std::string input;    // a text the dialog shows; the provider may set the answer text
  HMENU menu = nullptr; // "PopupMenu": the menu shown; the answer is an item identifier or 0
  POINT at;             // "PopupMenu": where it shows, in screen coordinates
  HWND dialog = nullptr; // "Dialog" and "PropertySheet": the window shown; the provider may
                         // set its controls before it answers with the control to press
  std::vector<std::string> filters;  // file dialogs: description and pattern, in pairs
};

// The provider answers with a button identifier (IDOK, IDYES...), or 0 to take the default.
// It may set question.input for dialogs that return a text.
using AnswerProvider = std::function<int(Question& question)>;

// Installs a provider (an empty function removes it); answers the previous one.
AnswerProvider SetAnswerProvider(AnswerProvider provider);

// Asks the provider, or gives the default.
int Ask(Question& question);

// The default answer for a message box of the given flags.
int DefaultMessageBoxAnswer(UINT flags);
// The buttons of a message box of the given flags, left to right; 0 fills the rest.
void MessageBoxButtons(UINT flags, int buttons[3]);
int MessageBox(HWND owner, const char* text, const char* caption, UINT flags);

}  // namespace win
