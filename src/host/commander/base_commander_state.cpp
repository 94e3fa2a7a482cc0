// Enabled, visible and checked answers of the base commander, its command categories and its
// state predicates.
#include <exception>

#include "host/commander/base_commander.h"
#include "platform/text/gbk.h"
#include "ui/bars/rp_cool_bar.h"

namespace tw::host {

namespace {

constexpr std::string_view kTaskViewWords =
    "showauditform closeexpswitch selectall zoom refresh readonlyswitch cellmove printsetup print "
    "printpreview draw3dswitch fortaskvisible listzoomrate listreport viewbbh viewtasknotice";
constexpr std::string_view kUnitWords =
    "calculatecurrentreport calculateall auditcurrentreport auditallreport calculatereport";
constexpr std::string_view kClipboardWords = "copy cut";
constexpr std::string_view kPlanarEditorWords = "highlightauditerrorswitch setsortfield, appendrow";
constexpr std::string_view kPlanarRowWords = "auditplanarcurrentrow deleteplanarrow";

// The list is searched as one string, not word by word: "print" is found, but so is a fragment
// such as "report", and an empty name matches too. Only the name is folded, so the lists must stay
// in lower case.
bool InWordList(std::string_view words, const std::string& name) {
  return words.find(text::AnsiLowerCase(name)) != std::string_view::npos;
}

// Without a blank, find gives npos and substr returns the whole text. Nothing is stored in the
// commander, so a caller needs no ParseScope.
std::string NameOf(const std::string& command) { return command.substr(0, command.find(' ')); }

}  // namespace

// A state query may arrive while a command runs (progress windows pump messages): it parses
// its own text without touching the running command's name and parameters.
class TRpBaseCommander::ParseScope {
 public:
  explicit ParseScope(TRpBaseCommander& c)
      : c_(c), name_(c.commandName_), params_(c.commandParams_), raw_(c.rawParams_) {}
  // Runs on every way out, an exception included, so the running command gets its parsed values
  // back. The command text and result need no copy, since parsing writes neither.
  ~ParseScope() {
    c_.commandName_ = std::move(name_);
    c_.commandParams_ = std::move(params_);
    c_.rawParams_ = std::move(raw_);
  }

 private:
  TRpBaseCommander& c_;
  std::string name_, params_, raw_;
};

bool TRpBaseCommander::IsTaskViewCommand(const std::string& name) { return InWordList(kTaskViewWords, name); }
bool TRpBaseCommander::IsUnitCommand(const std::string& name) { return InWordList(kUnitWords, name); }
bool TRpBaseCommander::IsClipboardCommand(const std::string& name) { return InWordList(kClipboardWords, name); }
bool TRpBaseCommander::IsPlanarEditorCommand(const std::string& name) {
  return InWordList(kPlanarEditorWords, name);
}
bool TRpBaseCommander::IsPlanarRowCommand(const std::string& name) { return InWordList(kPlanarRowWords, name); }

bool TRpBaseCommander::GetCommandState(vcl::TObject* sender, const std::string& command) {
  try {
    if (ProgressWindowVisible() || WorkspaceBusy()) return false;
    // The set holds whole command texts: disabling "Zoom 100" leaves "Zoom 50" alone.
    if (IsDisabled(command)) return false;
    senderMenu_ = sender;
    // Must stand before the first parse, which overwrites the fields it saves.
    ParseScope scope(*this);
    std::string name = ParseCommandName(command);
    if (NeedsOpenUnit(name, ParseCommandParams(command)) && !UnitCurrent()) return false;
    // An enabled method settles the answer by itself; the categories below serve only names
    // without one.
    if (const TEnabledMethod* enabled = Commands().FindEnabled(name))
      return (*enabled)(*this, ParseCommandParams(command));
    // Turns away fragments that InWordList would accept, unless they are published commands
    // themselves.
    if (!HasCommandMethod(name)) return false;
    if (IsClipboardCommand(name)) return CellsSelected() || PlanarRowReady();
    if (IsUnitCommand(name)) return UnitCurrent();
    if (IsTaskViewCommand(name)) return TaskViewOpen();
    if (IsPlanarEditorCommand(name)) return PlanarFocused();
    if (IsPlanarRowCommand(name)) return PlanarRowReady();
    // A published command in no category is enabled.
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TRpBaseCommander::IsCommandVisible(vcl::TObject* sender, const std::string& command) {
  if (IsHidden(command)) return false;
  senderMenu_ = sender;
  return !text::AnsiSameText(NameOf(command), "forinvisible");
}

bool TRpBaseCommander::IsCommandChecked(vcl::TObject*, const std::string& command) {
  try {
    ParseScope scope(*this);
    std::string params = ParseCommandParams(command);
    std::string name = ParseCommandName(command);
    // The name goes on in lower case because IsCheckedByName compares it exactly; the parameters
    // keep their case.
    return IsCheckedByName(text::AnsiLowerCase(name), params);
  } catch (const std::exception&) {
    return false;
  }
}

bool TRpBaseCommander::IsCheckedByName(const std::string& name, const std::string& params) {
  // Parameters holding "=" answer unchecked without asking the cool bar, and so does a missing
  // cool bar.
  if (name == "showbandswitch")
    return params.find('=') == std::string::npos && coolBar_ && coolBar_->IsBandVisible(params);
  return IsWorkspaceChecked(name, params);
}

}  // namespace tw::host
