// The plug-in commander's submission: SubmitData sends the current unit's data to the report
// server (or saves it as a package file). It lets the task script veto, gates on the audit,
// makes the package and lists its copy; only then does it talk to the server: it checks for
// concurrent changes, uploads by the old or the new protocol with the large cell files apart,
// and keeps the copy as a back-up copy after a failed or cancelled upload.
#include <cerrno>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/key_value.h"
#include "core/logger.h"
#include "core/plugin_folder.h"
#include "core/string_map.h"
#include "core/date_text.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "core/work_folders.h"
#include "host/commander/plugin_commander.h"
#include "host/commands/command_groups.h"
#include "host/commander/agreed_figures.h"
#include "host/commands/command_helpers.h"
#include "host/commands/whole_calculation.h"
#include "host/commands/merge_server_data.h"
#include "host/standing/pending_submissions.h"
#include "host/commands/qbe_mode.h"
#include "host/commands/task_publication.h"
#include "host/standing/seen_packages.h"
#include "host/standing/seen_server_data.h"
#include "host/commands/temp_file.h"
#include "host/commands/unit_package.h"
#include "host/standing/unit_standing.h"
#include "model/task/measurement_units.h"
#include "model/task/report_proxy.h"
#include "model/api/task_interfaces.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "platform/text/disk_errors.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/vcl/file_utils.h"
#include "server/http/http_session.h"
#include "server/packages/cell_file_upload.h"
#include "server/packages/new_download_data.h"
#include "server/packages/new_upload_data.h"
#include "server/packages/package_dialogs.h"
#include "server/packages/publication_field.h"
#include "server/rp_server.h"
#include "ui/dialogs/choice_box.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/res_progress.h"
#include "view/workspace/workspace.h"

namespace tw::host {
namespace {

using C = TRpPlugInCommander;

// What the person reads when the server took the package and then could not be asked whether
// it holds it; the package counts as this control's own should it hold it.
constexpr const char* kTakenOutcomeUnknown = "数据已经发送到服务器，但无法确定服务器是否已保存数据。";
constexpr const char* kCancelOutcomeUnknown = "数据已经发送到服务器，无法确定上报是否已取消。";
// What the person reads when she cancelled once the server had taken the package, which it holds.
constexpr const char* kTooLateToCancel = "服务器已经收到并保存了数据，上报无法取消。";
// What the server's failure says when its storing failed and what it wrote could not be taken
// back: a start may serve the package, so the outcome is unknown, never "not done".
constexpr std::string_view kMayBeSaved = "无法确定数据是否已经保存";

// The command's parameters with their defaults.
struct TSubmitParams {
  bool toFile = false, silent = false, saveRaise = false, okAskUpload = false, showOkInfo = true;
  bool submitAllReport = true, needZip = true;
  bool submitReportsGiven = false;
  std::string failInfo, okInfo, url, fnDir, submitTag, submitReports;

