// The rounding balance's data callback: the engine asks with a command word, the workspace
// answers by running commands through its commander. Every value put into a command is quoted
// where it needs to be, so it stays one value.
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "engine/balance/task_balance.h"
#include "engine/balance/task_balance_link.h"
#include "model/api/task_interfaces.h"
#include "model/task/data/balance_package.h"
#include "model/prop_text.h"
#include "model/task/measurement_units.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "server/payload_lines.h"
#include "view/workspace/workspace.h"

namespace tw::view {

namespace {

// Counted in characters, not bytes, so a double-byte character uses up one of the fifty.
constexpr int kLogChars = 50;
constexpr win::DWORD kBalancePollMs = 500;

// A command's answer (the server's balance message) read as its name=value pairs.
std::string AnswerValue(const std::string& answer, const char* name) {
  // The reply is split into lines at CR LF and each line at the equals sign; a name the server did
  // not send gives an empty string, which callers treat as "not there".
  core::TStringMap map("\r\n", "=");
  server::ReadReplyPairs(answer, &map);
  return map.getValueDef(name, "");
}

// Matches only at the very start, so an answer that merely mentions the word further on is not
// taken for a failure.
bool IsException(const std::string& answer) { return answer.rfind("EXCEPTION", 0) == 0; }

// The progress window is out of the way while a dialog runs, and back afterwards.
class THiddenProgress {
 public:
  // Without a progress object the window stays null, and both the hiding here and the showing in
  // the destructor are skipped.
  explicit THiddenProgress(core::IProgress* progress)
      : window_(progress ? reinterpret_cast<win::HWND>(progress->GetHandle()) : nullptr) {
    if (window_) win::ShowWindow(window_, win::SW_HIDE);
  }
  ~THiddenProgress() {
    if (window_) win::ShowWindow(window_, win::SW_SHOW);
  }
  // A copy would show the window again when it is destroyed, while the dialog may still be
  // running.
  THiddenProgress(const THiddenProgress&) = delete;
  THiddenProgress& operator=(const THiddenProgress&) = delete;

