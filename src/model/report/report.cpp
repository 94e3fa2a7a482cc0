#include "model/report/report.h"

#include <algorithm>

#include "core/cell_code.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "core/listeners.h"
#include "core/string_map.h"
#include "formula/calc_provider.h"
#include "model/cell.h"
#include "model/cell_factory.h"
#include "model/cells/context_cell.h"
#include "model/chart/tarnwell.h"
#include "model/query_form.h"
#include "model/defs/dataset.h"
#include "model/defs/style_sequence.h"
#include "model/prop_text.h"
#include "model/report/audit_item.h"
#include "model/report/cell_iterators.h"
#include "model/report/cell_memory.h"
#include "model/report/init_data_plan_set.h"
#include "model/report/report_draw.h"
#include "model/report/report_host.h"
#include "model/report/report_managers.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// Raised apart, so that placing stays small.
[[noreturn, gnu::noinline]] void RaiseOutsideGrid(int row, int col) {
  throw core::Exception("表元坐标超过数组范围:" + core::GetCellNameByRowCol(row, col));
}

// The notices a report posts: one text, mergeable.
class TCellNotify : public core::IAsynNotifyInfo {
 public:
  explicit TCellNotify(std::string text) : Text_(std::move(text)) {}
  int AddRef() override { return ++Refs_; }
  int Release() override {
    const int left = --Refs_;
    if (left == 0) delete this;
    return left;
  }
  std::string GetText() override { return Text_; }
  bool CanMerge() override { return true; }

 private:
  int Refs_ = 0;
  std::string Text_;
};

view::TBorderBlock DefaultMaxWidthBorder() {
  view::TBorderLine line;
  line.Color = 0;
  line.Width = 3;
  line.PenStyle = view::kPenNone;
  return {line, line, line, line};
}

}  // namespace

// Freed in the reverse order of the members, as separate members were.
struct TReport::TParts {
  core::TStringMap AddProps{";", "="};
  core::TStringMap Properties{"\r\n", "="};
  TStyleExpSequence Sequences[4];
  TTarnwellList Charts;
  TAuditItemList AuditItems;
};

void TReport::TPartsDeleter::operator()(TParts* parts) const { delete parts; }

core::TStringMap& TReport::Properties() { return Parts_->Properties; }
const core::TStringMap& TReport::Properties() const { return Parts_->Properties; }
core::TStringMap& TReport::AddProps() { return Parts_->AddProps; }
TStyleExpSequence& TReport::StyleSequence() { return Parts_->Sequences[0]; }
TStyleExpSequence& TReport::NonVisibleSequence() { return Parts_->Sequences[1]; }
TStyleExpSequence& TReport::EnabledSequence() { return Parts_->Sequences[2]; }
TStyleExpSequence& TReport::FontColorSequence() { return Parts_->Sequences[3]; }
TTarnwellList& TReport::Charts() { return Parts_->Charts; }
TAuditItemList& TReport::AuditItems() { return Parts_->AuditItems; }

TReport::TReport(std::string type)
    : Type(std::move(type)),
      Parts_(new TParts),
      Host_(&DefaultReportHost()) {
  MaxWidthBorder = DefaultMaxWidthBorder();
  InitInsertPrintOption(InsertPrintOption);
  if (const auto& creator = ReportExpMgrCreator()) ExpMgr_ = creator(*this, IsPlanar());
  if (const auto& creator = ReportAuditMgrCreator()) AuditMgr_ = creator(*this, IsPlanar());
}

TReport::~TReport() {
  Life_.End();
  SetQueryForm(this, false);  // no later report at this address is taken for a query form
  // The drawing's shared context cell points into the cells: it goes first.
  Draw_.reset();
  ExpMgr_.reset();
  AuditMgr_.reset();
  FreeGridCells();
}

void TReport::FreeGridCells() {
  // At close the cells have long left the cache, and a cell is freed from its last member
  // back: each is asked for a few cells ahead, in the order they are freed.
  constexpr size_t kAhead = 4;
  for (size_t i = 0; i < Cells_.size(); ++i) {
    if (i + kAhead < Cells_.size()) AskForCellMemory(Cells_[i + kAhead].get());
    Cells_[i].reset();
  }
  Lingering_.clear();
}

void TReport::SetHost(IReportHost* host) { Host_ = host ? host : &DefaultReportHost(); }

// ---- grid

bool TReport::IsOutsideGrid(int row, int col) const {
  return row < 0 || row >= RowCount_ || col < 0 || col >= ColCount_;
}

