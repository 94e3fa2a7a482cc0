#pragma once
// Dialog templates: a dialog's style, size and caption and its controls (class, text,
// identifier, style, place and size in dialog units), kept as code tables and found by number
// or name. The program's own templates are built in: 8800 (progress window), 8809 (choice box)
// and 8810 (input dialog); others register theirs at start-up.
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win {

struct DialogItem {
  std::string className;  // "BUTTON", "EDIT", "STATIC", "COMBOBOX", "msctls_progress32", ...
  std::string text;       // GBK
  int id = 0;
  DWORD style = 0;        // WS_CHILD is added
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // the client area, in dialog units
  std::string caption;
  std::string fontFace = "宋体";
  int pointSize = 9;
  std::vector<DialogItem> items;
};

// Registers (or replaces) a template under a number or a name (names compare without regard to
// case).
void RegisterDialogTemplate(int id, DialogTemplate tmpl);
void RegisterDialogTemplate(const std::string& name, DialogTemplate tmpl);
// The template of a name or MAKEINTRESOURCE number, 0 when there is none.
const DialogTemplate* FindDialogTemplate(const char* name);
// The name a modal run asks the answer provider under: the number as text, or the name.
std::string DialogTemplateName(const char* name);

}  // namespace win