 private:
  win::HWND window_;
};

}  // namespace

// Steps over whole characters so that the cut never falls inside a double-byte one. Sixty ASCII
// characters come back as the first 50 plus three dots; a log of exactly 50 ends with pos at its
// size and is returned unchanged.
std::string CutBalanceLog(const std::string& log) {
  size_t pos = 0;
  int chars = 0;
  while (pos < log.size() && chars < kLogChars) {
    pos += text::CharLengthAt(log, pos);
    ++chars;
  }
  return pos < log.size() ? log.substr(0, pos) + "..." : log;
}

engine::ITaskBalance* TRpWorkSpace::GetTaskBalance() {
  if (!task_) return nullptr;
  core::Ref<engine::ITaskBalance> balance = engine::TaskBalanceOf(*task_);
  if (!balance) return nullptr;
  // Both callbacks capture this workspace and are set again on each call, so the engine reports to
  // the workspace that asked for it last.
  balance->SetOnReportProgress([this](model::IReport* report, engine::TRptBalanceStep step) {
    BalanceReportCallback(report, step);
  });
  balance->SetOnDataRequest([this](model::ITask*, const std::string& word, core::IProgress* progress,
                                   std::string& params) { BalanceDataCallback(word, progress, params); });
  // The task keeps the engine; the workspace only borrows it.
  return balance.get();
}

void TRpWorkSpace::BalanceReportCallback(model::IReport* report, int step) {
  if (!report) return;
  const std::string name = report->getName();
  // Only the rounding step puts the report on the changed list; the refresh below runs for each
  // step that names a report.
  if (step == engine::kReportRounded) NoteReportChanged(name, kChangedList);
  RefreshReport(name);
}

void TRpWorkSpace::ClearBalanceState() {
  if (!task_) return;
  if (core::Ref<engine::ITaskBalance> balance = engine::TaskBalanceOf(*task_)) balance->Clear();
  task_->ClearTaskBalance();
  RefreshViews();
}

// Turns a failed answer into a thrown exception, so callers see only good ones. The marker word is
// nine letters long, hence substr(9): "EXCEPTION no data" is thrown as "no data".
std::string TRpWorkSpace::RunBalanceCommand(const std::string& command) {
  std::string answer = RunCommand(command);
  if (IsException(answer)) throw core::Exception(model::TrimText(answer.substr(9)));
  return answer;
}

// params carries the request in and the answer out. An unknown word leaves it untouched, and so
// does a missing task.
void TRpWorkSpace::BalanceDataCallback(const std::string& word, core::IProgress* progress,
                                       std::string& params) {
  if (!task_) return;
  model::TTask& task = *task_;
  // Both values are taken before any branch runs, because several branches overwrite params with
  // their answer.
  const std::string fn = core::GetParam(params, "fn");
  const std::string adjustToUnit = core::GetParam(params, "adjusttounit");
  std::string dataset = task.Units().UnitCodeToDatasetName(adjustToUnit);
  // A unit code without a dataset of its own falls back to SWPH. The unit's own type is sent only
  // for that dataset; any other one gets "0".
  if (dataset.empty()) dataset = "SWPH";
  const std::string btype = text::AnsiSameText(dataset, "SWPH") ? task.CurrentBbh.type_ : "0";

  // The request's unit and period, each one value whatever it holds.
  auto request = [&](bool withFile) {
    std::string text;
    core::PutParam(&text, "taskid", task.GetTaskId());
    core::PutParam(&text, "bbq", task.CurrentBbq);
    core::PutParam(&text, "bbh", task.CurrentBbh.id);
    core::PutParam(&text, "btype", btype);
    core::PutParam(&text, "dataset", dataset);
    if (withFile) core::PutParam(&text, "fn", fn);
    core::PutParam(&text, "adjusttounit", adjustToUnit);
    return text;
  };
  auto load = [&] {
    if (progress) progress->SetCaption("正在从服务器获得数据......");
    // A failed load throws here, before params is marked, so the flags below appear only once the
    // command has gone through. WriteBalancePackage tests datafile to choose its way of loading.
    RunBalanceCommand("LoadBbhDataToFile " + request(true));
    core::PutParam(&params, "datafile", "true");
    core::PutParam(&params, "isloaddata", "true");
  };
  auto choose = [&](bool hasData) {
    std::string answer;
    {
      // The inner block ends before the answer is acted on, so the progress window is visible
      // again while the load or the server's balance runs.
      THiddenProgress hidden(progress);
      answer = RunCommand(std::string("BalanceWaySelect hasbbhdata=") + (hasData ? "true" : "false"));
    }
    answer = text::AnsiUpperCase(model::TrimText(answer));
    // LOAD counts only if there was data to load; after "get" the same answer ends as CANCEL. So
    // does any unknown text, including a failed command's answer, since RunCommand does not throw
    // for it the way RunBalanceCommand does.
    if (hasData && answer == "LOAD") load();
    else if (answer == "ROUNDBALANCE") ServerBalance(fn, adjustToUnit, progress, params);
    else if (answer == "ROUND") params = "ROUND";
    else params = "CANCEL";
  };

  if (word == "get") {
    choose(false);
  } else if (word == "select") {
    choose(true);
  } else if (word == "load") {
    load();
  } else if (word == "hasbbhdata") {
    // The answer replaces the whole request and is passed on as it came, a failure text included.
    params = RunCommand("HasBbhData " + request(false));
  } else if (word == "write") {
    WriteBalancePackage(fn, params);
  } else if (word == "gettaskstate") {
    std::string names;
    // The comma goes in front of every name but the first: A and B become "A,B", which
    // "settaskstate" splits at the same comma.
    for (const std::string& n : changedReports_) names += (names.empty() ? "" : ",") + n;
    std::string state;
    core::setValue(&state, "changereports", names);
    core::SetBoolValue(&state, "shtagchanged", dataChanged_);
    params = state;
  } else if (word == "settaskstate") {
    // The stored state replaces the present one instead of adding to it, so the list is emptied
    // first.
    changedReports_.clear();
    std::string names;
    core::loadValue(params, "changereports", &names);
    std::vector<std::string> list;
    core::SplitToArray(&list, names, ",");
    for (const std::string& n : list)
      if (!n.empty()) NoteReportChanged(n, kChangedList);
    bool changed = false;
    core::LoadBoolValue(params, "shtagchanged", &changed);
    // Assigned after the names have been noted, so the stored mark has the last word over anything
    // NoteReportChanged may have set.
    dataChanged_ = changed;
  } else if (word == "cleartaskstate") {
    changedReports_.clear();
    dataChanged_ = false;
  }
}

// Has two ways in: a file fetched by the load step goes through the LoadDataPackage command,
// anything else is read straight into the task's balance data. The caller must have checked task_,
// which is used here without a test.
void TRpWorkSpace::WriteBalancePackage(const std::string& fn, const std::string& params) {
  try {
    if (core::GetParam(params, "datafile") == "true") {
      std::string command;
      core::PutParam(&command, "fn", fn);
      core::PutParam(&command, "isloadswphdata", "true");
      core::PutParam(&command, "lockload", "false");
      RunBalanceCommand("LoadDataPackage " + command);
    } else if (commander_) {
      model::LoadUnitBalanceData(task_->GetUserBalanceData(), fn, task_->CurrentBbq, task_->CurrentBbh.id,
                                 task_->CurrentBbh.type_, *commander_);
    } else {
      throw core::Exception(model::kMsgBadBalancePackage);
    }
  } catch (const std::exception&) {
    // Whatever went wrong, the caller gets the one message about a bad package; the cause is not
    // passed on.
    throw core::Exception(model::kMsgBadBalancePackage);
  }
}

// Starts the balance on the server, then asks about it by process id until it ends. Returning
// normally means status in params is OK or CANCEL; a failure or too many rounds leaves by
// exception. The caller must have checked task_.
void TRpWorkSpace::ServerBalance(const std::string& fn, const std::string& adjustToUnit,
                                 core::IProgress* progress, std::string& params) {
  model::TTask& task = *task_;
  int position = 0, maximum = 100;
  if (progress) {
    progress->SetProgress(0, maximum, 1, 0);
    progress->SetPosition(0, 0);
  }
  std::string start;
  core::PutParam(&start, "act", "getdata");
  core::PutParam(&start, "fn", fn);
  core::PutParam(&start, "bbq", task.CurrentBbq);
  core::PutParam(&start, "bbh", task.CurrentBbh.id);
  core::PutParam(&start, "btype", task.CurrentBbh.type_);
  core::PutParam(&start, "adjusttounit", adjustToUnit);
  const std::string processId = AnswerValue(RunBalanceCommand("GetBalanceData " + start), "processguid");
  // Without a process id the queries below would have nothing to ask about.
  if (processId.empty()) throw core::Exception("服务器没有正确响应舍位平衡请求!");

  std::string status;
  for (int round = 0;; ++round) {
    // The limit counts rounds, not time. As each round lasts at least 500 ms, a limit of 120 would
    // mean a minute or more.
    if (round >= BalanceWaitRounds) throw core::Exception("舍位平衡等待超时!");
    // Taken before the query, so the time the server needs to answer counts towards the 500 ms
    // instead of being added to it.
    const win::DWORD roundStart = win::GetTickCount();
    // Read once per round, so that the query sent and the status chosen below agree even if the
    // user cancels in between.
    const bool cancel = progress && progress->IsCancelled();
    std::string query;
    core::PutParam(&query, "act", "query");
    core::PutParam(&query, "fn", fn);
    core::PutParam(&query, "bbq", task.CurrentBbq);
    core::PutParam(&query, "bbh", task.CurrentBbh.id);
    core::PutParam(&query, "btype", task.CurrentBbh.type_);
    core::PutParam(&query, "processguid", processId);
    core::PutParam(&query, "cancel", cancel ? "true" : "false");
    core::PutParam(&query, "adjusttounit", adjustToUnit);
    // Plain RunCommand is used so that a failure text arrives here as an answer and its msg value
    // can be preferred over the raw text.
    const std::string answer = RunCommand("GetBalanceData " + query);
    // On a cancel the server is still told through this last query, but its answer no longer
    // matters.
    status = cancel ? "CANCEL" : AnswerValue(answer, "status");
    if (status == "CANCEL" || status == "OK") break;
    if (status == "EXCEPTION" || IsException(answer)) {
      const std::string message = AnswerValue(answer, "msg");
      throw core::Exception(message.empty() ? model::TrimText(answer.substr(std::min<size_t>(9, answer.size())))
                                            : message);
    }
    if (progress) {
      if (position < maximum) {
        ++position;
      } else {
        // The server gives no percentage, so the bar just moves one step a round; after 100 it
        // starts over at 1.
        position = 1;
        progress->SetProgress(0, maximum, 1, 0);
      }
      progress->SetPosition(position, 0);
      const std::string log = CutBalanceLog(AnswerValue(answer, "log"));
      if (!log.empty()) progress->AddLog(log);
      progress->ProcessMessages();
    }
    // 500 ms from the start of the round, the windows painting meanwhile.
    while (win::GetTickCount() - roundStart < kBalancePollMs) {
      win::MSG msg;
      // One message is handled per pass and the clock is looked at again, so a busy queue cannot
      // stretch the round by more than one message's work.
      if (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
      } else if (win::IsTestClock()) {
        // A pinned clock moves only while the program waits: the wait passes at once.
        win::AdvanceTestClock(kBalancePollMs - (win::GetTickCount() - roundStart));
      } else {
        // A short sleep keeps the idle wait from occupying the processor.
        usleep(2000);
      }
    }
  }
  core::PutParam(&params, "status", status);
}

}  // namespace tw::view
