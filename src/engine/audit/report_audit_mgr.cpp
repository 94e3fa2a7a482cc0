/*
 * Audits one report: required cells must be filled and the compiled condition of each selected
 * item must hold. AuditItems runs both checks, AuditFormula evaluates a condition and describes a
 * failure to the receiver, and AuditOne brings the stored audit notes in line with the outcome.
 * While a TPassScope is open, answers from the host, task and services are kept in TPass and
 * reused, so they must not change before the scope closes. Within a pass, AuditRowByKinds can take
 * a shorter route that only evaluates conditions, and it falls back to the general route when more
 * work is needed.
 */
#include "engine/audit/report_audit_mgr.h"

#include <optional>
#include <unordered_set>

#include "core/date_text.h"
#include "core/exception.h"
#include "core/number_text.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "engine/audit/exp_text_expansion.h"
#include "engine/calc/exp_calc_provider.h"
#include "engine/calc/planar_row_programs.h"
#include "engine/calc/report_exp_mgr.h"
#include "formula/zz2hz.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/defs/row_marks.h"
#include "model/report/audit_item.h"
#include "model/report/data_report.h"
#include "model/report/report_host.h"
#include "model/task/audit/audit_detail.h"
#include "model/task/audit/audit_task_services.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"

namespace tw::engine {
namespace {

bool IsBlank(const std::string& text) {
  // An empty text counts as blank too, since nothing is found in it.
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// A side whose last step is the call of ROUND keeps its own decimals.
constexpr int kRoundFunction = 35;

// The cells placed in the report's grid or among its headers: the drawing shows them.
std::unordered_set<const model::TCell*> ShownCells(model::TReport& report) {
  std::unordered_set<const model::TCell*> shown;
  for (int row = 0; row < report.RowCount(); ++row)
    for (int col = 0; col < report.ColCount(); ++col)
      if (const model::TCell* cell = report.SlotCell(row, col)) shown.insert(cell);
  for (int i = 0; i < report.GetHeaderCount(); ++i) shown.insert(report.GetHeader(i));
  return shown;
}

// Names of the cells one evaluation reads, through the recording of the report's own
// formula context; none for a report without the engine's formula manager.
class CellRecording {
 public:
  explicit CellRecording(model::TReport& report) {
    if (auto* mgr = dynamic_cast<TReportExpMgr*>(report.GetExpMgr())) Provider_ = &mgr->Provider();
    if (Provider_) Provider_->SetRecording(true);
  }
  ~CellRecording() {
    if (Provider_) Provider_->SetRecording(false);
  }
  CellRecording(const CellRecording&) = delete;
  CellRecording& operator=(const CellRecording&) = delete;
  // Meant to be called while the object lives, after the evaluation; the list is empty when there
  // is no provider.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; Provider_ && i < Provider_->GetRecordedCount(); ++i)
      names.push_back(Provider_->GetRecordedName(i));
    return names;
  }

 private:
  TExpCalcProvider* Provider_ = nullptr;
};

}  // namespace

// What a row audit of one set of kinds runs on every row: the conditions of its items in
// order, and whether the required cells are checked. Unusable when a passing row needs more
// than its conditions (noted failures to update, a condition with no compiled form, formulas
// not run by the report's own manager, a closed audit).
struct TReportAuditMgr::TRowRules {
  // The rules hold for this set of kinds only; RowRules rebuilds them when another set is asked
  // for.
  TAuditKindSet Kinds = 0;
  bool Usable = false, NotNull = false;
  TReportExpMgr* Exps = nullptr;
  // Points into the report's audit items, so neither the items nor their conditions may be
  // replaced while the pass lasts.
  std::vector<const std::string*> Conditions;
  std::vector<TRowProgramFound> Programs;  // of the conditions, kept row after row
};

// What one pass has already looked up. An empty optional means not asked yet, which differs from a
// kept null or false: Detail holding a null pointer says that the services were asked and have
// none.
struct TReportAuditMgr::TPass {
  std::optional<TRowRules> Rules;
  std::optional<model::TRowMarks> Marks;
  std::optional<model::TDataReport*> Data;
  std::optional<model::IAuditTaskServices*> Services;
  std::optional<model::TAuditDetail*> Detail;
  std::optional<model::TAuditDetail::TFieldMemo> DetailFields;
  std::optional<bool> Closed, IgnoreNoted, DetailMayHoldRows;
  std::optional<TReportExpMgr*> TaskExps;
  std::optional<std::vector<std::pair<int, std::string>>> RequiredCells;
  // Covers the three texts below, which are read together and may be empty themselves.
  bool UnitKnown = false;
  std::string Bbq, Id, Type;
};

TReportAuditMgr::TPassScope::TPassScope(TReportAuditMgr& mgr) : Mgr_(mgr) {
  // Only the outermost scope creates the store. RowAudit followed by AuditItems takes the depth
  // from 0 to 1 to 2, and both use the same TPass.
  if (Mgr_.PassDepth_++ == 0) Mgr_.Pass_ = std::make_unique<TPass>();
}

TReportAuditMgr::TPassScope::~TPassScope() {
  if (--Mgr_.PassDepth_ > 0) return;
  Mgr_.Pass_.reset();
  // Comes after the store is gone and lets a derived manager drop what it kept for the pass.
  Mgr_.PassEnded();
}

TReportAuditMgr::TReportAuditMgr(model::TReport& report,
                                 model::IAuditTaskServices* services)
    : Report_(report), Services_(services), Expander_(std::make_unique<TCalcExpStrInfo>()) {
  // The handler holds this manager's address, so the manager must stay where it was built for as
  // long as the expander is used.
  Expander_->OnEvaluate = [this](const std::string& expression) {
    return EvaluateExpText(expression);
  };
}

// Defined here, where TPass is complete and can be deleted.
TReportAuditMgr::~TReportAuditMgr() = default;

model::TDataReport& TReportAuditMgr::Data() {
  // A kept null does not satisfy this test, so a report of the wrong type reaches the exception on
  // every call.
  if (Pass_ && Pass_->Data && *Pass_->Data) return **Pass_->Data;
  auto* data = dynamic_cast<model::TDataReport*>(&Report_);
  if (Pass_) Pass_->Data = data;
  if (!data) throw core::Exception("报表不能审核:" + Report_.Name);
  return *data;
}

model::IAuditTaskServices* TReportAuditMgr::Services() {
  // Services given to the constructor take precedence over the host. The result is null when the
  // host does not offer them, and callers have to allow for that.
  if (Services_) return Services_;
  if (Pass_ && Pass_->Services) return *Pass_->Services;
  // The host is asked each pass: a report changes hosts when a task takes it.
  auto* services = dynamic_cast<model::IAuditTaskServices*>(&Report_.Host());
  if (Pass_) Pass_->Services = services;
  return services;
}

bool TReportAuditMgr::AuditClosed() {
  if (Pass_ && Pass_->Closed) return *Pass_->Closed;
  model::IAuditTaskServices* services = Services();
  // Without services the audit counts as open. When it is closed, the checks report success
  // without evaluating anything.
  const bool closed = services && services->IsAuditClosed();
  if (Pass_) Pass_->Closed = closed;
  return closed;
}

model::TAuditDetail* TReportAuditMgr::AuditDetail() {
  if (Pass_ && Pass_->Detail) return *Pass_->Detail;
  model::IAuditTaskServices* services = Services();
  model::TAuditDetail* detail = services ? services->GetAuditDetail() : nullptr;
  if (Pass_) {
    Pass_->Detail = detail;
    // Made together with the kept detail and destroyed with the pass.
    if (detail) Pass_->DetailFields.emplace(*detail);
  }
  return detail;
}

bool TReportAuditMgr::IgnoreNotedFailures() {
  if (Pass_ && Pass_->IgnoreNoted) return *Pass_->IgnoreNoted;
  // Only the exact text "true" switches this on; anything else leaves noted failures as failures.
  const bool ignore = Report_.Host().GetOption("ignoreAuditNoteExp") == "true";
  if (Pass_) Pass_->IgnoreNoted = ignore;
  return ignore;
}

// On success the detail stands on the row found, and AuditOne then reads, changes or deletes that
// row.
bool TReportAuditMgr::LocateDetail(model::TAuditDetail& detail, const std::string& tag,
                                   const std::string& formula, const model::TAuditItem& item) {
  // Outside a pass a temporary store holds the unit for this one call, so nothing outlives it.
  std::optional<TPass> fresh;
  TPass& unit = Pass_ ? *Pass_ : fresh.emplace();
  if (!DetailMayHoldRows(detail, unit)) return false;
  return detail.Locate(unit.Bbq, unit.Id, unit.Type, Report_.Name, tag, formula, PlanarKey(item));
}

bool TReportAuditMgr::DetailMayHoldRows(model::TAuditDetail& detail, TPass& unit) {
  // Services may be used without a check because the detail itself was obtained from them.
  if (!unit.UnitKnown) Services()->CurrentUnit(&unit.Bbq, &unit.Id, &unit.Type);
  unit.UnitKnown = true;
  // Without rows of the unit for the report, no key of a row is needed to know none is found;
  // a pass asks once (an audit adds no notes, it only updates or removes them).
  if (!unit.DetailMayHoldRows)
    unit.DetailMayHoldRows = detail.MayHoldRowsOf(unit.Bbq, unit.Id, unit.Type, Report_.Name);
  return *unit.DetailMayHoldRows;
}

// Needs an open pass. Collects in item order the conditions that a passing row has to satisfy, and
// notes whether that is all the work such a row needs.
TReportAuditMgr::TRowRules& TReportAuditMgr::RowRules(TAuditKindSet kinds) {
  std::optional<TRowRules>& kept = Pass_->Rules;
  if (kept && kept->Kinds == kinds) return *kept;
  TRowRules& rules = kept.emplace();
  rules.Kinds = kinds;
  // Kind 0 stands for the required-cell check, as in AuditItems.
  rules.NotNull = AuditKindInSet(kinds, 0);
  rules.Exps = TaskExps();
  // A failure that raises is left to the general path, which raises it in its place.
  rules.Usable = rules.Exps && !AuditClosed() && !RaiseOnFailure;
  model::TAuditDetail* detail = AuditDetail();
  model::TAuditItemList& items = Report_.AuditItems();
  // Stops at the first obstacle, so the list of conditions is complete only when Usable is still
  // true.
  for (int i = 0; rules.Usable && i < items.Count(); ++i) {
    model::TAuditItem& item = *items.GetItem(i);
    if (!AuditKindInSet(kinds, item.kind)) continue;
    // Stored notes of the unit may have to be updated or removed even when the item passes, which
    // the short route does not do.
    if (!item.AuditTag().empty() && detail && DetailMayHoldRows(*detail, *Pass_)) {
      rules.Usable = false;
    } else if (!(item.interrow && Report_.IsPlanar())) {  // those hold here
      model::TAuditItemList& subs = item.SubItems();
      // Runs once with -1 for an item without sub-items, else over the sub-items alone, as
      // AuditItem does.
      for (int s = subs.Count() > 0 ? 0 : -1; s < subs.Count(); ++s) {
        const std::string& condition = s >= 0 ? subs.GetItem(s)->hz : item.hz;
        // The general route throws for a blank condition, so such an item is left to it.
        if (IsBlank(condition)) rules.Usable = false;
        rules.Conditions.push_back(&condition);
      }
    }
  }
  // Each program shares its index with a condition and stays empty until that condition is first
  // calculated.
  rules.Programs.resize(rules.Conditions.size());
  return rules;
}

// No value means the short route cannot be used and nothing was checked; otherwise the value is
// the row's result, which the caller still has to write to the tag.
std::optional<bool> TReportAuditMgr::RowHolds(TAuditKindSet kinds) {
  TRowRules& rules = RowRules(kinds);
  if (!rules.Usable) return std::nullopt;
  // As the general path without a receiver: every check made, the failures only counted.
  bool holds = true;
  if (rules.NotNull) {
    // The list of required cells is the same for all rows, so it is built for the first one only.
    if (!Pass_->RequiredCells) Pass_->RequiredCells = RequiredCells();
    for (const auto& [index, name] : *Pass_->RequiredCells)
      if (Data().GetStringByIndex(index).empty()) holds = false;
  }
  for (size_t i = 0; i < rules.Conditions.size(); ++i)
    if (!rules.Exps->CalcCondition(*rules.Conditions[i], &rules.Programs[i])) holds = false;
  return holds;
}

bool TReportAuditMgr::AuditRowByKinds(TAuditKindSet kinds) {
  // The general call is qualified because a derived override may audit the whole report instead of
  // the current row.
  if (!Pass_) return TReportAuditMgr::AuditByKinds(kinds, nullptr, nullptr);
  const std::optional<bool> holds = RowHolds(kinds);
  return holds ? SetShTagFrom(*holds) : TReportAuditMgr::AuditByKinds(kinds, nullptr, nullptr);
}

// Null unless the host is a task and the report has the engine's manager; ConditionHolds then
// evaluates through the host, and RowRules gives up the short route.
TReportExpMgr* TReportAuditMgr::TaskExps() {
  if (Pass_ && Pass_->TaskExps) return *Pass_->TaskExps;
  // The task evaluates a report's formulas with the report's own manager.
  TReportExpMgr* mgr = dynamic_cast<model::TTask*>(&Report_.Host())
                           ? dynamic_cast<TReportExpMgr*>(Report_.GetExpMgr())
                           : nullptr;
  if (Pass_) Pass_->TaskExps = mgr;
  return mgr;
}

bool TReportAuditMgr::ConditionHolds(const std::string& condition) {
  // Asked of the manager straight, a logical result needs no text.
  if (TReportExpMgr* mgr = TaskExps()) return mgr->CalcCondition(condition);
  // The host answers in text, where "T" is the only result that counts as holding.
  return Report_.Host().EvaluateCompiled(Report_, condition) == "T";
}

int TReportAuditMgr::DefaultDecimals() {
  // Starts from 2 and lets the host's option replace it.
  int decimals = 2;
  core::TryParseInt(Report_.Host().GetOption("DefaultDec"), &decimals);
  return decimals;
}

// Handler behind the expander's placeholders. Blank text and text that cannot be compiled come
// back unchanged, so ordinary words in a placeholder are shown as written.
std::string TReportAuditMgr::EvaluateExpText(const std::string& expression) {
  if (IsBlank(expression)) return expression;
  model::IAuditTaskServices* services = Services();
  std::string compiled = services ? services->CalcItemCompiled(expression) : std::string();
  // The host compiles the expression when the services are absent or return nothing for it.
  if (compiled.empty()) compiled = Report_.Host().CompileExp(Report_, expression);
  if (IsBlank(compiled)) return expression;
  std::string value = Report_.Host().EvaluateCompiled(Report_, compiled);
  // The compiled text is not blank here, so its first character exists. Results marked "N" get the
  // default decimals, except where the expression starts with ROUND and so has chosen its own.
  if (compiled[0] == 'N' && !text::AnsiUpperCase(expression).starts_with("ROUND")) {
    std::string formatted = core::FormatDecimalText(value, DefaultDecimals());
    // An empty result of the formatting leaves the evaluated value as it is.
    if (!formatted.empty()) value = formatted;
  }
  return value;
}

std::string TReportAuditMgr::ExpandExpText(const std::string& text) {
  return text.empty() ? std::string() : Expander_->ExpandText(text);
}

void TReportAuditMgr::ForEachItem(
    const std::function<void(model::TReport&, model::TAuditItem&)>& callback) {
  model::TAuditItemList& items = Report_.AuditItems();
  for (int i = 0; i < items.Count(); ++i) callback(Report_, *items.GetItem(i));
}

void TReportAuditMgr::ExpandBatchItems(const TArrayValues& arrayValues) {
  model::TAuditItemList& items = Report_.AuditItems();
  for (int i = 0; i < items.Count(); ++i)
    if (items.GetItem(i)->SubItems().Count() > 0) ExpandBatchItem(*items.GetItem(i), arrayValues);
}

model::TAuditItem* TReportAuditMgr::FindItem(const std::string& tag) {
  return Report_.AuditItems().FindByTag(tag);
}

// One map serves all results and is emptied on each call, so entries must be added after the call,
// and a reference from an earlier call shows the new content.
core::TStringMap& TReportAuditMgr::GetInfoMap() {
  if (!InfoMap_) InfoMap_ = std::make_unique<core::TStringMap>("\r\n", "=");
  InfoMap_->clear();
  InfoMap_->setValue("rptdetail", Report_.Caption.empty() ? Report_.Alias : Report_.Caption);
  return *InfoMap_;
}

// Pairs the index of a data cell with its name: the index reads the value, the name is reported. A
// cell is required when it is shown, named, not allowed to be null and not virtual.
std::vector<std::pair<int, std::string>> TReportAuditMgr::RequiredCells() {
  std::vector<std::pair<int, std::string>> cells;
  const std::unordered_set<const model::TCell*> shown = ShownCells(Report_);
  for (int i = 0; i < Report_.getDataCellCount(); ++i) {
    model::TDataCell* cell = Report_.getDataICell(i);
    if (!cell || !shown.contains(cell) || cell->GetName().empty()) continue;
    if (cell->IsNullAllowed()) continue;
    if (cell->GetPropValue("IsVirtual") == "true") continue;
    cells.emplace_back(i, cell->GetName());
  }
  return cells;
}

bool TReportAuditMgr::CheckNotNull(IOutputAuditInfo* receiver) {
  if (AuditClosed()) return true;
  std::vector<std::pair<int, std::string>> fresh;
  if (Pass_ && !Pass_->RequiredCells) Pass_->RequiredCells = RequiredCells();
  // Binds to the pass's list or to the local one without a copy; the local vector only keeps the
  // list alive when there is no pass.
  const auto& required = Pass_ ? *Pass_->RequiredCells : (fresh = RequiredCells());
  std::vector<std::string> empty;
  for (const auto& [index, name] : required)
    if (Data().GetStringByIndex(index).empty()) empty.push_back(name);
  // All empty cells go out in a single result, in the order of the data cells.
  if (!empty.empty() && receiver) receiver->AddNotNullResult(Report_.Name, empty, GetInfoMap());
  return empty.empty();
}

// A null set of kinds selects everything, the required cells included. Nothing is tagged here;
// that is left to the callers.
bool TReportAuditMgr::AuditItems(TAuditKindSet* kinds, IOutputAuditInfo* receiver,
                                 core::IProgress* progress) {
  TPassScope pass(*this);
  if (progress) {
    progress->SetProgress(0, 1, 1, 0);
    progress->ShowState("正在审核非空表元");
  }
  // Required cells are skipped only when a set is given and lacks kind 0.
  bool result = kinds && !AuditKindInSet(*kinds, 0) ? true : CheckNotNull(receiver);
  if (progress) {
    progress->StepIt(0);
    progress->CheckCancel();
  }
  model::TAuditItemList& items = Report_.AuditItems();
  if (progress) {
    progress->SetProgress(0, items.Count(), 1, 0);
    progress->ShowState("正在对数据进行逐条审核...");
  }
  for (int i = 0; i < items.Count(); ++i) {
    model::TAuditItem& item = *items.GetItem(i);
    if (!kinds || AuditKindInSet(*kinds, item.kind)) {
      // The loop goes on after a failure, so the receiver hears of the other failing items too.
      if (!AuditItem(item, receiver)) result = false;
    }
    if (progress) {
      progress->StepIt(0);
      progress->CheckCancel();
    }
  }
  return result;
}

bool TReportAuditMgr::Audit(IOutputAuditInfo* receiver, core::IProgress* progress) {
  return AuditItems(nullptr, receiver, progress);
}

// A derived manager may return other data, and the tag is then written there.
model::IRpData& TReportAuditMgr::TagData() { return Data(); }

std::string TReportAuditMgr::RecordNumber() {
  // A task-bound fixed report stands on its unit's row of the task's record set.
  model::IDataset* rows = Report_.Host().ReportDataset(Report_.Name);
  // An empty text makes AuditFormula leave out the "bk" entry.
  if (!rows || rows->RecordCount() == 0 || rows->Eof()) return {};
  return std::to_string(rows->GetRecNo());
}

// Valid only inside a pass, as it uses the store without a check. The marks are bound to the tag
// data once and then serve row after row.
model::TRowMarks& TReportAuditMgr::PassMarks() {
  if (!Pass_->Marks) Pass_->Marks.emplace(TagData());
  return *Pass_->Marks;
}

// Returns the audit result as given, which can differ from the stored tag when failed tags are
// kept.
bool TReportAuditMgr::SetShTagFrom(bool passed) {
  if (!KeepFailedTags) {
    const bool was = Pass_ ? PassMarks().ExchangeShTag(passed) : TagData().ExchangeShTag(passed);
    // The report counts as modified only when the tag really changes, so repeating an audit with
    // the same outcome leaves it untouched.
    if (was != passed) Data().SetModified(true);
    return passed;
  }
  model::IRpData& data = TagData();
  const bool current = data.GetShTag();
  // With failed tags kept, a tag can go from true to false but not back: a stored false stays
  // false even when this audit passes.
  const bool tag = passed && (!KeepFailedTags || current);
  if (current != tag) Data().SetModified(true);
  data.SetShTag(tag);
  return passed;
}

bool TReportAuditMgr::AuditByKinds(TAuditKindSet kinds, IOutputAuditInfo* receiver,
                                   core::IProgress* progress) {
  return SetShTagFrom(AuditItems(&kinds, receiver, progress));
}

// Takes the formulas from the item itself or from one of its sub-items, while failures are
// reported under the item. The formula is evaluated first, and then the stored note for the tag
// decides whether the outcome changes.
bool TReportAuditMgr::AuditOne(model::TAuditItem& item, model::TAuditItem& formulas,
                               int subIndex, const std::string& tag,
                               IOutputAuditInfo* receiver) {
  bool passed = AuditFormula(formulas.hz, formulas.lhz, receiver, item, subIndex, formulas.rhz);
  // Notes are found by tag, so without a tag, or without a detail, the formula's result stands.
  if (item.AuditTag().empty()) return passed;
  model::TAuditDetail* detail = AuditDetail();
  if (!detail) return passed;
  const bool ignoreNoted = IgnoreNotedFailures();
  // A failing sub-item touches its row only when noted failures are accepted.
  if (!passed && subIndex >= 0 && !ignoreNoted) return false;
  // No note for this unit, tag and row: there is nothing to update and the result stands.
  if (!LocateDetail(*detail, tag, formulas.zz, item)) return passed;
  if (passed) {
    // A detail without the field cannot record that the failure is settled, so the note is removed
    // instead.
    if (!detail->HasAuditOk()) {
      detail->DeleteRow();
    } else if (detail->GetAuditOk() == "0") {
      detail->SetAuditOk("1");
      if (detail->HasAuditTime()) detail->SetAuditTime(core::NowText());
    }
    return true;
  }
  // The failure is back, so a settled note is opened again and its time cleared.
  if (detail->HasAuditOk() && detail->GetAuditOk() == "1") {
    detail->SetAuditOk("0");
    if (detail->HasAuditTime()) detail->SetAuditTime("");
  }
  // A failure the user noted counts as passed when the task says so.
  return ignoreNoted;
}

bool TReportAuditMgr::AuditItem(model::TAuditItem& item, IOutputAuditInfo* receiver) {
  bool passed = true;
  model::TAuditItemList& subs = item.SubItems();
  if (subs.Count() > 0) {
    for (int i = 0; i < subs.Count(); ++i) {
      model::TAuditItem& sub = *subs.GetItem(i);
      // Each sub-item has its own notes, under the item's tag, a dot and its hash: "T1" and "ab"
      // give "T1.ab". The remaining sub-items are audited after a failure as well.
      if (!AuditOne(item, sub, i, item.AuditTag() + "." + sub.exphash, receiver)) passed = false;
    }
  } else {
    passed = AuditOne(item, item, -1, item.AuditTag(), receiver);
  }
  // Raised only after all sub-items have been audited and reported.
  if (!passed && RaiseOnFailure) throw core::Exception(item.zz + "审核不通过");
  return passed;
}

// Gives one side of a comparison as it is to be shown. Text results, sides ending in ROUND and
// values that are not numbers stay as evaluated.
std::string TReportAuditMgr::SideValue(const std::string& compiled, const std::string& formula) {
  std::string value = Report_.Host().EvaluateCompiled(Report_, compiled);
  if (compiled.empty() || compiled[0] == 'C' || CompiledEndsWithCall(compiled, kRoundFunction))
    return value;
  long double number = 0;
  if (!core::TryParseFloat(value, &number)) return value;
  // A side that is just one cell is shown with that cell's decimals, any other expression with the
  // default ones.
  model::TDataCell* cell = Report_.FindDataCell(formula);
  int decimals = cell ? Report_.GetCellDecimals(*cell) : DefaultDecimals();
  std::string formatted = core::FormatDecimalText(value, decimals);
  return formatted.empty() ? value : formatted;
}

// Returns true when there is nothing to report and false on failure, whether or not a receiver is
// given. Left_, Right_, Difference_ and RelatedCells_ are working members that hold the last
// described failure.
bool TReportAuditMgr::AuditFormula(const std::string& condition, const std::string& left,
                                   IOutputAuditInfo* receiver, model::TAuditItem& item,
                                   int subIndex, const std::string& right) {
  if (AuditClosed()) return true;
  // Such items compare rows and are evaluated by the separate inter-row audit, so they must not
  // fail here.
  if (item.interrow && Report_.IsPlanar()) return true;
  if (IsBlank(condition)) throw core::Exception("审核公式:" + item.zz + "没有后缀形式");
  if (ConditionHolds(condition)) return true;
  // Without a receiver the sides, texts and cell names are not needed, which saves several
  // evaluations.
  if (!receiver) return false;
  // Cleared first, because an item without a left side would otherwise show the values of an
  // earlier failure.
  Left_.clear();
  Right_.clear();
  Difference_.clear();
  if (!IsBlank(left)) {
    Left_ = SideValue(left, item.lzz);
    Right_ = SideValue(right, item.rzz);
    if (left[0] == 'I' || left[0] == 'N') {
      // Calculated from the values as shown, so the difference agrees with the two sides the user
      // sees: "10.13" and "10.10" give 0.03 even if the unrounded values lie a little apart.
      long double diff = core::ParseFloatDef(Left_, 0) - core::ParseFloatDef(Right_, 0);
      Difference_ = core::FormatDecimalText(core::FloatToPlainText(18, diff), DefaultDecimals());
    }
  }
  {
    // The condition is evaluated a second time only to record the cells it reads. The block ends
    // the recording before the texts below are expanded, whose expressions would add cells of
    // their own.
    CellRecording recording(Report_);
    Report_.Host().EvaluateCompiled(Report_, condition);
    RelatedCells_ = recording.Names();
  }
  model::TAuditItem* sub = subIndex >= 0 ? item.SubItems().GetItem(subIndex) : nullptr;
  const model::TAuditItem& texts = sub ? *sub : item;
  // Must be built as AuditItem builds it, or the note of a sub-item would not be found.
  std::string tag = sub ? item.AuditTag() + "." + sub->exphash : item.AuditTag();
  core::TStringMap& info = GetInfoMap();
  info.setValue("infostr", Expander_->ExpandText(texts.note));
  info.setValue("infodetail", Expander_->ExpandMap(&texts.InfoDetail(), "\r\n"));
  std::string recNo = RecordNumber();
  if (!recNo.empty()) info.setValue("bk", recNo);
  model::TAuditDetail* detail = AuditDetail();
  // A noted failure is kept from the receiver when such failures are accepted. It still returns
  // false, and AuditOne then turns it into a pass.
  if (detail && IgnoreNotedFailures() && LocateDetail(*detail, tag, item.zz, item))
    return false;
  receiver->AddExpResult(&item, subIndex, Report_.Name, Left_, Right_, Difference_,
                         RelatedCells_, info);
  return false;
}

}  // namespace tw::engine