TCell* TReport::SlotCell(int row, int col) const {
  if (IsOutsideGrid(row, col)) return nullptr;
  return Grid_[static_cast<size_t>(row) * ColCount_ + col];
}

TCell* TReport::GetOriginCell(int row, int col) const {
  TCell* cell = SlotCell(row, col);
  if (!cell) return nullptr;
  if (row > 0 && SlotCell(row - 1, col) == cell) return nullptr;
  if (col > 0 && SlotCell(row, col - 1) == cell) return nullptr;
  return cell;
}

void TReport::SetRowCount(int count) {
  if (count < 0) count = 0;
  if (count == RowCount_) return;
  engine::InvalidateCellBindings();
  if (Draw_) Draw_->ForgetContextCell();
  if (count < RowCount_) {
    std::vector<TCell*> gone;
    for (int r = count; r < RowCount_; ++r)
      for (int c = 0; c < ColCount_; ++c)
        if (TCell* cell = GetOriginCell(r, c)) gone.push_back(cell);
    Grid_.resize(static_cast<size_t>(count) * ColCount_);
    RowCount_ = count;
    for (TCell* cell : gone) ForgetCell(cell);
  } else {
    Grid_.resize(static_cast<size_t>(count) * ColCount_, nullptr);
    RowCount_ = count;
  }
  if (Draw_) Draw_->SetRowCount(count);
}

void TReport::SetColCount(int count) {
  if (count < 0) count = 0;
  if (count == ColCount_) return;
  engine::InvalidateCellBindings();
  if (Draw_) Draw_->ForgetContextCell();
  std::vector<TCell*> gone;
  for (int r = 0; r < RowCount_; ++r)
    for (int c = count; c < ColCount_; ++c)
      if (TCell* cell = GetOriginCell(r, c)) gone.push_back(cell);
  std::vector<TCell*> grid(static_cast<size_t>(RowCount_) * count, nullptr);
  const int keep = std::min(count, ColCount_);
  for (int r = 0; r < RowCount_; ++r)
    std::copy_n(Grid_.begin() + static_cast<size_t>(r) * ColCount_, keep,
                grid.begin() + static_cast<size_t>(r) * count);
  Grid_ = std::move(grid);
  ColCount_ = count;
  for (TCell* cell : gone) ForgetCell(cell);
  if (Draw_) Draw_->SetColCount(count);
}

void TReport::SetSize(int rows, int cols) {
  if (rows < 0) rows = 0;
  if (cols < 0) cols = 0;
  // A grid with positions may lose cells, and a wider border table loses columns in the row
  // step: both go the two steps.
  if (RowCount_ != 0 || ColCount_ != 0 || rows == 0 || cols == 0 ||
      (Draw_ && Draw_->Borders().TableColumns() > 1)) {
    SetRowCount(rows);
    SetColCount(cols);
    return;
  }
  // Nothing stands in an empty grid; the border table keeps at most its first column either way,
  // so it is built once at its final size.
  engine::InvalidateCellBindings();
  if (Draw_) Draw_->ForgetContextCell();
  Grid_.assign(static_cast<size_t>(rows) * cols, nullptr);
  RowCount_ = rows;
  ColCount_ = cols;
  // Both counts are final before the drawing follows: its border table is then made once.
  if (Draw_) {
    Draw_->SetRowCount(rows);
    Draw_->SetColCount(cols);
  }
}

void TReport::ReserveCells(size_t count) {
  Cells_.reserve(Cells_.size() + count);
  DataCells_.reserve(DataCells_.size() + count);
}

TCell& TReport::PlaceCell(std::unique_ptr<TCell> cell, int row, int col, int rowSpan,
                          int colSpan) {
  // With spans of at least one, the area's far edges inside the grid put its origin inside too.
  if (!cell || rowSpan < 1 || colSpan < 1 || row < 0 || col < 0 ||
      static_cast<int64_t>(row) + rowSpan > RowCount_ ||
      static_cast<int64_t>(col) + colSpan > ColCount_)
    RaiseOutsideGrid(row, col);
  engine::InvalidateCellBindings();  // a name may find another cell now
  if (Draw_) Draw_->ForgetContextCell();
  // The positions lie in the grid (checked above); a loading report's area is empty, and the
  // list then stays empty (no allocation).
  TCell** const origin = Grid_.data() + static_cast<size_t>(row) * ColCount_ + col;
  TCell* placed = cell.get();
  if (rowSpan == 1 && colSpan == 1) {
    // One position, the usual cell: what stood there (if anything) goes first.
    if (*origin) RemoveCell(*origin);
    placed->SetReport(this);
    Cells_.push_back(std::move(cell));
    *origin = placed;
  } else {
    std::vector<TCell*> overlapped;
    for (int r = 0; r < rowSpan; ++r)
      for (int c = 0; c < colSpan; ++c)
        if (TCell* old = origin[static_cast<size_t>(r) * ColCount_ + c];
            old && std::find(overlapped.begin(), overlapped.end(), old) == overlapped.end())
          overlapped.push_back(old);
    for (TCell* old : overlapped) RemoveCell(old);
    placed->SetReport(this);
    Cells_.push_back(std::move(cell));
    for (int r = 0; r < rowSpan; ++r)
      std::fill_n(origin + static_cast<size_t>(r) * ColCount_, colSpan, placed);
  }
  if (auto* data = AsDataCell(placed)) DataCells_.push_back(data);
  else ++OtherGridCells_;
  // Most cells keep no text of their own, and so name no link target.
  if (!placed->StoredPropText().empty()) NoteLinkCellTarget(placed);
  return *placed;
}

