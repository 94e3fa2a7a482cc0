// The task's decisions around auditing: its audit options, whether auditing is closed for the
// unit, whether failures need notes, the information text of a result line, the report that
// links to a report, the audit-detail table with the user's notes, and what the engine's audit
// managers ask of the task.
#include "core/string_map.h"
#include "core/text_loader.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/report/report.h"
#include "model/report/report_links.h"
#include "model/report/report_managers.h"
#include "model/task/audit/audit_detail.h"
#include "model/task/audit/audit_setup.h"
#include "model/task/calc/calc_items.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/vcl/string_list.h"

namespace tw::model {
namespace {

// Cached in place of a compiled formula when compiling failed. It is not empty, so the compile is
// not tried again, and its code lies below the blank, so NeedAuditNoteExpHolds answers false for
// it.
constexpr char kNotCompilable[] = "\x03";

// Blanks inside the text stay; a text of nothing but blanks, tabs and line breaks becomes empty.
std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string AuditKindName(int kind) {
  return kind == 0 ? "逻辑性审核" : kind == 1 ? "合理性审核" : std::string();
}

std::string TTask::GetAuditDetailRpt() { return GetOption("AuditDetailRpt"); }
bool TTask::GetNeedAuditNote() { return Options_->getBool("NeedAuditNote", false); }
std::string TTask::GetNeedAuditNoteExp() {
  return core::UnescapeAttrValue(GetOption("NeedAuditNoteExp"));
}
bool TTask::GetIgnoreAuditNoteExp() { return Options_->getBool("ignoreAuditNoteExp", false); }
void TTask::SetIgnoreAuditNoteExp(bool on) {
  Options_->setValue("ignoreAuditNoteExp", on ? "true" : "false");
}
bool TTask::GetAutoAudit() { return Options_->getBool("autoAudit", true); }

// Only the report detail (2) is off when the task sets nothing; an index outside 0..3 counts as
// shown.
bool TTask::GetShowAuditOption(int index) {
  switch (index) {
    case 0: return Options_->getBool("TaskOption.IsShowAuditExpInDetail", true);
    case 1: return Options_->getBool("TaskOption.IsShowAuditExpInList", true);
    case 2: return Options_->getBool("TaskOption.IsShowAuditRptDetail", false);
    case 3: return Options_->getBool("TaskOption.IsShowAuditRelateZb", true);
    default: return true;
  }
}

// An empty option means that the task keeps no detail table, so no report is looked up under an
// empty name.
TReport* TTask::GetAuditDetailReport() {
  const std::string name = GetAuditDetailRpt();
  return name.empty() ? nullptr : FindReport(name);
}

bool TTask::HasAuditDetail() { return GetAuditDetailReport() != nullptr; }

// The expression comes last because it may have to be compiled and evaluated; without the option
// or the detail report it is not touched.
bool TTask::NeedAuditNoteForUnit() {
  return GetNeedAuditNote() && HasAuditDetail() && NeedAuditNoteExpHolds();
}

// A blank expression sets no condition, so notes are needed for every unit. Otherwise the
// expression is compiled once, the result kept in NeedAuditNoteCompiled_, and evaluated on each
// call, since its value can change with the current unit.
bool TTask::NeedAuditNoteExpHolds() {
  const std::string infix = GetNeedAuditNoteExp();
  if (TrimBlanks(infix).empty()) return true;
  if (NeedAuditNoteCompiled_.empty()) {
    std::string compiled;
    try {
      if (XxbProxy_) compiled = XxbProxy_->CompileExp(infix, false);
    } catch (const std::exception&) {
      compiled.clear();
    }
    // A throw, a missing proxy and an empty result all end here as the marker. The member is
    // therefore never empty below, which makes reading compiled[0] valid.
    NeedAuditNoteCompiled_ = compiled.empty() ? kNotCompilable : compiled;
  }
  const std::string& compiled = NeedAuditNoteCompiled_;
  // Only compiled text that starts with 'L' is evaluated; anything else means no note is needed.
  if (static_cast<unsigned char>(compiled[0]) <= ' ' || compiled[0] != 'L') return false;
  // Case does not matter and any result starting with T holds: "t" and "True" do, "F" and an empty
  // result do not.
  const std::string value = text::AnsiUpperCase(EvaluateXxbExp(compiled));
  return value == "TRUE" || (!value.empty() && value[0] == 'T');
}

// The compiled form (hz) wins when present; the written form (zz) is compiled only when hz is
// empty. Without the proxy, or when neither form gives a formula, auditing stays open.
bool TTask::IsAuditClosed() {
  std::string hz = GetOption("closeAuditExp.hz");
  const std::string zz = GetOption("closeAuditExp.zz");
  if (!XxbProxy_) return false;
  if (hz.empty() && !zz.empty()) {
    try {
      hz = XxbProxy_->CompileExp(zz, false);
    } catch (const std::exception&) {
      hz.clear();
    }
    // Kept in the options so that later calls skip the compile. A failed compile stores nothing
    // and is tried again on the next call.
    if (!hz.empty()) Options_->setValue("closeAuditExp.hz", hz);
  }
  // The result must be exactly "T" apart from case; "TRUE" does not close auditing, though it
  // would satisfy the note condition above.
  return !hz.empty() && text::AnsiUpperCase(EvaluateXxbExp(hz)) == "T";
}

// Joins the parts that InfoShowFlags switches on, in a fixed order. Each part brings its own
// separator, and the final trim removes the one left over at the end.
std::string TTask::FormatAuditInfo(const TAuditLineInfo& line) {
  const auto& [showRpt, showKind, showExp, showInfo, showBalance, showRelated] = InfoShowFlags;
  std::string text;
  if (showRpt) text += line.ReportName + " ";
  if (showKind) text += AuditKindName(line.Kind) + " ";
  if (showExp) text += line.Formula + " ";
  if (showInfo) text += line.Message + "\r\n";
  const size_t cr = line.Summary.find('\r');
  // Without a carriage return cr is npos and substr takes the whole summary as balance text. For
  // "5<>6\r\nA1" cr is 4, so this adds "5<>6" and the related cells start at 6.
  if (showBalance) text += line.Summary.substr(0, cr) + "\r\n";
  if (showRelated && cr != std::string::npos) {
    // A lone carriage return is skipped as one character. If it ends the summary, after equals the
    // length, which substr accepts and answers with an empty text.
    const size_t after = line.Summary.compare(cr, 2, "\r\n") == 0 ? cr + 2 : cr + 1;
    text += line.Summary.substr(after);
  }
  return TrimBlanks(text);
}

// The first match in proxy order wins. The audited report itself and invisible reports are passed
// over before their report is asked for and searched for a link cell.
TReportProxy* TTask::FindLinkingReport(const std::string& reportName) {
  for (int i = 0; i < GetReportProxyCount(); ++i) {
    TReportProxy* proxy = GetReportProxy(i);
    if (!proxy || text::AnsiSameText(proxy->RptName, reportName) || !proxy->IsVisible())
      continue;
    if (TReport* report = proxy->GetReport(); report && FindLinkCellByReport(*report, reportName))
      return proxy;
  }
  return nullptr;
}

// The task owns the returned object. A later call destroys it when the detail report is gone or
// has been replaced, so callers should fetch it anew rather than keep the pointer.
TAuditDetail* TTask::GetAuditDetail() {
  TReport* report = GetAuditDetailReport();
  TReportProxy* proxy = report ? FindReportProxy(report->Name) : nullptr;
  if (!proxy) {
    AuditDetail_.reset();
    AuditDetailReport_ = nullptr;
    return nullptr;
  }
  // Made again when the report behind it was reloaded.
  if (!AuditDetail_ || AuditDetailReport_ != report) {
    AuditDetail_ = std::make_unique<TAuditDetail>(proxy->GetIReport());
    // Kept to notice a replaced report by its address; the callback below holds the same raw
    // pointers, so it has to be rebuilt along with the table object.
    AuditDetailReport_ = report;
    // Rows change in the record set behind the report's view of the unit's rows.
    AuditDetail_->OnChanged = [report, proxy] {
      if (auto* data = dynamic_cast<TDataReport*>(report)) data->SetModified(true);
      if (IRpData2* rows = proxy->GetPlanarData()) rows->Resort();
    };
  }
  return AuditDetail_.get();
}

void TTask::CurrentUnit(std::string* bbq, std::string* id, std::string* type) {
  *bbq = CurrentBbq;
  *id = CurrentBbh.id;
  *type = CurrentBbh.type_;
}

std::string TTask::CalcItemCompiled(const std::string& name) {
  const TCalcItem* item = CalcItems_->Find(name);
  return item ? item->hz : std::string();
}

// One entry for both directions: with save false it fills notes from the table, with save true it
// stores them, and an empty list then deletes the row. Without a detail table it returns and
// leaves notes as they were.
void TTask::SaveAuditNote(bool save, vcl::TStringList& notes, const TAuditLineInfo& line,
                          const std::string& reportName) {
  TAuditDetail* detail = GetAuditDetail();
  if (!detail) return;
  TReportProxy* audited = FindReportProxy(reportName);
  // Stays empty when the audited report has no proxy; MakeKey then writes "NULL" for that part of
  // the key.
  const std::string planarKey = audited ? audited->GetPlanarKey() : std::string();
  const std::string& id = CurrentBbh.id;
  const std::string& type = CurrentBbh.type_;
  if (!save) {
    notes.Clear();
    const bool found =
        detail->Locate(CurrentBbq, id, type, reportName, line.Tag, line.Formula, planarKey);
    // When no row was found the list still gets each note field's name, with the empty marker as
    // its value.
    detail->GetNotes(&notes, found);
    return;
  }
  if (notes.Count() == 0) {
    if (detail->Locate(CurrentBbq, id, type, reportName, line.Tag, line.Formula, planarKey))
      detail->DeleteRow();
    return;
  }
  detail->AddDetail(CurrentBbq, id, type, reportName, line.Tag, line.Formula, planarKey, notes);
  // These setters take no key and write to the current row, so they must follow AddDetail, which
  // leaves the noted row current. They put the pass state back to "0" with no time whenever notes
  // are saved.
  detail->SetAuditOk("0");
  detail->SetAuditTime("");
  detail->SetAuditInfo(FormatAuditInfo(line));
  // The row's fields have just changed, so the detail report's own formulas are calculated again,
  // last of all.
  if (TReport* report = GetAuditDetailReport(); report && report->GetExpMgr())
    report->GetExpMgr()->CalcAll(nullptr);
}

}  // namespace tw::model
