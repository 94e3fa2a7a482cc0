#pragma once
// Menu markup: one tag a line. "<item caption=.. command=.. enabled=.. hint=.. icon=..
// iconchecked=../>" is a leaf item; an "<item ...>" line without the closing slash opens a body
// of item lines that ends at a line "</item>" (or the end of the text); a header line "<? ...>"
// gives the root menu's own command. Other lines are skipped, in bodies too.
#include <string>

namespace tw::ui {

class TMenu;

// Reads the file's lines (8-bit text); icon names are relative to the file's folder. A file
// that cannot be read gives no items.
void LoadPopupMenuFile(TMenu* menu, const std::string& fileName);
// The same from text in memory, with no folder and without header lines.
void LoadPopupMenuText(TMenu* menu, const std::string& text);

}  // namespace tw::ui