  explicit TSubmitParams(const std::string& p) {
    core::LoadBoolParam(p, "tofile", &toFile);
    core::LoadBoolParam(p, "silent", &silent);
    core::LoadBoolParam(p, "saveraise", &saveRaise);
    core::LoadBoolParam(p, "okaskupload", &okAskUpload);
    core::LoadBoolParam(p, "showokinfo", &showOkInfo);
    core::LoadBoolParam(p, "submitAllReport", &submitAllReport);
    core::LoadBoolParam(p, "needzip", &needZip);
    failInfo = ParamOf(p, "failinfo");
    okInfo = ParamOf(p, "okinfo");
    url = ParamOf(p, "url");
    fnDir = ParamOf(p, "fndir");
    submitTag = ParamOf(p, "submittag");
    submitReportsGiven = core::LoadParam(p, "submitReports", &submitReports);
  }
  bool IsSave() const { return toFile || submitTag == "unsubmited"; }
  std::string Action() const { return IsSave() ? "保存" : "上报"; }
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Ends the command without result and without a message.
[[noreturn]] void EndSilently() { throw core::Exception(""); }

bool AnyReportBalanced(model::TTask& task) { return task.IsRoundBalanceMode(); }

// The unit's server data other than the package this control saw, downloaded into a temporary
// file that goes with the object; mark: the file's SeenDataMark, "" when nothing came.
struct TServerDataSince {
  std::string file = core::getTempFileName(".tmp"), mark;
  ~TServerDataSince() { vcl::DeleteFile(file); }
};

// Downloads the unit's data unless they are the package seen ("seenmd5"; a server that knows
// only times answers by the open time). Without an open time (the page opened the unit afresh)
// nothing counts as seen by time: whatever the server holds beyond the package seen comes.
bool FetchServerDataSince(C& c, model::TTask& task, TServerDataSince& data) {
  if (!c.HasCommandMethod("LoadBbhDataToFile")) return false;
  FlushStanding(c);
  // "Nothing came" is told by no file: the empty one reserving the name would pass for the
  // server's data were it left.
  if (!vcl::DeleteFile(data.file) && vcl::FileExists(data.file))
    throw core::Exception(text::FileFailureMessage("删除", data.file, errno ? errno : EIO));
  c.RunStep("LoadBbhDataToFile",
            ParamText({{"taskid", c.TaskId},
                       {"bbq", task.CurrentBbq},
                       {"bbh", task.CurrentBbh.id},
                       {"btype", task.CurrentBbh.type_},
                       {"dataset", ""},
                       {"silent", "true"},
                       {"fn", data.file},
                       {"date", c.OpenTime.empty() ? kNothingSeen : c.OpenTime},
                       {"seenmd5", SeenBase(c, task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_)}}));
  data.mark = vcl::FileExists(data.file)
                  ? ServerDataMark(c, task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_, data.file)
                  : "";
  return true;
}

// The choice about server data this control has not seen. Only "上报" goes on (the data shown
// then count as seen: the server takes a package built over them); "合并" merges them (seen as
// well) and, like "取消", ends the command.
void AskAboutServerData(C& c, view::TRpWorkSpace& ws, const TServerDataSince& data) {
  int answer = ui::ShowChoiceBox(
      "在您填报数据期间已有其他人填报了该户数据，请选择合适的处理策略后再上报\x01\n"
      "合并：服务器数据与本地数据合并\r\n上报：直接上报覆盖覆盖服务器上数据\r\n取消：将终止上报",
      "合并处理", "", " 合并\r\n上报\r\n取消");
  model::TTask& task = *ws.Task();
  const std::string bbq = task.CurrentBbq, id = task.CurrentBbh.id, type = task.CurrentBbh.type_;
  if ((answer & 2) != 0) {
    NoteSeen(c, bbq, id, type, data.mark, data.file);
    return;
  }
  // Merged, the server's data count as seen (the next submission goes without the question) and
  // its figures as the server's: only what differs from them goes as this control's change.
  std::map<std::string, std::string> serverFigures;
  // A base whose copy is gone or torn, or that was never seen, is unknown: the merge says which
  // and lists every difference. Only the reports she changed hold her side.
  const std::string seen = SeenBase(c, bbq, id, type);
  const std::vector<std::string> changed = c.UnsubmittedReports(bbq, id, type);
  const std::set<std::string> hers(changed.begin(), changed.end());
  const TMergeBase base{SeenPackageFileOf(seen), seen.empty() && c.ServerDataSeen == UnitDataMark(bbq, id, type, ""),
                        &hers};
  if ((answer & 1) != 0 && MergeServerData(ws, data.file, base, &serverFigures)) {
    NoteSeen(c, bbq, id, type, data.mark, data.file);
    c.AgreeFigures(bbq, id, type, nullptr, &serverFigures);
  }
  EndSilently();
}

// Whether the mark is of the package the unit's figures stand on.
bool IsSeen(C& c, model::TTask& task, const std::string& mark) {
  const std::string& bbq = task.CurrentBbq, &id = task.CurrentBbh.id, &type = task.CurrentBbh.type_;
  const std::string base = SeenBase(c, bbq, id, type);
  return !base.empty() && text::AnsiSameText(SeenDigest(mark, bbq, id, type), base);
}

// Whether the mark is of a package this control sent without hearing the answer, or whose figures
// it loaded from a back-up copy: the server holding it then is her own doing.
bool IsOwnUnanswered(C& c, model::TTask& task, const std::string& mark) {
  const std::string& bbq = task.CurrentBbq, &id = task.CurrentBbh.id, &type = task.CurrentBbh.type_;
  return c.Standing.IsOwn(UnitOf(c, bbq, id, type), SeenDigest(mark, bbq, id, type));
}

// The concurrent-change check: the unit's server data changed since the open time arrive in a
// temporary file; data this control has not seen raise the choice. A package this control sent
// whose answer it never heard is its own.
void CheckConcurrentChange(C& c, view::TRpWorkSpace& ws, model::TTask& task) {
  TServerDataSince data;
  if (!FetchServerDataSince(c, task, data) || data.mark.empty() || IsSeen(c, task, data.mark)) return;
  if (IsOwnUnanswered(c, task, data.mark)) {
    NoteSeen(c, task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_, data.mark, data.file);
    return;
  }
  AskAboutServerData(c, ws, data);
}

// A package about to go, or whose upload ended without an answer, is this control's own should
// the server hold it, for the server and account it went to and the figures it holds: another
// program, account or server never counts it so. After a start its back-up copy, loaded again,
// makes it so (KeepWhatThePackageWasBuiltOn).
void MarkSentUnconfirmed(C& c, model::TTask& task, const std::string& package) {
  const std::string& bbq = task.CurrentBbq, &id = task.CurrentBbh.id, &type = task.CurrentBbh.type_;
  c.Standing.Sent(UnitOf(c, bbq, id, type), SeenDigest(SeenDataMark(bbq, id, type, package), bbq, id, type));
  // What the unit stands on, on disk before the person reads the outcome.
  FlushStanding(c);
}

// The server's refusal of a package built on data older than it holds.
constexpr const char* kStaleRefusal = "在您填报数据期间已有其他人填报了该户数据";
// What she reads when the server's newer data could not be fetched to be checked.
constexpr const char* kCheckNotMade = "服务器上该户的数据比您填报时看到的新，但无法下载这些数据进行检查，上报没有完成，请稍后再试";

// After an upload that failed: when the server refused the package for data another user sent
// meanwhile, the user is asked about them as before a submission; true when the package goes
// again ("上报"). Otherwise the failure stands, and the package counts as this control's own
// should the server hold it after all.
bool SendAgainAfterFailure(C& c, view::TRpWorkSpace& ws, model::TTask& task, const std::string& package,
                           const std::exception& refusal, std::string* told) {
  MarkSentUnconfirmed(c, task, package);
  TServerDataSince data;
  // A refusal for newer data on the server whose newer data could not be fetched: the check was
  // not made, which is said as such, never as another person's data.
  const bool stale = std::string_view(refusal.what()).find(kStaleRefusal) != std::string_view::npos;
  try {
    if (!FetchServerDataSince(c, task, data)) return false;
  } catch (const std::exception& e) {
    // Also when the user cancels the fetch: the upload failed, and its copy is kept as after any
    // failure.
    if (stale && !core::IsCancel(e)) *told = kCheckNotMade;
    return false;
  }
  if (data.mark.empty()) {
    if (stale) *told = kCheckNotMade;
    return false;
  }
  if (IsSeen(c, task, data.mark)) return false;
  // Her own package whose answer was lost is the newer one: her figures stand on it, and the
  // package goes again on it.
  if (IsOwnUnanswered(c, task, data.mark)) {
    if (!stale) return false;
    NoteSeen(c, task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_, data.mark, data.file);
    return true;
  }
  AskAboutServerData(c, ws, data);
  return true;
}

// The task script may refuse the submission of this unit.
bool ScriptVetoes(view::TRpWorkSpace& ws, model::TTask& task) {
  model::TScriptEventArgs args;
  args.Text("id") = task.CurrentBbh.id;
  args.Text("name") = task.CurrentBbh.name;
  args.Text("bbq") = task.CurrentBbq;
  args.Text("type_") = task.CurrentBbh.type_;
  args.Text("upid") = task.CurrentBbh.upid;
  args.Flag("ignore") = false;
  ws.RunScriptEvent("onSubmitData", "onCanSubmitUser", args);
  return args.Flag("ignore");
}

// The package file of "tofile" (empty when the save dialog was cancelled) or a temporary one.
std::string PackageFile(C& c, model::TTask& task, const TSubmitParams& p) {
  if (!p.toFile) return core::getTempFileName(".tmp");
  if (!p.fnDir.empty()) {
    const std::string folder = UnitFilesFolder(p.fnDir) + c.TaskId + "\\";
    if (!core::ForceDir(folder)) throw core::Exception("无法创建目录:" + folder);
    return folder + task.CurrentBbq + "_" + task.CurrentBbh.id + "_" + task.CurrentBbh.type_ + ".NDT";
  }
  std::string file;
  server::SavePackageDialog(nullptr, "保存数据包到本地",
                            core::RemoveBadFileNameChars(task.Caption + "-" + task.CurrentBbh.id + "-" +
                                                         task.CurrentBbq + ".NDT"),
                            &file);
  return file;
}

// The name of a package's back-up copy in the upload list: the time with "-" for ":", the
// period's display text, the unit id and name, without the characters file names do not allow.
std::string BackUpName(model::TTask& task) {
  const std::string name = core::ReplaceAllStr(core::NowText(), ":", "-") + "_" +
                           task.GetITask(false)->getBbqDisplayText(task.CurrentBbq) + "_" + task.CurrentBbh.id + "(" +
                           task.CurrentBbh.name + ")";
  return core::RemoveBadFileNameChars(name) + ".NDT";
}

// The data set the data goes to and its caption.
void SubmissionDataset(view::TRpWorkSpace& ws, model::TTask& task, std::string* name, std::string* caption) {
  *name = ws.DataSetName();
  *caption = ws.DataSetName();
  if (!task.IsRoundBalanceMode() || task.BalanceUnitCode.empty()) return;
  model::TMeasurementUnits units = task.Units();
  *name = units.UnitCodeToDatasetName(task.BalanceUnitCode);
  if (name->empty()) *name = "SWPH";
  *caption = units.GetUnitCodeColumn(task.BalanceUnitCode, 0);
  if (caption->empty()) *caption = "舍位平衡";
}

// The fields both uploads (package and cell files) start from.
void FillUploadRequest(core::TStringMap& request, model::TTask& task, const TSubmitParams& p, const std::string& dataset) {
  request.setValue("bbq", task.CurrentBbq);
  request.setValue("taskid", task.Guid + "." + task.GetMajorVersion());
  request.setValue("clientType", "plugin");
  request.setValue("dataset", dataset);
  request.setValue("submittag", p.submitTag);
  request.setValue("isswphdata", AnyReportBalanced(task) ? "true" : "false");
}

// The folder the uploads split their files in.
std::string PartsFolder() { return core::GetTempWorkFolder() + "packages\\"; }

// No copy of the package could be kept in the upload list: before anything is sent the user
// chooses to send it without one (true) or to cancel, the figures staying in the unit. Where
// nobody answers, the submission is refused with the reason.
bool SendWithoutCopy(const std::string& failure) {
  const std::string why = "待上报的数据包无法保存到本地，上报中断时数据可能丢失:\r\n" + failure;
  win::Question q;
  q.kind = "MessageBox";
  q.caption = "请确定";
  q.text = why + "\r\n是否不保存本地副本继续上报？选\"否\"取消上报，数据仍保留在本单位中。";
  q.flags = win::MB_YESNO | win::MB_ICONWARNING | win::MB_DEFBUTTON2;
  const int answer = win::Ask(q);
  if (answer == 0) throw core::Exception(why + "\r\n数据没有上报。");
  return answer == win::IDYES;
}

// What went up is the unit's data on the server as far as this control knows. The copy in the
// upload list holds the same bytes, synced: it serves as the base copy too.
void TakeAsSent(C& c, model::TTask& task, const std::string& file, const TPendingSubmission& pending) {
  const std::string& bbq = task.CurrentBbq, &id = task.CurrentBbh.id, &type = task.CurrentBbh.type_;
  c.Standing.Confirmed(UnitOf(c, bbq, id, type));
  const std::string copy = pending.CopyPath();
  NoteSeen(c, bbq, id, type, SeenDataMark(bbq, id, type, file), copy.empty() ? file : copy, !copy.empty());
}

// An upload that raised after the server took its package (the submit job's polls failed or were
// cancelled): the server may hold it. submitTime: the time the server gave it.
struct TTakenUpload {
  bool open = false;
  std::string submitTime;
  bool cancelTooLate = false;  // it went through: the server answered her cancel that it holds the package
};

// The package's upload (old protocol with "url", else the submit job); *taken tells of one that
// raised after the server took the package.
void UploadPackage(C& c, model::TTask& task, const TSubmitParams& p, const std::string& file, const std::string& dataset,
                   const TPendingSubmission& pending, TTakenUpload* taken) {
  TShownProgressWindow shown(c, "正在提交数据...");
  shown.Window().ShowState("正在提交数据到服务器，请稍等...");
  // What the package was built on: the server refuses it over data this control has not seen.
  const server::TSeenServerData seen{c.OpenTime,
                                     SeenBase(c, task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_),
                                     c.TaskPackageDigest};
  auto progress = StoppableWork(c, shown.Window());
  if (!p.url.empty()) {
    c.Server().UploadData(c.TaskId, dataset, "plugin", p.submitTag, file, p.url, seen);
    TakeAsSent(c, task, file, pending);
    return;
  }
  core::TStringMap request("\r\n", "=");
  FillUploadRequest(request, task, p, dataset);
  request.setValue("date", seen.openTime);
  request.setValue("seenmd5", seen.digest);
  request.setValue(server::kPublicationField, seen.publication);
  server::TNewUploadData job(c.Server(), request, dataset, PartsFolder(), file, c.TaskId);
  job.NewProtocol = c.NewTransferProtocol;
  try {
    if (!job.Upload(progress.get())) throw core::Exception("上报数据失败!");
  } catch (...) {
    *taken = {job.OutcomeOpen(), job.SubmitTime()};
    throw;
  }
  taken->cancelTooLate = job.CancelTooLate();
  if (!job.SubmitTime().empty() && !c.OpenTime.empty()) c.OpenTime = job.SubmitTime();
  TakeAsSent(c, task, file, pending);
}

// What the server answers about a package it took: the unit's latest there, another (or none),
// or it could not be asked.
enum class TServerHolds { kPackage, kOther, kUnknown };

// Asks the server, logged in again where it has forgotten the login (started again meanwhile),
// whether it holds the package, another person's package after it or not. A server that does
// not tell of single packages is asked whether the unit's latest data are the package: it holds
// data of the unit, and asked for them unless they are that package, it has none.
TServerHolds AskWhetherServerHolds(C& c, model::TTask& task, const std::string& dataset, const std::string& file) {
  const std::string& bbq = task.CurrentBbq;
  const std::string &id = task.CurrentBbh.id, &type = task.CurrentBbh.type_;
  const std::string digest = SeenDigest(SeenDataMark(bbq, id, type, file), bbq, id, type);
  if (digest.empty()) return TServerHolds::kUnknown;
  try {
    if (c.Server().NeedRelogin()) c.Server().Relogin();
    if (const std::optional<bool> held = c.Server().HoldsPackage(c.TaskId, bbq, id, type, dataset, digest))
      return *held ? TServerHolds::kPackage : TServerHolds::kOther;
    if (!c.Server().HoldsBbhData(c.TaskId, bbq, id, type, dataset)) return TServerHolds::kOther;
    server::TDownLoadDataParam param;
    param.downloadtype = "selected users";
    param.taskid = c.TaskId;
    param.bbq = bbq;
    param.users = id + "," + type;
    param.datasetname = dataset;
    param.date = kNothingSeen;
    param.zip = true;
    core::TStringMap request("\r\n", "=");
    server::DownloadParamToMap(param, &request);
    request.setValue("seenmd5", digest);
    TTempFile latest;
    server::TNewDownloadData job(c.Server(), request, dataset, server::GetDataPackageDir(), latest.name, c.TaskId);
    try {
      job.Download(nullptr);
    } catch (const std::exception& e) {
      return std::string(e.what()).find(server::kNoUnitData) != std::string::npos ? TServerHolds::kPackage
                                                                                  : TServerHolds::kUnknown;
    }
    return vcl::FileExists(latest.name) ? TServerHolds::kOther : TServerHolds::kUnknown;
  } catch (const std::exception&) {
    return TServerHolds::kUnknown;
  }
}

// The large cell files, sent apart after the package.
void UploadCellFiles(C& c, model::TTask& task, const TSubmitParams& p, const std::string& dataset,
                     const std::vector<std::string>& cellFiles) {
  if (cellFiles.empty()) return;
  TShownProgressWindow shown(c, "上传文件");
  shown.Window().ShowState("本地文件预处理（分包后再发送）");
  core::Ref<core::IProgress> progress;
  if (c.Progress()) progress = core::Ref<core::IProgress>(c.Progress());
  core::TStringMap request("\r\n", "=");
  FillUploadRequest(request, task, p, dataset);
  server::TRpFileUpload upload(c.Server(), core::Ref<core::IProgress>(&shown.Window()), request, cellFiles,
                               PartsFolder(), task.GetITask(false));
  upload.UploadAll(progress.get());
}

// The reports to send, after the audit gate; answers whether all reports go.
void CollectReports(C& c, model::TTask& task, const TSubmitParams& p, std::string* remembered) {
  view::TRpWorkSpace& ws = *c.Workspace();
  for (const std::string& name : ws.GetChangedReports()) c.NeedSubmit.insert(name);
  // The reports whose figures differ from what the server last gave or took go as well, whatever
  // road cleared the lists above.
  for (const std::string& name : c.UnsubmittedReports(task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_))
    c.NeedSubmit.insert(name);
  *remembered = core::JoinStrings(std::vector<std::string>(c.NeedSubmit.begin(), c.NeedSubmit.end()), ",");
  if (p.submitReportsGiven && p.submitReports != "*") {
    c.NeedSubmit.clear();
    std::vector<std::string> names;
    core::SplitToArray(&names, p.submitReports, ",");
    for (const std::string& name : names)
      if (!Trimmed(name).empty()) c.NeedSubmit.insert(text::AnsiUpperCase(Trimmed(name)));
  }
  c.RunStep("SetSubmitReportByPermission", "");
  const std::string xxb = task.XxbName();
  if (!c.NeedSubmit.empty() && !xxb.empty()) c.NeedSubmit.insert(xxb);
}

// The audit gate; false when the submission must end (the result is set).
bool PassAuditGate(C& c, model::TTask& task, const TSubmitParams& p) {
  view::TRpWorkSpace& ws = *c.Workspace();
  int mode = 1;
  const std::string option = task.GetOption("UpLoadErrUserMode");
  if (!option.empty()) mode = core::ParseIntDef(Trimmed(option), 1);
  if (!p.url.empty() || p.submitTag == "unsubmited" || mode == 2 || ws.SilentMode()) return true;
  const TCommandTextSet kept = c.NeedSubmit;
  const bool checkInfo = text::AnsiSameText(Trimmed(task.GetOption("uploadCheckInfoAudit")), "true");
  bool infPassed = true, errPassed = true;
  bool passed = ws.AuditAllReports(infPassed, errPassed, nullptr, checkInfo, true, false);
  if (checkInfo && task.GetCurrentBbhOptionFlag2() != "1") passed = false;
  if (!passed) {
    if (mode == 0) {
      if (!p.silent) ui::ShowInformation("数据没有通过审核不能上报!");
      c.SetResult("AUDITERR");
      return false;
    }
    if (!p.silent && !ui::ConfirmYesNo("数据没有通过审核,确实需要上报吗？")) core::RaiseCancel();
  }
  ws.PostChanges(false, false);
  c.NeedSubmit = kept;
  return true;
}

void RefreshAfterSubmission(C& c, const std::string& params) {
  for (const char* name : {"LoadSpecialData", "ClearPlanarUpdateData"})
    if (c.HasCommandMethod(name)) RunNested(c, name);
  RunNested(c, "clearExpCache " + params);
}

void Submit(C& c, const std::string& params);

// The success messages; answers true when the command ended with its own result.
bool TellSuccess(C& c, model::TTask& task, const TSubmitParams& p, const std::string& dataset,
                 const std::string& caption) {
  view::TRpWorkSpace& ws = *c.Workspace();
  if (ws.SilentMode() || p.silent) return false;
  // A record not written is told with the page's own text too: her next merge may not know its base.
  const std::string notSaved = c.StandingNotSaved.empty() ? "" : "\r\n" + c.StandingNotSaved;
  if (!p.okInfo.empty()) {
    if (!p.okAskUpload) {
      ui::ShowInformation(p.okInfo + notSaved);
    } else if (ui::ConfirmYesNo(p.okInfo + notSaved)) {
      Submit(c, "submitReports=*;submittag=submited;okinfo=成功上报!");
    }
    return false;
  }
  if (p.toFile) {
    ui::ShowInformation("成功保存数据到本地!");
    return false;
  }
  if (AnyReportBalanced(task) && c.Server().CurrentUnitType() == "9" && !text::AnsiSameText(c.InitState, "swph") &&
      !text::AnsiSameText(ws.DataSetName(), "swph")) {
    if (ui::ConfirmYesNo("数据已经成功" + p.Action() + "到" + caption + "数据集,是否查看?")) {
      const std::string text = ParamText({{"ds", dataset},
                                          {"bbq", task.CurrentBbq},
                                          {"bbh", task.CurrentBbh.id},
                                          {"btype", "0"},
                                          {"dscaption", caption}});
      if (c.PageCommand) c.PageCommand("changebbh " + text);
    }
    c.SetResult("OK");
    return true;
  }
  if (p.showOkInfo) ui::ShowInformation("成功" + p.Action() + "数据!" + notSaved);
  return false;
}

void Submit(C& c, const std::string& params) {
  if (!c.TaskViewOpen() || !c.UnitCurrent()) return;
  view::TRpWorkSpace& ws = *c.Workspace();
  model::TTask& task = c.RequireTask();
  // Conditions typed for a query are never data.
  EndQueryModeFirst(c);
  ws.PostChanges(false, false);
  if (ScriptVetoes(ws, task)) return;
  // Figures whose calculation she stopped go calculated, or not at all.
  if (!CalculatedBeforeSend(c)) return;
  const TSubmitParams p(params);
  if (!p.toFile && p.url.empty()) ws.CheckNotReadOnly();
  c.StandingNotSaved.clear();

  const bool nothingChanged = !c.UnsubmittedChanges(false);
  if (nothingChanged && !c.Silent && !p.silent && p.submitReports != "*" && p.showOkInfo &&
      !ui::ConfirmYesNo("您没有修改任何数据，确实需要【" + p.Action() + "】吗？"))
    return;
  bool all = nothingChanged && !p.submitReportsGiven;
  if (p.toFile) all = p.submitAllReport;
  else if (p.submitReports == "*") all = true;
  if (ws.DataChanged()) all = true;

  const std::string file = PackageFile(c, task, p);
  if (file.empty()) return;
  struct RemoveTemp {
    std::string f;
    bool keep;
    ~RemoveTemp() {
      if (!keep) vcl::DeleteFile(f);
    }
  } removeTemp{file, p.toFile};

  if (c.HasCommandMethod("CollectBalanceNeedSubmitReports")) c.RunStep("CollectBalanceNeedSubmitReports", "*");
  TCommandProgress progress(c, "请稍等...");
  progress.State("正在" + p.Action() + "数据请稍等...");

  if (p.toFile) {
    MakeUnitPackage(c, file, {all, p.needZip, true, true}, nullptr);
  } else {
    if (p.saveRaise && c.DataLoaded && c.SubmitTag != "1" && p.submitTag == "unsubmited") {
      if (!ws.SilentMode() && !p.silent) ui::ShowErrorText("数据已经上报，无法保存!请点击\"上报\"按钮上报数据");
      return;
    }
    if (!PassAuditGate(c, task, p)) return;
    std::string remembered;
    CollectReports(c, task, p, &remembered);
    if (!c.Server().DownloadSourcePath().empty()) all = true;
    std::vector<std::string> cellFiles;
    MakeUnitPackage(c, file, {all, true, false, false}, &cellFiles);
    // What the package holds: figures typed while it travels are not in it.
    const std::vector<std::string> sentReports(c.NeedSubmit.begin(), c.NeedSubmit.end());
    const std::map<std::string, std::string> sentFigures =
        UnitFigureDigests(task, task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_);

    std::string dataset, caption;
    SubmissionDataset(ws, task, &dataset, &caption);
    if (!task.HasFileCells()) {
      const double megabytes = static_cast<double>(core::GetPathSize(file)) / (1024.0 * 1024.0);
      if (megabytes > c.PackageSizeLimit)
        throw core::Exception("上报数据文件过大:" + std::to_string(std::lround(megabytes)) + "M,文件最大为:" +
                              std::to_string(c.PackageSizeLimit) + "M");
    }
    // The package is in the upload list before anything of the submission goes to the server,
    // and leaves it when the server has it.
    TPendingSubmission pending(file, BackUpName(task));
    if (!pending.Failure().empty()) {
      progress.Hide();
      if (!SendWithoutCopy(pending.Failure())) return;
    }
    // told: what the person reads first when the outcome is unknown.
    auto fail = [&](const std::exception& e, const std::string& told = {}) {
      // A lost reply leaves the outcome unknown: the page's text for a failure would not be true.
      std::string message = !told.empty()              ? told
                            : server::IsReplyLost(e)   ? e.what()
                            : !p.failInfo.empty()      ? p.failInfo
                            : core::IsCancel(e)        ? p.Action() + "已取消!"
                                                       : e.what();
      if (message.empty()) message = "上报数据失败!";
      const std::string copy = pending.Failed();
      c.KeptCopy = copy;
      c.Standing.HoldsBackUpCopy(UnitOf(c, task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_), copy);
      if (!c.StandingNotSaved.empty()) message += "\r\n" + c.StandingNotSaved;
      message += copy.empty() ? "\r\n请将数据保存到本地，防止数据丢失!"
                              : "\r\n为防止数据丢失，数据已经保存到本地，路径:" + text::ShownPath(copy);
      progress.Hide();
      ui::ShowErrorText(message);
      pending.Told();
    };
    // Figures placed by an earlier publication of the task neither go nor merge with the new one's,
    // nor go while what the server publishes cannot be learnt.
    try {
      if (const std::string republished = TaskRepublishedNotice(c); !republished.empty()) {
        fail(core::Exception(republished), republished);
        return;
      }
    } catch (const std::exception& e) {
      fail(e);  // cancelled while asked
      return;
    }
    try {
      CheckConcurrentChange(c, ws, task);
    } catch (const TServerPackageOfAnotherShape& e) {
      fail(e, e.what());  // nothing merged, nothing sent: her copy is kept
      return;
    } catch (const std::exception& e) {
      // The user's answer ends the submission before anything was sent (no message); a cancel
      // keeps the copy as after any failure.
      if (!core::IsCancel(e)) {
        pending.Dropped();
        throw;
      }
      fail(e);
      return;
    }
    for (bool sent = false; !sent;) {
      TTakenUpload taken;
      try {
        if (c.Progress()) c.Server().SetProgress(core::Ref<core::IProgress>(c.Progress()));
        if (c.Server().NeedRelogin()) {
          progress.State("登陆服务器...");
          c.Server().Relogin();
        }
        MarkSentUnconfirmed(c, task, file);
        UploadPackage(c, task, p, file, dataset, pending, &taken);
        sent = true;
        if (taken.cancelTooLate) {
          progress.Hide();
          ui::ShowInformation(kTooLateToCancel);
        }
      } catch (const std::exception& e) {
        // The server took the package before the polls failed or were cancelled: neither is the
        // submission's end, the server tells whether it holds the package.
        if (taken.open) {
          const TServerHolds holds = AskWhetherServerHolds(c, task, dataset, file);
          if (holds == TServerHolds::kPackage) {
            if (!taken.submitTime.empty() && !c.OpenTime.empty()) c.OpenTime = taken.submitTime;
            TakeAsSent(c, task, file, pending);
            if (core::IsCancel(e)) {
              progress.Hide();
              ui::ShowInformation(kTooLateToCancel);
            }
            sent = true;
            continue;
          }
          if (holds == TServerHolds::kUnknown) {
            // Should the server hold it, the next submission takes it as this control's own.
            MarkSentUnconfirmed(c, task, file);
            fail(e, core::IsCancel(e) ? std::string(kCancelOutcomeUnknown)
                                      : kTakenOutcomeUnknown + std::string("\r\n") + e.what());
            return;
          }
        }
        // The server stores no package of a publication it no longer lists (published again
        // after the check above): nothing went, and nothing is merged.
        if (std::string_view(e.what()).find(server::kOtherPublicationRefused) != std::string_view::npos) {
          fail(e, RefusedAsRepublishedNotice(c));
          return;
        }
        // The server answered that it may hold the package (what it wrote could not be taken
        // back): neither a failure nor a cancel, and the package is this control's own should it
        // serve it.
        if (std::string_view(e.what()).find(kMayBeSaved) != std::string_view::npos) {
          MarkSentUnconfirmed(c, task, file);
          fail(e, kTakenOutcomeUnknown + std::string("\r\n") + e.what());
          return;
        }
        // The user stopped it (before the server took the package, or the server holds none of
        // it): no further call to the server.
        if (core::IsCancel(e)) {
          MarkSentUnconfirmed(c, task, file);
          fail(e);
          return;
        }
        bool again = false;
        std::string told;
        try {
          again = SendAgainAfterFailure(c, ws, task, file, e, &told);
        } catch (...) {
          pending.Dropped();  // the user's choice ended the submission before anything was sent
          throw;
        }
        if (!again) {
          fail(e, told);
          return;
        }
      }
    }
    try {
      UploadCellFiles(c, task, p, dataset, cellFiles);
    } catch (const std::exception& e) {
      fail(e);
      return;
    }
    // The server took the package and every cell file: its reports' figures are the server's now.
    if (dataset == ws.DataSetName())
      c.AgreeFigures(task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_, all ? nullptr : &sentReports,
                     &sentFigures);
    pending.Confirmed();
    if (p.submitReportsGiven) {
      c.NeedSubmit.clear();
      std::vector<std::string> names;
      core::SplitToArray(&names, remembered, ",");
      for (const std::string& name : names)
        if (!name.empty()) c.NeedSubmit.insert(name);
    } else {
      c.NeedSubmit.clear();
      ws.ClearChangedReports();
      c.Changed = false;
      ws.SetDataChanged(false);
    }
    if (p.submitTag == "submited" || p.submitTag.empty()) {
      c.SubmitTag = "0";
      c.DataLoaded = true;
      ws.SetUnitState("0");
      ws.SetLoadedDataState(true);
    }
    progress.Hide();
    RefreshAfterSubmission(c, params);
    if (TellSuccess(c, task, p, dataset, caption)) return;
    c.SetResult("OK");
    return;
  }
  progress.Hide();
  RunNested(c, "clearExpCache " + params);
  if (TellSuccess(c, task, p, ws.DataSetName(), ws.DataSetName())) return;
  c.SetResult("OK");
}

void cmdSubmitData(C& c, const std::string& p) { Submit(c, p); }

bool enbSubmitData(C& c, const std::string&) { return c.TaskViewOpen() && c.UnitCurrent(); }

}  // namespace

void AddSubmitCommands(TCommandTable& table) {
  table.Add<C>("SubmitData", cmdSubmitData);
  table.AddEnb<C>("SubmitData", enbSubmitData);
}

}  // namespace tw::host
