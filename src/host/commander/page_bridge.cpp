// The base commander's page bridge: notices of the workspace turned into page commands, and
// calls of the page's script object.
#include "core/string_map.h"
#include "host/commander/base_commander.h"
#include "model/report/report.h"
#include "platform/win/constants.h"
#include "platform/win/system.h"
#include "view/report/report_view.h"

namespace tw::host {

void TRpBaseCommander::SendToPage(const std::string& name, const std::string& param,
                                  std::string& result) {
  CallPageScript(scriptObjectName_, name, param, result);
}

// Clearing result first gives an empty answer, not an old one, when no callback is set; param must
// therefore not be the same string as result.
void TRpBaseCommander::CallPageScript(const std::string& object, const std::string& name,
                                      const std::string& param, std::string& result) {
  result.clear();
  if (pageScriptCall_) pageScriptCall_(object, name, result, param);
}

// The high bit of the key state means held down; the low bit is only the toggle.
bool TRpBaseCommander::ControlKeyDown() { return (win::GetKeyState(win::VK_CONTROL) & 0x8000) != 0; }

std::string TRpBaseCommander::FocusedSelectionNames(bool withReport) {
  view::TReportView* view = FocusedView();
  return view ? view->GetSelectedCellNames(false, ",", false, "", withReport) : std::string();
}

std::string TRpBaseCommander::CurrentReportName() {
  view::TReportView* view = CurrentView();
  return view && view->Report() ? view->Report()->GetName() : std::string();
}

// Gives "cell " and the selected names, or "report " and the report's name when nothing is
// selected; empty without a focused view.
std::string TRpBaseCommander::FocusText() {
  view::TReportView* view = FocusedView();
  if (!view) return {};
  std::string names = FocusedSelectionNames(true);
  return names.empty() ? "report " + (view->Report() ? view->Report()->GetName() : std::string()) : "cell " + names;
}

// Page answers go to a throwaway string, so result changes only for "getstatus" with "initdone";
// other notices leave it as the caller passed it.
void TRpBaseCommander::OnWorkspaceNotice(vcl::TObject*, const std::string& name,
                                         std::string& result, const std::string& param) {
  std::string ignored;
  if (name == "cellselected") {
    SendToPage("cellselected", param, ignored);
    if (!ControlKeyDown()) {
      // A colon marks a range: "B2:D5" also sends "blockcell B2:D5", while a single "B2" sends no
      // state change.
      if (param.find(':') != std::string::npos) {
        MarkFocusInHeaders("blockcell", param);
        SendToPage("statechange", "blockcell " + param, ignored);
      }
    } else {
      // With Ctrl held the names come from the focused view's selection, not from param, and the
      // headers are not marked.
      SendToPage("statechange", "ctrlcell " + FocusedSelectionNames(false), ignored);
    }
  } else if (name == "rptchanged") {
    MarkFocusInHeaders("focusrpf", "");
    SendToPage("statechange", "report " + CurrentReportName(), ignored);
  } else if (name == "focuscell") {
    std::string focus = FocusText();
    MarkFocusInHeaders("focuscell", focus);
    SendToPage("statechange", focus, ignored);
  } else if (name == "focusrpf") {
    MarkFocusInHeaders("focusrpf", "");
    SendToPage("statechange", "focusrpf " + CurrentReportName(), ignored);
  } else if (name == "statechange" || name == "mousedown") {
    SendToPage(name, param, ignored);
  } else if (!name.empty() && std::string(",editcell,clickclosebtn,").find("," + name + ",") != std::string::npos) {
    // Commas round the name force a whole match: "cell" is not found, though "editcell" is listed.
    SendToPage(name, param, ignored);
  } else if (name == "getstatus" && param == "initdone") {
    result = InitDone() ? "true" : "false";
  }
}

}  // namespace tw::host
