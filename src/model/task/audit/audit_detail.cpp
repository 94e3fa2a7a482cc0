/*
 * Keeps the rows of an audit detail table, which is a variable-length report, and reads and writes
 * their fields by DB field name. Field access works on the current row of the report's data, so
 * Locate or AddDetail must set that row before the getters, setters or DeleteRow are used. The
 * lengths of the field cells decide how texts are cut and how the parts of a row key are filled
 * up. While a TFieldMemo lives, lengths and the leading key part are remembered for a pass over
 * many rows.
 */
#include "model/task/audit/audit_detail.h"

#include <algorithm>

#include "core/exception.h"
#include "core/strfunc.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "platform/vcl/string_list.h"

namespace tw::model {

// One character 0, built by count because a "\0" literal would give an empty string. GetNotes puts
// it where a note is empty, and AddDetail turns it back into an empty text.
const std::string AuditNoteEmptyMarker(1, '\0');

namespace {

constexpr const char* kNoteFields[] = {"AUDITNOTE", "AUDITNOTE1", "AUDITNOTE2", "AUDITNOTE3",
                                       "AUDITNOTE4"};

std::string CutToLength(const std::string& text, int length) {
  // A length of 0 or less means no limit.
  if (length <= 0 || static_cast<int>(text.size()) <= length) return text;
  return core::CopyWholeChars(text, 0, length);
}

// Blanks and control characters off both ends, as field values come padded.
std::string TrimBlanks(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

// A data cell name with its row digits replaced by "1": the heading of its column.
std::string HeadingCellName(const std::string& name) {
  size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  // Without trailing digits, or with nothing but digits, there is no heading: "B12" gives "B1",
  // while "B" and "12" give ''.
  if (end == name.size() || end == 0) return {};
  return name.substr(0, end) + "1";
}

}  // namespace

TAuditDetail::TAuditDetail(core::Ref<IReport> report) : Report_(std::move(report)) {}

TAuditDetail::~TAuditDetail() = default;

IReport* TAuditDetail::GetReport() const { return Report_.get(); }

// Memos may nest: the depth counts them, and remembering is on while it is above 0.
TAuditDetail::TFieldMemo::TFieldMemo(TAuditDetail& detail) : Detail_(detail) {
  ++Detail_.MemoDepth_;
}

TAuditDetail::TFieldMemo::~TFieldMemo() {
  // Only the end of the outermost memo forgets everything; an inner one must leave the values to
  // the pass around it.
  if (--Detail_.MemoDepth_ > 0) return;
  Detail_.Lengths_.clear();
  Detail_.MemoLeadKnown_ = false;
  Detail_.MemoLeadHoldsRows_.reset();
}

// Length of the field's cell, or no value when the drawing has no such cell. A missing field is
// remembered too, so the field cells must not change while a memo lives.
std::optional<int> TAuditDetail::FieldLength(const std::string& field) {
  if (MemoDepth_ > 0)
    if (auto it = Lengths_.find(field); it != Lengths_.end()) return it->second;
  core::Ref<IContextCell> cell = FieldCell(field);
  const std::optional<int> length = cell ? std::optional<int>(cell->getDataLen()) : std::nullopt;
  if (MemoDepth_ > 0) Lengths_.emplace(field, length);
  return length;
}

IReportData2& TAuditDetail::Data() {
  core::Ref<IReportData2> data = Report_->getData2();
  if (!data) throw core::Exception("审核明细表不是变长表:" + Report_->getName());
  // The report keeps its data wrapper alive; the reference only borrows it.
  return *data;
}

core::Ref<IContextCell> TAuditDetail::FieldCell(const std::string& field) {
  core::Ref<IReportDraw> draw = Report_->getDraw();
  if (!draw) return {};
  return draw->getContextCellByDbFieldName(field);
}

std::string TAuditDetail::FieldCellName(const std::string& field) {
  core::Ref<IContextCell> cell = FieldCell(field);
  return cell ? cell->getname() : std::string();
}

std::string TAuditDetail::FitToField(const std::string& field, const std::string& text) {
  const std::optional<int> length = FieldLength(field);
  return length ? CutToLength(text, *length) : text;
}

// For fields the row key cannot do without: a missing one throws here, whereas SetFieldValue
// passes over it.
int TAuditDetail::KeyFieldLength(const char* field) {
  const std::optional<int> length = FieldLength(field);
  if (!length) throw core::Exception(std::string("审核明细表,缺少字段:") + field);
  return *length;
}

std::string TAuditDetail::Fitted(const char* field, const std::string& value) {
  const int length = KeyFieldLength(field);
  std::string text = CutToLength(value, length);
  // Key parts are brought up to the full field length so that the next part starts at a fixed
  // place. The maximum matters for a length of 0 or less, where the uncut text would otherwise be
  // lost.
  core::setStrLength(&text, std::max(length, static_cast<int>(text.size())));
  return text;
}

// The result refers to a member that the next call with other values overwrites, so callers copy
// it or use it before calling again.
const std::string& TAuditDetail::LeadKey(const std::string& bbq, const std::string& id,
                                         const std::string& type, const std::string& rpName) {
  // The unit's key and the report's name lead every key of a pass: made once while remembered.
  const std::string* const lead[] = {&bbq, &id, &type, &rpName};
  bool same = MemoDepth_ > 0 && MemoLeadKnown_;
  for (size_t i = 0; same && i < MemoLead_.size(); ++i) same = *lead[i] == MemoLead_[i];
  if (!same) {
    // Built in a local because Fitted throws when RPNAME is missing; the remembered key and the
    // values it was made from then still match.
    std::string leadKey = Report_->getTask()->MakeBbhKey(bbq, id, type) + "0";
    leadKey += Fitted("RPNAME", rpName);
    MemoLeadKey_ = std::move(leadKey);
    for (size_t i = 0; MemoDepth_ > 0 && i < MemoLead_.size(); ++i) MemoLead_[i] = *lead[i];
    MemoLeadKnown_ = MemoDepth_ > 0;
    // The answer of MayHoldRowsOf belonged to the previous lead.
    MemoLeadHoldsRows_.reset();
  }
  return MemoLeadKey_;
}

// The key is the unit's key, "0", RPNAME, PLANARKEY and AUDITTAG in that order, the last three at
// field length. An empty planar key counts as "NULL", the text AddDetail stores for it.
std::string TAuditDetail::MakeKey(const std::string& bbq, const std::string& id,
                                  const std::string& type, const std::string& rpName,
                                  const std::string& tag, const std::string& planarKey) {
  std::string key = LeadKey(bbq, id, type, rpName);
  key += Fitted("PLANARKEY", planarKey.empty() ? std::string("NULL") : planarKey);
  key += Fitted("AUDITTAG", tag);
  return key;
}

// A quick test to spare a Locate per row: false rules out rows for this unit and report, true only
// says that looking is worthwhile. Without a memo nothing is remembered, so the answer is true. A
// deletion may leave an outdated true, which costs no more than a vain search.
bool TAuditDetail::MayHoldRowsOf(const std::string& bbq, const std::string& id,
                                 const std::string& type, const std::string& rpName) {
  if (MemoDepth_ == 0) return true;
  const std::string& lead = LeadKey(bbq, id, type, rpName);
  if (!MemoLeadHoldsRows_) {
    // A key could not be made: that is told as making it tells it (the fields stay while the
    // memo lives).
    for (const char* field : {"PLANARKEY", "AUDITTAG"}) KeyFieldLength(field);
    IReportData2& data = Data();
    // The seek moves the current row, so the row that was current before is restored; a negative
    // bookmark means there was none.
    const int current = data.GetBookMark();
    const bool found = data.Seek(lead);
    if (found && current >= 0) data.gotoBookmark(current);
    MemoLeadHoldsRows_ = found;
  }
  return *MemoLeadHoldsRows_;
}

// Moves to the row with this key and tells whether there is one. The formula takes no part in the
// key.
bool TAuditDetail::Locate(const std::string& bbq, const std::string& id, const std::string& type,
                          const std::string& rpName, const std::string& tag,
                          const std::string& formula, const std::string& planarKey) {
  (void)formula;
  std::string key = MakeKey(bbq, id, type, rpName, tag, planarKey);
  return Data().Seek(key);
}

// Updates the row with this key or adds it first. An existing row keeps its stored formula, as
// only the fields named in notes are written to it.
void TAuditDetail::AddDetail(const std::string& bbq, const std::string& id,
                             const std::string& type, const std::string& rpName,
                             const std::string& tag, const std::string& formula,
                             const std::string& planarKey, const vcl::TStringList& notes) {
  IReportData2& data = Data();
  // A remembered "no rows" would be wrong once this row is added.
  MemoLeadHoldsRows_.reset();  // a row may come
  if (!Locate(bbq, id, type, rpName, tag, formula, planarKey)) {
    data.addBbh(bbq, id, type, "");
    // The new row gets the fields its key is made of, so that a later Locate can find it.
    SetRpName(rpName);
    SetAuditTag(tag);
    SetAuditExp(formula);
    std::string trimmed = TrimBlanks(planarKey);
    SetPlanarKey(trimmed.empty() ? std::string("NULL") : trimmed);
  }
  for (int i = 0; i < notes.Count(); ++i) {
    std::string value = notes.ValueFromIndex(i);
    SetFieldValue(notes.Names(i), value == AuditNoteEmptyMarker ? std::string() : value);
  }
  data.post(true);
}

void TAuditDetail::DeleteRow() {
  Data().delete_();
  if (OnChanged) OnChanged();
}

bool TAuditDetail::HasAuditOk() { return FieldLength("AUDITOK").has_value(); }

std::string TAuditDetail::GetAuditOk() {
  // A table without the field answers like an empty one, so callers need HasAuditOk to tell the
  // two apart.
  if (!HasAuditOk()) return {};
  return TrimBlanks(Data().getStringByName("AUDITOK"));
}

void TAuditDetail::SetAuditOk(const std::string& text) { SetFieldValue("AUDITOK", text); }

bool TAuditDetail::HasAuditTime() { return FieldLength("AUDITTIME").has_value(); }

void TAuditDetail::SetAuditTime(const std::string& text) { SetFieldValue("AUDITTIME", text); }

void TAuditDetail::SetAuditExp(const std::string& text) { SetFieldValue("AUDITEXP", text); }

void TAuditDetail::SetAuditInfo(const std::string& text) { SetFieldValue("AUDITINFO", text); }

void TAuditDetail::SetRpName(const std::string& text) { SetFieldValue("RPNAME", text); }

void TAuditDetail::SetAuditTag(const std::string& text) { SetFieldValue("AUDITTAG", text); }

void TAuditDetail::SetPlanarKey(const std::string& text) { SetFieldValue("PLANARKEY", text); }

void TAuditDetail::SetFieldValue(const std::string& field, const std::string& text) {
  const std::optional<int> length = FieldLength(field);
  // Optional fields are skipped silently, without a call of OnChanged. Otherwise OnChanged runs
  // once per field written, which in AddDetail is before the row is posted.
  if (!length) return;
  Data().setStringByName(field, CutToLength(text, *length));
  if (OnChanged) OnChanged();
}

// Adds "field=value" for each note field the table has, in the order of kNoteFields. Without
// values each entry carries the marker, which makes a blank set of notes that AddDetail accepts.
void TAuditDetail::GetNotes(vcl::TStringList* list, bool withValues) {
  for (const char* field : kNoteFields) {
    if (!FieldCell(field)) continue;
    std::string value = withValues ? Data().getStringByName(field) : std::string();
    if (value.empty()) value = AuditNoteEmptyMarker;
    list->Add(std::string(field) + "=" + value);
  }
}

void TAuditDetail::GetNoteLengths(vcl::TStringList* list) {
  for (const char* field : kNoteFields) {
    core::Ref<IContextCell> cell = FieldCell(field);
    if (cell) list->Add(std::string(field) + "=" + std::to_string(cell->getDataLen()));
  }
}

// The cell's detail name comes first; failing that, the text shown in row 1 of its column, so a
// field in cell "C5" takes the text of "C1".
std::string TAuditDetail::GetFieldCaption(const std::string& field) {
  core::Ref<IContextCell> cell = FieldCell(field);
  if (!cell) return {};
  std::string detail = cell->getDetailName();
  if (!detail.empty()) return detail;
  std::string heading = HeadingCellName(cell->getname());
  if (heading.empty()) return {};
  core::Ref<IContextCell> head = Report_->getDraw()->getContextCellByName(heading);
  return head ? head->getDisplayText() : std::string();
}

}  // namespace tw::model
