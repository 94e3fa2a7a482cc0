// Pasting a tab- and line-separated block into the rows of a planar grid: from the current cell
// the current row and the rows below it are overwritten, then lines are appended; numbers and
// dates are read, codes checked against their groups, lines whose key exists ask what to do,
// and totals and summary rows follow each stored row.
#include <algorithm>

#include "core/date_guess.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/progress.h"
#include "core/strfunc.h"
#include "core/string_map.h"
#include "engine/calc/planar_code_rules.h"
#include "engine/calc/report_exp_mgr2.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/defs/task_vocabulary.h"
#include "model/report/data_report.h"
#include "model/report/report_managers.h"
#include "platform/text/gbk.h"
#include "ui/dialogs/choice_box.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/paste_text.h"
#include "view/report/report_editor.h"

namespace tw::view {

namespace {

// A field the line gave nothing for.
const std::string kNoText(1, '\x01');

enum TDuplicateAction { kNone = 0, kAddRow = 2, kIgnore = 3, kOverwrite = 4 };

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Thousands separators (also the full-width comma) and percent signs go.
std::string StripNumberMarks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ',' || text[i] == '%') continue;
    if (text.compare(i, 2, "，") == 0) {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::vector<std::string> SplitOnComma(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at = text.find(','); at != std::string::npos; at = text.find(',', start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

// The working state of one paste.
class TRowPaste {
 public:
  TRowPaste(TRpDBGrid& grid, core::IProgress* progress, const std::string& options, bool skipHidden,
            bool keepLeadingBlanks)
      : Grid_(grid),
        Report_(*grid.Report()),
        Rows_(*grid.GetDataSetIntf()),
        Progress_(progress),
        Options_(TPasteOptions::Parse(options)),
        SkipHidden_(skipHidden),
        KeepLeading_(keepLeadingBlanks) {}

  // append: every line becomes a new row (the current row was a new one).
  void Run(const std::string& text, bool append);

 private:
  struct TField {
    model::TDataCell* Cell = nullptr;
    char Type = ' ';
    int Length = 0;
    model::ICodeGroup* Group = nullptr;
    bool FreeValues = true;
    bool Key = false;
    bool Pasteable = true;
    bool Hidden = false;
  };

  void Prepare();
  // Reads a line into Texts_; false when the line is rejected.
  bool ReadLine(const std::string& line);
  void AppendLine();
  void OverwriteLine();
  // True when the line goes on; Found_ is the record that has its key (-1).
  bool CheckDuplicateKey();
  bool CheckRowCodes();
  bool CanOverwriteRow();
  std::string KeyOfLine(bool fromRow);
  std::string PasteValue(int field, const std::string& current);
  void StoreFields(bool allFields);
  void FillDefaultValues();
  void CalcRowFormulas();
  void WriteRow(bool isNew, bool allFields, const std::vector<std::string>& oldValues);
  void PostRow(bool isNew, const std::vector<std::string>& oldValues);
  void CountLine();
  bool InRange(int field) const { return field >= Start_ && field < Start_ + Count_; }

  TRpDBGrid& Grid_;
  model::TReport2& Report_;
  model::IRpData2& Rows_;
  core::IProgress* Progress_;
  TPasteOptions Options_;
  bool SkipHidden_;
  // A line's empty fields before its first value leave the values of the row it overwrites (a
  // line appended reads them as empty, as always).
  bool KeepLeading_;
  std::vector<bool> Kept_;
  std::vector<TField> Fields_;
  std::vector<std::string> Texts_;
  std::vector<int> KeyOrder_;
  int CodeField_ = -1;
  int Start_ = 0, Count_ = 0;
  int Current_ = -1, Previous_ = -1, Next_ = -1;
  int Found_ = -1;
  int Action_ = kNone;
  bool AskDuplicates_ = true, AskCodes_ = true;
  int Counter_ = 0;
  std::string SerialField_;
};

void TRowPaste::Prepare() {
  const int count = Report_.getDataCellCount();
  Fields_.assign(count, TField());
  CodeField_ = Report_.GetCodeCellIndex();
  for (int i = 0; i < count; ++i) {
    TField& f = Fields_[i];
    f.Cell = Report_.getDataICell(i);
    f.Type = f.Cell->GetDataType();
    f.Length = f.Cell->GetDataLen();
    model::TCellInput input;
    f.Cell->GetInput(input);
    f.FreeValues = input.AllowOffCode;
    if (!input.CodeName.empty() && (input.CodeDisplayFormat == 0 || input.CodeDisplayFormat == 3))
      f.Group = Report_.FindCodeGroup(input.CodeName);
    f.Hidden = SkipHidden_ && Grid_.ColumnWidth(i) <= 2;
  }
  // The key: the code cell first, then the other key cells in their order.
  if (CodeField_ >= 0) KeyOrder_.push_back(CodeField_);
  for (const std::string& name : Report_.KeyCells) {
    const int field = Grid_.ColumnOfName(name);
    if (field >= 0 && std::find(KeyOrder_.begin(), KeyOrder_.end(), field) == KeyOrder_.end())
      KeyOrder_.push_back(field);
  }
  for (int field : KeyOrder_) Fields_[field].Key = true;
  SerialField_ = Report_.Properties().getValueDef("serialCell", "");
  for (int i = 0; i < count; ++i) {
    TField& f = Fields_[i];
    std::string reason;
    model::TContextCell* shared = Grid_.GetColumnCell(i);
    std::unique_ptr<model::TContextCell> cell = shared ? shared->CloneContext() : nullptr;
    const bool serial = !SerialField_.empty() && text::AnsiSameText(SerialField_, f.Cell->GetName());
    model::IReportExpMgr* exp = Report_.GetExpMgr();
    const bool formula = exp && exp->IsCellExpEnabled(*f.Cell);
    f.Pasteable = !serial && (formula || (cell && Grid_.Editor().CanChangeCell(cell.get(), reason, false, true)));
  }
}

bool TRowPaste::ReadLine(const std::string& line) {
  std::fill(Texts_.begin(), Texts_.end(), kNoText);
  Kept_.assign(Fields_.size(), false);
  bool leading = KeepLeading_ && Current_ >= 0;
  size_t cursor = 0;
  for (int c = Start_; c < static_cast<int>(Fields_.size()) && cursor != std::string::npos && cursor < line.size();
       ++c) {
    TField& f = Fields_[c];
    if (f.Hidden) {
      Texts_[c].clear();
      continue;
    }
    std::string value = Trim(core::NextQuotedField(line, &cursor, '\t', '"'));
    if (leading && value.empty()) {
      Kept_[c] = true;
      continue;
    }
    leading = false;
    // A text longer than the field keeps is never stored cut: the field stays as it is, a key
    // field counts as given no key.
    if (f.Type == 'C' && !f.Cell->KeepsWhole(value)) {
      Kept_[c] = !f.Key;
      continue;
    }
    if (f.Group) {
      if (!value.empty() && f.Group->indexOf(value) < 0) {
        const std::string parsed = f.Cell->ParseValueText(value);
        if (!parsed.empty()) value = parsed;
      }
      if (c == CodeField_) {
        if (value.empty()) return false;
        engine::TCodeRules* rules = Report_.SubTotals ? Grid_.GetCodeRules() : nullptr;
        if (rules && rules->Group().indexOf(value) >= 0 && rules->IsSumCode(value, "")) return false;
      }
    }
    if (f.Type == 'D' && !value.empty()) value = core::GuessDate(value);
    if (f.Type == 'I' || f.Type == 'N') {
      value = StripNumberMarks(value);
      if (!Grid_.AcceptValue(0, c, value)) continue;
      long double number = 0;
      if (!core::TryParseFloat(value, &number)) value.clear();
    }
    Texts_[c] = value;
  }
  return true;
}

std::string TRowPaste::KeyOfLine(bool fromRow) {
  std::string key;
  for (int field : KeyOrder_) {
    const TField& f = Fields_[field];
    std::string value = Texts_[field] == kNoText ? std::string() : Texts_[field];
    if (Texts_[field] == kNoText && fromRow) value = Rows_.GetStringByIndex(field);
    key += model::FitToWidth(value, f.Length, ' ');
  }
  return key;
}

bool TRowPaste::CheckDuplicateKey() {
  Found_ = -1;
  if (KeyOrder_.empty()) return true;
  for (int field : KeyOrder_)
    if (Fields_[field].Type != 'C') return true;
  for (int field : KeyOrder_)
    if (Texts_[field] == kNoText || Texts_[field].empty()) Texts_[field] = "err" + std::to_string(Counter_);
  const std::string key = KeyOfLine(false);
  if (Trim(key).empty()) return false;
  if (!Rows_.SeekRow(key)) return true;
  Found_ = Rows_.GetRecNo();
  if (AskDuplicates_) {
    const std::string text = "您要粘贴的数据：\"" + Trim(key) + "\"已存在，请选择如何处理这行数据？\r\n"
                             "（如果变长表关键字不允许重复，新增一行选项无效)";
    const int answer = ui::ShowChoiceBox(text, "请确定", "以后不再询问", "覆盖\r\n忽略\r\n新加一行\r\n取消",
                                         Grid_.Handle());
    if (ui::ChoiceCancelled(answer, 8)) core::RaiseCancel();
    if (answer & ui::kChoiceCheck1) AskDuplicates_ = false;
    if (answer & 1) Action_ = kOverwrite;
    else if (answer & 4) Action_ = kAddRow;
    else Action_ = kIgnore;
  }
  if (Action_ == kNone) Action_ = kIgnore;
  return Action_ != kIgnore;
}

bool TRowPaste::CheckRowCodes() {
  bool missing = false;
  for (int i = 0; i < static_cast<int>(Fields_.size()) && !missing; ++i) {
    const TField& f = Fields_[i];
    if (!f.Group || f.FreeValues || Texts_[i] == kNoText) continue;
    bool emptied = false;
    for (const std::string& piece : SplitOnComma(Texts_[i])) {
      const std::string item = Trim(piece);
      if (f.Group->indexOf(item) >= 0) continue;
      if (f.Key) {
        missing = true;
        break;
      }
      if (InRange(i) && !item.empty()) {
        Texts_[i].clear();
        emptied = true;
        break;
      }
    }
    if (emptied) break;
  }
  if (!missing) return true;
  if (AskCodes_) {
    const int answer = ui::ShowChoiceBox("您要粘贴的数据在代码组中不存在，请选择如何处理这行数据？", "请确定",
                                         "以后不再询问", "忽略\r\n取消", Grid_.Handle());
    if (ui::ChoiceCancelled(answer, 2)) core::RaiseCancel();
    if (answer & ui::kChoiceCheck1) AskCodes_ = false;
  }
  return false;
}

void TRowPaste::CountLine() {
  ++Counter_;
  if (!Progress_) return;
  Progress_->AddLog("正在粘贴变长表:" + Report_.Name + "第" + std::to_string(Counter_) + "条记录!");
  Progress_->StepIt(0);
  if (Counter_ % 100 == 0) {
    Progress_->SetProgress(0, 100, 1, 0);
    Progress_->SetPosition(0, 0);
  }
}

// The pasted text cut to the field's length and computed with the options against the row's
// value (a blank or no number counting as 0).
std::string TRowPaste::PasteValue(int field, const std::string& current) {
  const TField& f = Fields_[field];
  const std::string text = core::CopyWholeChars(Texts_[field], 0, std::max(f.Length, 0));
  long double number = 0;
  const bool numeric = f.Type == 'I' || f.Type == 'N';
  const std::string base = numeric && !core::TryParseFloat(Trim(current), &number) ? "0" : Trim(current);
  return TReportEditor::ComputePasteValue(f.Cell, base, Trim(text), Options_);
}

void TRowPaste::StoreFields(bool allFields) {
  for (int i = 0; i < static_cast<int>(Fields_.size()); ++i) {
    const TField& f = Fields_[i];
    if (!allFields && !InRange(i)) continue;
    if ((f.Hidden || !f.Pasteable) && !f.Key) continue;
    if (Kept_[i]) continue;
    if (Texts_[i] == kNoText) Rows_.SetStringByIndex(i, "");
    else Rows_.SetStringByIndex(i, PasteValue(i, Rows_.GetStringByIndex(i)));
  }
}

void TRowPaste::FillDefaultValues() {
  if (TAbstractReportEditor::IsQueryMode()) return;
  std::vector<std::string> values(Fields_.size());
  Grid_.WithFormulaData(&Rows_, [&](model::IReportExpMgr& exp) { exp.CalcDefaultValuesInto(values); });
  for (int i = 0; i < static_cast<int>(values.size()); ++i)
    if (Texts_[i] == kNoText && !values[i].empty()) Rows_.SetStringByIndex(i, values[i]);
}

// The row's formulas, so that a pasted row shows what its values give, as a typed one does.
void TRowPaste::CalcRowFormulas() {
  if (TAbstractReportEditor::IsQueryMode()) return;
  Grid_.WithFormulaData(&Rows_, [](model::IReportExpMgr& exp) { exp.RecalcDependents({}); });
}

// Posts the row being written; a failure cancels it and ends the paste. Totals and summary
// rows change only once the row is stored, so a cancelled row leaves them as they were.
void TRowPaste::PostRow(bool isNew, const std::vector<std::string>& oldValues) {
  try {
    Rows_.Post();
    const int recNo = Rows_.GetRecNo();
    const int serialField = SerialField_.empty() ? -1 : Grid_.ColumnOfName(SerialField_);
    if (isNew && serialField >= 0 && Trim(Rows_.GetStringByIndex(serialField)).empty()) {
      if (auto* exp = dynamic_cast<engine::TReportExpMgr2*>(Report_.GetExpMgr())) {
        const std::string serial = exp->MakeRowSerial(Previous_, Next_, 1, 1);
        Rows_.SetRecNo(recNo);
        Rows_.ForwardOp33();
        Rows_.SetStringByIndex(serialField, serial);
        Rows_.Post();
        Rows_.ForwardOp34();
      }
    }
    if (isNew) Previous_ = recNo;
  } catch (...) {
    Rows_.Cancel();
    Rows_.ForwardOp34();
    throw;
  }
  Rows_.ForwardOp34();
  const int recNo = Rows_.GetRecNo();
  std::vector<std::string> newValues;
  for (int i = 0; i < static_cast<int>(Fields_.size()); ++i) newValues.push_back(Rows_.GetStringByIndex(i));
  Grid_.ApplyRowChange(isNew ? TRpDBGrid::TRowChange::Inserted : TRpDBGrid::TRowChange::Changed, oldValues,
                       newValues);
  Rows_.SetRecNo(recNo);
}

void TRowPaste::AppendLine() {
  if (!CheckDuplicateKey()) return;
  CountLine();
  if (!CheckRowCodes()) return;
  if (!Grid_.CanAddRows()) throw core::Exception("cancel");
  bool isNew = true;
  std::vector<std::string> oldValues;
  if (Found_ >= 0 && Action_ == kAddRow && Report_.IsKeyUnique()) return;  // 新加一行 has no effect here
  if (Found_ >= 0 && Action_ == kOverwrite && Rows_.SetRecNo(Found_)) {
    isNew = false;
    for (int i = 0; i < static_cast<int>(Fields_.size()); ++i) oldValues.push_back(Rows_.GetStringByIndex(i));
    Rows_.ForwardOp33();
  } else {
    Rows_.AppendRow();
    Rows_.ForwardOp33();
  }
  WriteRow(isNew, true, oldValues);
}

// Writes the line into the row being edited and posts it; a failure cancels the row.
void TRowPaste::WriteRow(bool isNew, bool allFields, const std::vector<std::string>& oldValues) {
  try {
    StoreFields(allFields);
    if (allFields) FillDefaultValues();
    CalcRowFormulas();
  } catch (...) {
    Rows_.Cancel();
    Rows_.ForwardOp34();
    throw;
  }
  PostRow(isNew, oldValues);
}

bool TRowPaste::CanOverwriteRow() {
  if (!Rows_.SetRecNo(Current_) || Rows_.IsOptionSet()) return false;
  if (KeyOrder_.empty() || !Report_.IsKeyUnique()) return true;
  const std::string key = KeyOfLine(true);
  if (Trim(key).empty()) return false;
  const bool taken = Rows_.SeekRow(key) && Rows_.GetRecNo() != Current_;
  Rows_.SetRecNo(Current_);
  return !taken;
}

void TRowPaste::OverwriteLine() {
  const int current = Current_;
  if (CanOverwriteRow() && CheckRowCodes()) {
    CountLine();
    Rows_.SetRecNo(current);
    std::vector<std::string> oldValues;
    for (int i = 0; i < static_cast<int>(Fields_.size()); ++i) oldValues.push_back(Rows_.GetStringByIndex(i));
    Rows_.ForwardOp33();
    WriteRow(false, false, oldValues);
  }
  // The next line goes into the next row; past the last one lines are appended.
  if (!Rows_.SetRecNo(current)) {
    Current_ = Previous_ = -1;
    return;
  }
  Rows_.Next();
  Previous_ = current;
  if (Rows_.Eof()) {
    Current_ = Previous_ = -1;
  } else {
    Current_ = Rows_.GetRecNo();
  }
}

void TRowPaste::Run(const std::string& text, bool append) {
  Prepare();
  Texts_.assign(Fields_.size(), kNoText);
  Start_ = std::max(Grid_.GetCurCol(), 0);
  Count_ = std::min(MaxLineFields(text), static_cast<int>(Fields_.size()) - Start_);
  if (Progress_) {
    Progress_->SetProgress(0, 100, 1, 0);
    Progress_->SetPosition(0, 0);
  }
  Current_ = append ? -1 : Grid_.GetRowRecNo(Grid_.GetCurRow());
  if (Current_ >= 0) Previous_ = Grid_.Dataview().NeighbourRecNo(Grid_.GetCurRow(), true);
  size_t cursor = 0;
  while (cursor != std::string::npos && cursor < text.size()) {
    const std::string line = NextPasteRecord(text, &cursor);
    if (ReadLine(line)) {
      if (Current_ < 0) AppendLine();
      else OverwriteLine();
    }
    if (Progress_) {
      Progress_->ProcessMessages();
      if (Progress_->IsCancelled()) break;
    }
  }
}

void TRpDBGrid::PasteRows(const std::string& text, core::IProgress* progress, const std::string& options,
                          bool skipHidden, int flags) {
  if (!Report_ || !GetDataSetIntf()) return;
  const TPasteOptions parsed = TPasteOptions::Parse(options);
  const std::string block = parsed.Transpose ? TransposeTableText(text) : text;
  if (block.find("\r\n") == std::string::npos && block.find('\t') == std::string::npos) {
    PasteValue(text, options);
    return;
  }
  // What was typed into the current row is stored first: the paste starts from stored rows. A
  // new row as the current row appends every line.
  const bool append = GetRowRecNo(GetCurRow()) < 0;
  EndEdit(false);
  PostIfModified();
  TRowPaste paste(*this, progress, parsed.Transpose ? std::string(options, 0, 2) + "0" : options, skipHidden,
                  (flags & kPasteKeepLeadingBlanks) != 0);
  try {
    paste.Run(block, append);
  } catch (const std::exception& e) {
    FinishPaste();
    if (core::IsCancel(e)) return;
    throw;
  }
  FinishPaste();
}

void TRpDBGrid::FinishPaste() {
  Editor_.SetModified(true);
  RefreshAll();
  if (Report_->HasTotalRow()) {
    RecomputeTotals();
    Editor_.UpdateTotalCells();
  }
}

bool TRpDBGrid::PasteValue(const std::string& text, const std::string& options) {
  const int row = GetCurRow(), column = GetCurCol();
  std::string reason;
  const bool editable = IsCellValid(row, column) && CanEditCell(row, column, true, reason);
  if (editable) {
    const std::string current = GetCellText(row, column);
    std::string value = current;
    try {
      value = TReportEditor::ComputePasteValue(Report_->getDataICell(column), current, text,
                                               TPasteOptions::Parse(options));
    } catch (const std::exception&) {
      // A text that does not convert keeps the cell's text.
    }
    SetCellValue(row, column, value);
    InvalidateCell(row, column);
  }
  Editor_.PostData();
  return editable;
}

}  // namespace tw::view
