/*
 * Shows the rows of a variable-length report for one unit through a sorted, filtered view laid
 * over the task's record set. BindUnit narrows the view to the unit's ordinary rows, and moving,
 * seeking and editing then go through that view; only the total row is sought in the record set
 * itself. View and record set share one current row, so a walk over the view also changes what
 * direct reads of the record set return. The report supplies the settings: its code group orders
 * the codes and its compiled formulas decide which rows are kept. Reads by index skip the view
 * when the record set is the plain in-memory table.
 */
#include "model/task/data/report_data2.h"

#include <vector>

#include "core/exception.h"
#include "core/number_text.h"
#include "model/cell.h"
#include "model/cell_report.h"
#include "model/defs/mem_table.h"
#include "model/defs/stored_number.h"
#include "model/defs/task_vocabulary.h"
#include "model/prop_text.h"
#include "model/report/data_report.h"
#include "model/task/data/report_data_task.h"
#include "model/task/data/report_dataset_def.h"

namespace tw::model {

namespace {

// A range no unit key reaches: the view of an unbound unit is empty.
constexpr const char* kNoUnitKey = "\x01";

// Puts a row position back when a walk over the view ends, also after a failure.
class TViewPositionGuard {
 public:
  // A bookmark of 0 or less means there was no row to come back to, so the destructor then leaves
  // the view where the walk ended.
  explicit TViewPositionGuard(TSortDataset& view) : View_(view), Bookmark_(view.Bookmark()) {}
  ~TViewPositionGuard() {
    try {
      if (Bookmark_ > 0) View_.GotoBookmark(Bookmark_);
    } catch (...) {
      // Restoring is best effort: the walk's own failure is what the caller sees.
    }
  }
  TViewPositionGuard(const TViewPositionGuard&) = delete;
  TViewPositionGuard& operator=(const TViewPositionGuard&) = delete;

