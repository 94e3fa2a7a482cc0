#include "host/commander/base_commander.h"

#include <exception>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/string_map.h"
#include "host/commander/error_log.h"
#include "host/commands/command_groups.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "output/tools/find_form.h"
#include "platform/text/gbk.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/res_progress.h"
#include "view/report/report_view.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

// Blanks and control characters at both ends go.
std::string TrimBlanksAndControls(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

bool MatchesAt(const std::string& s, size_t pos, std::string_view word) {
  return s.size() - pos >= word.size() && text::AnsiSameText(std::string_view(s).substr(pos, word.size()), word);
}

// A cell text standing as the whole value of a name=value pair is quoted when it could end
// the pair or start a quoted value, so that it never adds or changes parameters.
std::string PutValue(const std::string& s, size_t pos, size_t length, const std::string& value) {
  bool wholeValue = pos > 0 && s[pos - 1] == '=' && (pos + length == s.size() || s[pos + length] == ';');
  if (wholeValue && value.find_first_of(";\"") != std::string::npos) return core::QuoteText(value, '"');
  return value;
}

// How a command that reads the unit's data posts the edits still held by the views first.
enum class TPostFirst {
  AsSet,    // with the workspace's own audit and unit-check switches, as a user's post does
  NoAudit,  // with its unit check only (an audit command audits by itself)
  Quiet,    // with neither (a package, a submission: they run their own gates)
};

struct TReaderCommand {
  const char* name;
  TPostFirst post;
};

// The commands that read the unit's stored data (packages, export, print, submission, the
// whole calculation, audit): a value typed, set by a command or by a script is in the data
// before they read it. The current report's calculation works on its view and posts nothing.
constexpr TReaderCommand kReaderCommands[] = {
    {"makeDataPackage", TPostFirst::Quiet},
    {"LoadDataPackage", TPostFirst::Quiet},
    {"GetDataPackageHead", TPostFirst::Quiet},
    {"LoadSpecialData", TPostFirst::Quiet},
    {"SubmitData", TPostFirst::Quiet},
    // An export must not stop on an audit question (print and calculation always audited).
    {"Export", TPostFirst::NoAudit},
    {"Print", TPostFirst::AsSet},
    {"SilentPrint", TPostFirst::AsSet},
    {"Printpreview", TPostFirst::AsSet},
    {"CalculateAll", TPostFirst::AsSet},
    {"AuditAllReport", TPostFirst::NoAudit},
    {"AuditCurrentReport", TPostFirst::NoAudit},
    {"AuditCurrentReportDetail", TPostFirst::NoAudit},
    {"AuditPlanarCurrentRow", TPostFirst::NoAudit},
    {"AuditInplaceReport", TPostFirst::NoAudit},
    {"Audit", TPostFirst::NoAudit},
    {"Reaudit", TPostFirst::NoAudit},
};

const TReaderCommand* FindReaderCommand(const std::string& name) {
  for (const TReaderCommand& reader : kReaderCommands)
    if (text::AnsiSameText(name, reader.name)) return &reader;
  return nullptr;
}

void PostEditsFirst(view::TRpWorkSpace* ws, TPostFirst post) {
  // Conditions typed for a query are no data: the command ends the query by itself.
  if (!ws || !ws->HasTask() || model::QueryInputMode) return;
  ws->PostChanges(post == TPostFirst::AsSet && ws->AuditOnPost(), post != TPostFirst::Quiet && ws->UnitCheckOnPost());
}

}  // namespace

bool TCommandTextLess::operator()(const std::string& a, const std::string& b) const {
  return text::AnsiCompareText(a, b) < 0;
}

TRpBaseCommander::TRpBaseCommander(view::TRpWorkSpace* workspace)
    : workspace_(workspace), scriptResults_(std::make_unique<core::TStringMap>("\r\n", "=")) {}

TRpBaseCommander::~TRpBaseCommander() = default;

const TCommandTable& TRpBaseCommander::BaseCommands() {
  static const TCommandTable table = [] {
    TCommandTable t;
    AddBaseCommandGroups(t);
    return t;
  }();
  return table;
}

const TCommandTable& TRpBaseCommander::Commands() const { return BaseCommands(); }

bool TRpBaseCommander::HasCommandMethod(const std::string& name) const {
  return Commands().HasCommand(name);
}

std::string TRpBaseCommander::ParseCommandName(const std::string& text) {
  size_t blank = text.find(' ');
  commandName_ = blank == std::string::npos ? text : text.substr(0, blank);
  return commandName_;
}