TCell& TReport::PlaceNewCell(const std::string& typeWord, int row, int col, int rowSpan,
                             int colSpan) {
  std::unique_ptr<TCell> cell;
  if (const TCellFactory* factory = Host_->CellFactory()) {
    cell = factory->CreateCell(typeWord, {});
  } else {
    static const TCellFactory builtIn;
    cell = builtIn.CreateCell(typeWord, {});
  }
  if (!cell) throw core::Exception("未知的表元类型：" + typeWord);
  return PlaceCell(std::move(cell), row, col, rowSpan, colSpan);
}

void TReport::RemoveCell(TCell* cell) {
  for (TCell*& slot : Grid_)
    if (slot == cell) slot = nullptr;
  ForgetCell(cell);
}

void TReport::ForgetCell(TCell* cell) {
  engine::InvalidateCellBindings();
  // Taken out of the list first, freed last: the forgetting below still reads the cell.
  std::unique_ptr<TCell> taken;
  if (const auto listed = std::find_if(Cells_.begin(), Cells_.end(),
                                       [cell](const auto& owned) { return owned.get() == cell; });
      listed != Cells_.end()) {
    taken = std::move(*listed);
    Cells_.erase(listed);
    if (!AsDataCell(cell)) --OtherGridCells_;
  } else if (const auto lingering =
                 std::find_if(Lingering_.begin(), Lingering_.end(),
                              [cell](const auto& owned) { return owned.get() == cell; });
             lingering != Lingering_.end()) {
    taken = std::move(*lingering);
    Lingering_.erase(lingering);
  }
  DbFieldIndex_.Forget(cell);  // while the cell is still in the list the index follows
  std::erase(DataCells_, static_cast<TDataCell*>(dynamic_cast<TDataCell*>(cell)));
  if (std::erase_if(LinkCellTargets_, [cell](const auto& entry) { return entry.second == cell; }))
    LinkCellOrder_.reset();
  // Slots beyond a cut may still name a merged cell that began before it; those keep it.
  if (taken && std::find(Grid_.begin(), Grid_.end(), cell) != Grid_.end())
    Lingering_.push_back(std::move(taken));
}

void TReport::NoteLinkCellTarget(TCell* cell) {
  // No kind takes "linkcell" out of its stored text, so the stored text answers as the full
  // property text would, without a data cell rebuilding that text for every placed cell.
  if (cell->StoredPropText().empty()) return;  // most data cells keep no text of their own
  std::string link = core::GetSepValue(cell->StoredPropText(), "linkcell", "");
  if (link.empty()) return;
  LinkCellTargets_.emplace_back(std::move(link), cell);
  LinkCellOrder_.reset();
}

void TReport::RebuildIndexes() {
  // Loading and building end here: the per-cell lists give back the room their growth (or a
  // reader's estimate) left over, a few pointers per cell over a large report's life.
  Cells_.shrink_to_fit();
  DataCells_.shrink_to_fit();
  DbFieldIndex_.Rebuild(DataCells_);
}

// ---- headers

TCell* TReport::GetHeader(int index) const {
  if (index < 0 || index >= GetHeaderCount()) return nullptr;
  return Headers_[index].Cell.get();
}

const std::string& TReport::GetHeaderName(int index) const {
  static const std::string none;
  if (index < 0 || index >= GetHeaderCount()) return none;
  return Headers_[index].Name;
}

int TReport::IndexOfHeader(const std::string& name) const {
  for (int i = 0; i < GetHeaderCount(); ++i)
    if (text::AnsiSameText(Headers_[i].Name, name)) return i;
  return -1;
}

