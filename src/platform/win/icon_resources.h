#pragma once
// Icons by number: the system's message icons (instance 0, IDI_ numbers) and the program's own
// icons (the module instance and the numbers its dialog templates name). The pictures are drawn
// by our own code; a handle from LoadIcon is shared and never destroyed by its users.
#include "platform/win/types.h"

namespace win {

constexpr int IDI_APPLICATION = 32512;
constexpr int IDI_ERROR = 32513;
constexpr int IDI_QUESTION = 32514;
constexpr int IDI_WARNING = 32515;
constexpr int IDI_INFORMATION = 32516;

// The icon of the number; 0 for a number nothing is known under.
HICON LoadIcon(HINSTANCE instance, int id);
// Adds or replaces a program icon (the registry owns it from then on).
void RegisterIconResource(int id, HICON icon);

}  // namespace win