std::string TRpBaseCommander::ParseCommandParams(const std::string& text) {
  size_t blank = text.find(' ');
  rawParams_ = blank == std::string::npos ? std::string() : text.substr(blank + 1);
  std::string params = TrimBlanksAndControls(rawParams_);
  if (!params.empty() && params.find('$') != std::string::npos) {
    view::TReportView* view = FocusedView();
    std::string out;
    for (size_t i = 0; i < params.size();) {
      if (params[i] == '$') {
        size_t length = 0;
        std::string value;
        if (MatchesAt(params, i, "$CELLVALUE")) {
          length = 10;
          if (view && view->Report() && !view->Report()->IsPlanar())
            value = PutValue(params, i, length, view->GetCopyText());
        } else if (MatchesAt(params, i, "$CELL")) {
          length = 5;
          if (view) value = PutValue(params, i, length, view->GetCurrentCellName());
        } else if (MatchesAt(params, i, "$RPT")) {
          length = 4;
          if (view && view->Report()) value = view->Report()->GetName();
        }
        if (length) {
          out += value;
          i += length;
          continue;
        }
      }
      size_t n = text::CharLengthAt(params, i);
      out.append(params, i, n);
      i += n;
    }
    params = std::move(out);
  }
  commandParams_ = params;
  return commandParams_;
}

void TRpBaseCommander::DispatchCommand(const std::string& name, const std::string& params) {
  const TCommandMethod* method = Commands().FindCommand(name);
  if (!method) throw core::Exception("不能识别的命令: \"" + name + "\".");
  if (const TReaderCommand* reader = FindReaderCommand(name)) PostEditsFirst(Workspace(), reader->post);
  (*method)(*this, params);
}

void TRpBaseCommander::SetResult(const std::string& text) {
  if (result_ != text) result_ = text;
}

void TRpBaseCommander::RunCommandText(const std::string& command) {
  std::string params = ParseCommandParams(command);
  std::string name = ParseCommandName(command);
  DispatchCommand(name, params);
}

void TRpBaseCommander::Execute(vcl::TObject* sender, const std::string& command,
                               std::string& result) {
  // A command may run another one (or the page may, from inside a notice): the outer
  // command's text, name, parameters and result come back afterwards.
  struct Saved {
    TRpBaseCommander& c;
    bool nested;
    std::string text, result, name, params, raw;
    ~Saved() {
      --c.depth_;
      if (!nested) return;
      c.commandText_ = std::move(text);
      c.result_ = std::move(result);
      c.commandName_ = std::move(name);
      c.commandParams_ = std::move(params);
      c.rawParams_ = std::move(raw);
    }
  } saved{*this, depth_ > 0, commandText_, result_, commandName_, commandParams_, rawParams_};
  ++depth_;
  senderMenu_ = sender;
  commandText_ = command;
  result_.clear();
  try {
    RefuseWithoutUnit(ParseCommandName(command));
    RunCommandText(command);
  } catch (const std::exception& e) {
    std::string message = e.what();
    if (message.empty() || message == core::kCancelMessage) {
      result.clear();
      return;
    }
    result_ = ReportFailure(message);
  }
  result = result_;
}

std::string TRpBaseCommander::ReportFailure(const std::string& message) {
  if (!Silent) {
    std::string shown = message;
    bool isLong = message.size() > kLongErrorLength;
    if (isLong) {
      std::string file = ErrorLogFileName();
      shown = AppendErrorLog(file, message) ? "出现错误，见日志文件：" + file : std::string();
    }
    if (!isLong || !longErrorShown_) ui::ShowErrorText(shown);
    if (isLong) longErrorShown_ = true;
  }
  return "EXCEPTION " + message;
}

ui::TResProgress& TRpBaseCommander::ProgressWindow() {
  if (!progressWindow_) progressWindow_ = ui::TWindow::Make<ui::TResProgress>();
  return *progressWindow_;
}

bool TRpBaseCommander::ProgressWindowVisible() const {
  return progressWindow_ && progressWindow_->GetVisible();
}

std::string TRpBaseCommander::ScriptResultKey(const std::string& object, const std::string& cmd,
                                              const std::string& param) {
  return "<" + object + "><" + cmd + "><" + param + ">";
}

void TRpBaseCommander::SkipCellQuery(const std::string&, const std::string&, bool&, bool) {}
bool TRpBaseCommander::CanImportData(std::string&) { return true; }
void TRpBaseCommander::LoadSkinFile(const std::string&) {}
void TRpBaseCommander::RefreshCmdCtrls() {}

}  // namespace tw::host
