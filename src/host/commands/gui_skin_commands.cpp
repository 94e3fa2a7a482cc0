// SetGuiSkin: the page restyles the control: the colours of the row and column headers, the
// report tabs and the status bar, and whether the headers show.
#include <string>

#include "core/number_text.h"
#include "core/strfunc.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "platform/text/gbk.h"
#include "view/book/status_bar.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/report/row_col_header.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using C = TRpPlugInCommander;

// The button face of the system colours: what a colour that cannot be read becomes.
constexpr int kButtonFace = static_cast<int>(0xFF00000Fu);

void ApplyHeaderColor(view::TRpTaskBook& book, ui::TColor color) {
  view::TRowColHeader* rows = book.RowHeader();
  view::TRowColHeader* cols = book.ColHeader();
  if (!rows || !cols || rows->GetBackColor() == color) return;
  rows->SetBackColor(color);
  cols->SetBackColor(color);
}

// One item "object.property=value"; unknown objects and properties change nothing.
void ApplySkinItem(view::TRpWorkSpace& ws, const std::string& object, const std::string& property,
                   const std::string& value) {
  const auto color = [&value] { return static_cast<ui::TColor>(core::ParseColorText(value, kButtonFace)); };
  if (text::AnsiSameText(object, "rowcolheader")) {
    if (text::AnsiSameText(property, "color")) {
      ApplyHeaderColor(ws.GetTaskBook(), color());
    } else if (text::AnsiSameText(property, "visible")) {
      const bool shown = core::ParseBoolDef(value, true);
      if (shown != ws.IsRowColHeaderShown()) ws.ShowRowColHeader(shown);
    }
  } else if (text::AnsiSameText(object, "tabset") && text::AnsiSameText(property, "color")) {
    const int tabColor = static_cast<int>(color());
    if (tabColor != ws.GetTabset().GetTabColor()) ws.GetTabset().SetTabColor(tabColor);
  } else if (text::AnsiSameText(object, "statusbar") && text::AnsiSameText(property, "color")) {
    ws.StatusBar().SetColor(color());
  }
}

void cmdSetGuiSkin(C& c, const std::string& p) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws) return;
  for (size_t start = 0; start <= p.size();) {
    size_t end = p.find(';', start);
    if (end == std::string::npos) end = p.size();
    const std::string item = p.substr(start, end - start);
    start = end + 1;
    const size_t equal = item.find('=');
    const std::string name = item.substr(0, equal);
    const size_t dot = name.find('.');
    if (equal == std::string::npos || dot == std::string::npos) continue;
    const std::string object = name.substr(0, dot), property = name.substr(dot + 1), value = item.substr(equal + 1);
    if (object.empty() || property.empty() || value.empty()) continue;
    ApplySkinItem(*ws, object, property, value);
  }
}

}  // namespace

void AddGuiSkinCommands(TCommandTable& table) { table.Add<C>("SetGuiSkin", cmdSetGuiSkin); }

}  // namespace tw::host