TCell& TReport::AddHeader(const std::string& name, std::unique_ptr<TCell> cell,
                          const view::TRect& rect, uint8_t align) {
  engine::InvalidateCellBindings();  // header names are found before grid names
  TCell* added = cell.get();
  added->SetReport(this);
  Headers_.push_back({name, std::move(cell)});
  if (auto* data = dynamic_cast<TDataCell*>(added)) DataCells_.push_back(data);
  NoteLinkCellTarget(added);
  const int index = GetHeaderCount() - 1;
  TReportDraw& draw = GetDraw();
  draw.SetHeaderRect(index, rect);
  draw.SetHeaderAlign(index, align);
  draw.SetHeaderVirtual(index, false);
  return *added;
}

std::string TReport::NewHeaderName() const {
  for (int n = GetHeaderCount(); n <= GetHeaderCount() + 1000; ++n) {
    std::string name = "HHH" + std::to_string(n);
    if (IndexOfHeader(name) < 0 && !const_cast<TReport*>(this)->FindCell(name)) return name;
  }
  throw core::Exception("获得新的表头名字出错!");
}

TCell& TReport::AddHeaderCell(const view::TRect& rect) {
  std::string name = NewHeaderName();
  std::unique_ptr<TCell> cell;
  if (const TCellFactory* factory = Host_->CellFactory()) cell = factory->CreateCell({}, {});
  if (!cell) cell = TCellFactory().CreateCell({}, {});
  return AddHeader(name, std::move(cell), rect, 0);
}

core::Ref<core::IIterator> TReport::GetHeaderIterator() {
  return core::Ref<core::IIterator>(
      new TReportListIterator(*this, TReportListIterator::TList::Headers));
}

core::Ref<core::IIterator> TReport::GetDataCellIterator() {
  return core::Ref<core::IIterator>(
      new TReportListIterator(*this, TReportListIterator::TList::DataCells));
}

// ---- cells

namespace {

// A name without a report: header names before grid names.
TCell* FindCellOfOwnName(TReport& report, const std::string& name) {
  if (int header = report.IndexOfHeader(name); header >= 0) return report.GetHeader(header);
  int row = -1, col = -1;
  if (!core::GetRowColByCellName(name, &row, &col)) return nullptr;
  return report.SlotCell(row, col);
}

}  // namespace

TCell* TReport::FindCell(const std::string& reference) {
  // A name of this report's own (no "->") is looked up as written, without a copy.
  if (reference.find('>') == std::string::npos) return FindCellOfOwnName(*this, reference);
  std::string report, name;
  SplitCellReference(reference, report, name);
  if (!report.empty()) {
    // Report names compare without regard to case: "r1->A1" in R1 is a cell of R1.
    TReport* other = FindReport(report);
    if (!other) return nullptr;
    if (other != this) return other->FindCell(name);
  }
  return FindCellOfOwnName(*this, name);
}

TDataCell* TReport::FindDataCell(const std::string& reference) { return AsDataCell(FindCell(reference)); }

TCell* TReport::FindHeaderOrGridCell(const std::string& reference, bool headers) {
  std::string report, name;
  SplitCellReference(reference, report, name);
  if (!report.empty()) {
    TReport* other = FindReport(report);
    if (!other) return nullptr;
    if (other != this) return other->FindHeaderOrGridCell(name, headers);
  }
  if (headers) {
    const int header = IndexOfHeader(name);
    return header >= 0 ? Headers_[header].Cell.get() : nullptr;
  }
  int row = -1, col = -1;
  if (!core::GetRowColByCellName(name, &row, &col)) return nullptr;
  return SlotCell(row, col);
}

TDataCell* TReport::FindCellByDbFieldName(const std::string& name) const {
  return DbFieldIndex_.Find(UpperFieldName(name));
}

TReport* TReport::FindReport(const std::string& name) {
  if (text::AnsiSameText(name, Name)) return this;
  return Host_->FindReport(name);
}

int TReport::IndexOfDataCell(const TCell* cell) const {
  auto it = std::find(DataCells_.begin(), DataCells_.end(), cell);
  return it == DataCells_.end() ? -1 : static_cast<int>(it - DataCells_.begin());
}

TDataCell* TReport::getDataICell(int index) const {
  if (index < 0 || index >= getDataCellCount()) return nullptr;
  return DataCells_[index];
}

TCell* TReport::GetCell(int index) const {
  if (index < 0 || index >= GetCellCount()) return nullptr;
  return Cells_[index].get();
}

TCell* TReport::GetLinkedCell(const TCell& cell) {
  if (dynamic_cast<const TDataCell*>(&cell)) return nullptr;
  const std::string link = cell.GetLinkCell();
  if (link.empty()) return nullptr;
  TCell* found = FindCell(link);
  return found == &cell ? nullptr : found;
}

