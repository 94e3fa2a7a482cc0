#pragma once
// The short conversations with the user: information, warnings, errors and yes/no questions.
// An owner of 0 means the active window. Headless every box is answered by the answer provider.
#include <string>

#include "platform/win/types.h"

namespace tw::ui {

// ShowInfoText with the caption "信息".
void ShowInformation(const std::string& text, win::HWND owner = nullptr, bool useForm = false);
// An information box (topmost); with useForm the long-text information window instead.
void ShowInfoText(const std::string& caption, const std::string& text, win::HWND owner = nullptr,
                  bool useForm = false);
void ShowWarning(const std::string& text, win::HWND owner = nullptr);
// Shows nothing for an empty text or exactly "cancel" (a cancelled operation ends silently).
void ShowErrorText(const std::string& text, win::HWND owner = nullptr);
// A Yes/No question, caption "请确定"; the window that had the focus gets it back. True for Yes.
bool ConfirmYesNo(const std::string& text, win::HWND owner = nullptr);

// The owner a conversation uses: the given one, or the active window.
win::HWND DialogOwner(win::HWND owner);

}  // namespace tw::ui