 private:
  TSortDataset& View_;
  int Bookmark_;
};

}  // namespace

// ---- TCodeGroupSortOrder

int TCodeGroupSortOrder::IndexOfCode(std::string_view code) const {
  return Group_->indexOf(std::string(code));
}

// Looks at the next code only, so it relies on the group listing a first child directly behind its
// parent: with "01", "0101", "02" and "0101" a child of "01", index 0 gives true and index 1
// false. An empty next code ends the list and gives false.
bool TCodeGroupSortOrder::HasChildAfter(int index) const {
  const std::string next = Group_->getCode(index + 1);
  return !next.empty() && Group_->getCodeParent(next) == Group_->getCode(index);
}

// A code without a parent gives -1, so callers can tell a top-level code from a child of the code
// at index 0.
int TCodeGroupSortOrder::ParentIndex(int index) const {
  const std::string parent = Group_->getCodeParent(Group_->getCode(index));
  return parent.empty() ? -1 : Group_->indexOf(parent);
}

// ---- TmySortDataset

TmySortDataset::TmySortDataset(core::Ref<IDataset> dataset, TReport2& report)
    : TrpSortDataset(std::move(dataset)), Report_(&report) {}

TmySortDataset::~TmySortDataset() = default;

// When false is returned for a missing record set, missing metadata or an unknown name, index,
// size and type keep what the caller had in them.
bool TmySortDataset::FindField(std::string_view name, int& index, int& size, char& type) {
  if (!Dataset()) return false;
  core::Ref<IMetaData> meta = Dataset()->GetMetaData();
  TFieldInfo info;
  if (!meta || !meta->getFieldInfoByName(name, &info)) return false;
  index = info.index;
  size = info.size;
  type = info.type;
  return true;
}

// The dictionary handed out belongs to this view and is replaced on the next call, so a pointer
// from an earlier call must not be used after it. Without a code cell or code group the name is
// empty and the dictionary null, which means no code order.
void TmySortDataset::GetCodeInfo(std::string& fieldName, const SortCodeDictionary*& dictionary) {
  fieldName.clear();
  dictionary = nullptr;
  CodeOrder_.reset();
  TDataCell* cell = Report_->GetCodeCell();
  ICodeGroup* group = Report_->GetCodeCellCodeGroup();
  if (!cell || !group) return;
  CodeOrder_ = std::make_unique<TCodeGroupSortOrder>(*group);
  fieldName = cell->GetDbFieldName();
  dictionary = CodeOrder_.get();
}

void TmySortDataset::SetFilter(bool on, std::string condition, std::string formula,
                               bool audited, bool unaudited) {
  Filtering_ = on;
  Condition_ = std::move(condition);
  Formula_ = std::move(formula);
  OnlyAudited_ = audited;
  OnlyUnaudited_ = unaudited;
}

// Judges the row the record set stands on, so that row must be current before the call. The marks
// are tested first, which spares evaluating formulas for rows they already reject. Any text other
// than "0" counts as audited, a blank mark too. A formula keeps the row only when it gives exactly
// "T".
bool TmySortDataset::Accept() {
  if (!Filtering_) return true;
  const bool audited = Dataset()->GetStringByName("SHTAG") != "0";
  if (OnlyAudited_ && !audited) return false;
  if (OnlyUnaudited_ && audited) return false;
  for (const std::string* compiled : {&Condition_, &Formula_}) {
    if (!compiled->empty() && Report_->CalcExp(*compiled) != "T") return false;
  }
  return true;
}

// ---- TReportData2Impl

TReportData2Impl::TReportData2Impl(IReportDataTask& task, TReport2* report,
                                   core::Ref<IDataset> dataset)
    : TReportDataImpl(task, report, dataset), Planar_(report) {
  View_ = std::make_unique<TmySortDataset>(Dataset_, *report);
  View_->SetActive(true);
  // Until BindUnit is called the view has to stay empty, otherwise rows of other units would show.
  View_->SetScope(kNoUnitKey, kNoUnitKey, true);
  ApplySortSettings();
}

TReportData2Impl::~TReportData2Impl() = default;

// The condition text applies only while the report's switch formula (when it has one) gives
// "T"; filtering and sorting are switched by the report's own settings.
void TReportData2Impl::ApplySortSettings() {
  const TReport2SortInfo& own = Planar_->SortInfo();
  // The settings are changed in a copy, so a condition switched off now is still there the next
  // time the settings are applied.
  TReport2SortInfo copy = own;
  if (!copy.visibleConditionHz.empty() && !Planar_->ConditionSwitchZz.empty() &&
      !Planar_->ConditionSwitchHz.empty() &&
      Planar_->CalcExp(Planar_->ConditionSwitchHz) != "T") {
    copy.visibleConditionZz.clear();
    copy.visibleConditionHz.clear();
  }
  View_->Configure(copy);
  // Judged from the report's own settings, not the copy: when the switch formula drops the
  // condition, filtering stays on with an empty condition, and Accept skips empty formulas.
  const bool filtering = !own.visibleConditionHz.empty() || !own.visibleConditionZz.empty() ||
                         !own.text1.empty() || own.onlyShowAudited || own.onlyShowUnAudited;
  View_->SetFilter(filtering, copy.visibleConditionHz, copy.text2, copy.onlyShowAudited,
                   copy.onlyShowUnAudited);
  // Sorting by the code cell counts only when that cell has a code group, since the group is what
  // gives the order.
  const bool sorting = !own.fields.empty() ||
                       (own.sortByCodeCell && Planar_->GetCodeCellCodeGroup() != nullptr);
  View_->SetSorted(sorting);
  View_->MarkStale(false);
}

void TReportData2Impl::BindUnit(const std::string& bbq, const TBbh& bbh) {
  TReportDataImpl::BindUnit(bbq, bbh);
  // Both ends of the range are the unit key plus "0". For a unit key "U" that is "U0", which
  // leaves out the total row under "U1".
  const std::string low = bbh.id.empty() ? std::string(kNoUnitKey) : UnitKey_ + "0";
  // Forced: rows of the same unit may have changed since it was last bound.
  View_->SetScope(low, low, true);
  // The scope has already picked the rows, so no lookup is left for the next access.
  BindPending_ = false;
}

// Unlike the base version this neither looks for a row nor appends one, as a unit may rightly have
// no rows here. True says that a record set and a unit are there, not that a row is current.
bool TReportData2Impl::EnsureRow() {
  BindPending_ = false;
  return Dataset_ && !Bbh_.id.empty();
}

std::string TReportData2Impl::ReadField(const std::string& name) {
  return View_->GetStringByName(name);
}

void TReportData2Impl::WriteField(const std::string& name, std::string_view value) {
  View_->SetStringByName(name, value);
}

std::string TReportData2Impl::ReadField(int field) { return View_->GetStringByIndex(field); }

void TReportData2Impl::WriteField(int field, std::string_view value) {
  View_->SetStringByIndex(field, value);
}

void TReportData2Impl::NoteWritten() { View_->MarkModified(); }

core::Ref<IDataset> TReportData2Impl::SetDataset(core::Ref<IDataset> dataset) {
  // Compared before the move below, which takes the record set out of the parameter. Passing the
  // same record set again leaves the view as it is.
  const bool changed = dataset.get() != Dataset_.get();
  core::Ref<IDataset> previous = TReportDataImpl::SetDataset(std::move(dataset));
  if (changed) {
    View_->SetDataset(Dataset_);
    View_->MarkStale(false);
  }
  return previous;
}

bool TReportData2Impl::GetSorted() { return View_->Sorted(); }
TSortDataset* TReportData2Impl::SetSorted(bool value) { return View_->SetSorted(value); }

int TReportData2Impl::First() {
  View_->First();
  return View_->Position();
}

int TReportData2Impl::Last() {
  View_->Last();
  return View_->Position();
}

int TReportData2Impl::MoveBy(int n) { return View_->MoveBy(n); }
void TReportData2Impl::Next() { View_->Next(); }
void TReportData2Impl::Prior() { View_->Prior(); }
bool TReportData2Impl::Eof() { return View_->Eof(); }
bool TReportData2Impl::Bof() { return View_->Bof(); }
// The record number is the view's bookmark, not the position that First and Last return. Only a
// value from here belongs in SetRecNo.
int TReportData2Impl::GetRecNo() { return View_->Bookmark(); }
bool TReportData2Impl::SetRecNo(int bookmark) { return View_->GotoBookmark(bookmark); }

bool TReportData2Impl::SeekHjRow(bool append) {
  if (!Dataset_ || Bbh_.id.empty()) return false;
  // Sought in the record set because the view's range ends before the total row.
  if (Dataset_->Seek(UnitKey_ + "1")) return true;
  if (!append) return false;
  try {
    AppendBbhRow(*Dataset_, Bbq_, Bbh_.id, Bbh_.type_, true, false);
    Dataset_->Post(true);
    return true;
  } catch (const std::exception&) {
    // Drops the half-made row, so a failed append leaves no unposted row behind.
    Dataset_->Cancel();
    return false;
  }
}

// The key must already have its padded width, as SeekCode prepares it. For unit key "U" and key
// "12" the view is searched for "U012".
bool TReportData2Impl::SeekRow(std::string_view key) {
  if (Bbh_.id.empty()) return false;
  return View_->Seek(UnitKey_ + "0" + std::string(key));
}

// The base index starts at the first cell field, so the offset is added back before comparing.
// With an offset of 5 and the row number in field 7, a name that gives index 2 is reported as
// having no field.
std::optional<int> TReportData2Impl::FieldIndexOf(std::string_view name) {
  const std::optional<int> index = TReportDataImpl::FieldIndexOf(name);
  // The view writes the row number into its field when it is read by index.
  if (index && *index + FieldOffset_ == View_->RowNumberField()) return std::nullopt;
  return index;
}

bool TReportData2Impl::IsOptionSet() { return OptionFlagged(); }

// Takes a record set index with the offset already added. The row-number field is excluded because
// its value comes from the view, and the record sets are compared so that the table read is the
// one the view stands on.
TMemTabDataSet* TReportData2Impl::DirectStore(int field) {
  // The view adds nothing to reading or writing a field other than its row number's.
  TMemTabDataSet* store = Store();
  if (!store || field == View_->RowNumberField() || View_->Dataset().get() != Dataset_.get())
    return nullptr;
  return TReportData2Impl::EnsureRow() ? store : nullptr;
}

std::string TReportData2Impl::GetStringByIndex(int index) {
  if (TMemTabDataSet* store = DirectStore(index + FieldOffset_))
    return std::string(store->CurrentText(index + FieldOffset_));
  return TReportDataImpl::GetStringByIndex(index);
}

const TMemTabDataSet* TReportData2Impl::DirectField(int index, int* tableField) {
  TMemTabDataSet* store = DirectStore(index + FieldOffset_);
  if (store) *tableField = index + FieldOffset_;
  return store;
}

// Tells a blank cell from a zero: on the direct path a blank returns false and leaves number
// untouched, while a cell holding "0" returns true.
bool TReportData2Impl::GetFloatIfAnyByIndex(int index, long double* number) {
  TMemTabDataSet* store = DirectStore(index + FieldOffset_);
  if (!store) return TReportDataImpl::GetFloatIfAnyByIndex(index, number);
  const int field = index + FieldOffset_;
  if (const std::string* stored = store->VisibleStoredText(field)) {
    *number = StoredNumber(*stored);
    return true;
  }
  if (store->CurrentText(field).empty()) return false;
  *number = store->TMemTabDataSet::GetFloatByIndex(field);
  return true;
}

// The qualified call goes to the table's own method without virtual dispatch, which is right
// because Store gives a table only when it is exactly that class.
long double TReportData2Impl::GetFloatByIndex(int index) {
  if (TMemTabDataSet* store = DirectStore(index + FieldOffset_))
    return store->TMemTabDataSet::GetFloatByIndex(index + FieldOffset_);
  return TReportDataImpl::GetFloatByIndex(index);
}

bool TReportData2Impl::HasChildCodeRows() {
  if (!IsOptionSet()) return false;
  TDataCell* cell = Planar_->GetCodeCell();
  ICodeGroup* group = Planar_->GetCodeCellCodeGroup();
  if (!cell || !group) return false;
  const std::string field = cell->GetDbFieldName();
  // Read before the walk, which moves the record set off this row. Codes are stored padded with
  // blanks, so both sides are trimmed before they are compared.
  const std::string code = TrimText(Dataset_->GetStringByName(field));
  TViewPositionGuard guard(*View_);
  for (View_->First(); !View_->Eof(); View_->Next()) {
    if (group->getCodeParent(TrimText(Dataset_->GetStringByName(field))) == code) return true;
  }
  return false;
}

bool TReportData2Impl::SeekCode(std::string_view code, bool append) {
  TDataCell* cell = Planar_->GetCodeCell();
  if (!cell) return false;
  // Stored codes fill the cell's width, so a code "12" in a cell of width 4 is sought and stored
  // as "12" followed by two blanks.
  const std::string padded = FitToWidth(code, cell->GetDataLen(), ' ');
  if (SeekRow(padded)) return true;
  if (!append || Bbh_.id.empty()) return false;
  // The new row gets its unit fields first and the code and mark after, because filling the row
  // leaves "OPTION" blank. Posting comes last, when the row is complete. A failure here reaches
  // the caller, unlike in SeekHjRow.
  AppendRow();
  View_->SetStringByName(cell->GetDbFieldName(), padded);
  View_->SetStringByName("OPTION", "1");
  View_->Post();
  return true;
}

void TReportData2Impl::Delete() { View_->Delete(); }

// Emptying planar data deletes its rows: every row of the unit the view holds (other units'
// rows and the unit's total row are not in the view).
void TReportData2Impl::ClearValues() {
  // The bookmarks are gathered first because deleting during the walk would change the rows being
  // walked. This counts on a bookmark staying with its row while others are deleted; one that can
  // no longer be reached is skipped.
  std::vector<int> bookmarks;
  for (View_->First(); !View_->Eof(); View_->Next()) bookmarks.push_back(View_->Bookmark());
  for (int bookmark : bookmarks)
    if (View_->GotoBookmark(bookmark)) View_->Delete();
}

// Writes to the record set's current row, so the view must have opened the new row just before.
// The row stays open until Post or Cancel.
void TReportData2Impl::FillNewRow() {
  FillBbhRow(*Dataset_, Bbq_, Bbh_.id, Bbh_.type_, false);
}

void TReportData2Impl::AppendRow() {
  View_->Append();
  FillNewRow();
}

void TReportData2Impl::InsertRow() {
  View_->InsertRow();
  FillNewRow();
}

void TReportData2Impl::Cancel() { View_->Cancel(); }
void TReportData2Impl::Post() { View_->Post(); }
void TReportData2Impl::Resort() { View_->MarkStale(true); }
void TReportData2Impl::ForwardOp33() { Dataset_->ReservedProc33(); }
void TReportData2Impl::ForwardOp34() { Dataset_->ReservedProc34(); }

}  // namespace tw::model