TReport* TReport::GetLinkedReport(const TCell& cell) {
  if (dynamic_cast<const TDataCell*>(&cell)) return nullptr;
  const std::string link = cell.GetLinkCell();
  if (link.empty()) return nullptr;
  std::string report, name;
  SplitCellReference(link, report, name);
  if (!report.empty() && report != Name) return FindReport(report);
  return this;
}

std::string TReport::GetDisplayName(bool nameFallback) const {
  if (!Alias.empty()) return Alias;
  if (!Caption.empty()) return Caption;
  return nameFallback ? Name : std::string();
}

uint32_t TReport::ReadColor() {
  const std::string value = Parts_->Properties.getValueDef("Color", "");
  // Most reports set none: no number to read, and no exception to raise for it.
  if (value.empty()) return Color_ = 0xFFFFFF;
  try {
    size_t used = 0;
    const long long parsed = std::stoll(value, &used, 10);
    Color_ = used == value.size() ? static_cast<uint32_t>(parsed) : 0xFFFFFF;
  } catch (...) {
    Color_ = 0xFFFFFF;
  }
  return Color_;
}

bool TReport::HasIndicatorCodeHeader() {
  if (IsPlanar() || ColCount_ < 1) return false;
  static const char* const kWords[] = {"指标编号", "指标代号", "指标编码", "指标代码"};
  TReportDraw& draw = GetDraw();
  const int last = std::min(10, RowCount_ - 1);
  for (int row = 0; row <= last; ++row) {
    TContextCell* context = draw.getContextCell(row, 0);
    if (!context || context->IsDataCell()) continue;
    const std::string type = context->GetCell() ? context->GetCell()->GetCellType() : "x";
    if (!type.empty() && type != "bias") continue;
    const std::string shown = context->GetDisplayText();
    for (const char* word : kWords)
      if (shown.find(word) != std::string::npos) return true;
  }
  return false;
}

// ---- drawing

std::unique_ptr<TReportDraw> TReport::CreateDraw() { return std::make_unique<TReportDraw>(*this); }

TReportDraw& TReport::GetDraw() {
  if (!Draw_) Draw_ = CreateDraw();
  return *Draw_;
}

// ---- listeners

void TReport::AddListener(bool queued, int kind, const core::TListener& listener) {
  if (!Listeners_) Listeners_ = std::make_unique<core::TAsynListenerMgr>();
  if (queued) {
    Listeners_->AddListener(kind, listener);
  } else {
    Listeners_->TListenerMgr::AddListener(kind, listener);
  }
}

void TReport::RemoveListener(const core::TListener& listener) {
  if (!Listeners_) return;
  Listeners_->RemoveListener(-1, listener);
  Listeners_->TListenerMgr::RemoveListener(-1, listener);
}

void TReport::AddNeedPaintListener(const core::TListener& listener) {
  AddListener(true, kNoticeNeedPaint, listener);
}

void TReport::AddDataChangeListener(const core::TListener& listener) {
  AddListener(true, kNoticeDataChanged, listener);
}

void TReport::PostNotice(int kind, const std::string& text) {
  core::Ref<core::IAsynNotifyInfo> notice(new TCellNotify(text));
  Listeners_->PostNotify(notice, kind);
  // Immediate listeners hear it now, queued ones when the message loop delivers the queue.
  Listeners_->Notify(kind, core::Ref<core::INotifyInfo>(notice.get()));
}

void TReport::NotifyCellNeedPaint(const std::string& cellName) {
  if (Listeners_) PostNotice(kNoticeNeedPaint, cellName);
}

void TReport::NotifyCellDataChanged(const std::string& reference) {
  TReport* target = this;
  if (const size_t arrow = reference.find("->"); arrow != std::string::npos)
    target = FindReport(reference.substr(0, arrow));
  TReport* receiver = target && target->Listeners_ ? target : (Listeners_ ? this : nullptr);
  if (!receiver) return;
  receiver->PostNotice(kNoticeDataChanged, reference);
}

// ---- ICellReport

ICodeGroup* TReport::FindCodeGroup(const std::string& name) {
  try {
    return Host_->FindCodeGroup(name);
  } catch (...) {
    return nullptr;
  }
}

int TReport::GetCellDecimals(const TDataCell& cell) {
  return Host_->GetCellDecimals(*this, cell);
}

std::string TReport::CalcExp(const std::string& compiled) {
  return Host_->EvaluateCompiled(*this, compiled);
}

}  // namespace tw::model
