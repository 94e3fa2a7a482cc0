/*
 * Shows failed audits as rows of a list and marks the cells of the selected one in the report
 * views. Each result becomes a stored item plus a row at the same index, and much of the code
 * relies on Lines_ and the rows staying in step. Selecting a row brings up its report and installs
 * a draw callback that adds audit bits to the marked cells. The list and its three buttons sit in
 * a frame that moves between a floating tool window and a docking parent. BindTask must run when
 * the current task changes, because report lookup and the show options use the task it stored.
 */
#include "view/audit/audit_list_view.h"

#include "core/file_funcs.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/report/audit_item.h"
#include "model/report/report.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/messages.h"
#include "platform/win/gdi.h"
#include "platform/win/system.h"
#include "platform/win/text_draw.h"
#include "platform/win/window.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/skin_menus.h"
#include "ui/my_button.h"
#include "ui/window_panel.h"
#include "view/audit/audit_tool_win.h"

namespace tw::view {

namespace {

constexpr int kButtonWidth = 28;  // at least
constexpr int kButtonHeight = 17;
constexpr int kButtonGap = 5;
// What a push button's face takes round its caption: 3 pixels on each side, and one to spare.
constexpr int kButtonFace = 8;
const char* const kReasonKind = "合理性审核";

// The cell part of "report->cell".
std::string CellPart(const std::string& name) {
  // "R1->A1" gives "A1"; a name without an arrow is returned whole.
  const size_t at = name.find("->");
  return at == std::string::npos ? name : name.substr(at + 2);
}

// The names of a "report->cell," list.
std::vector<std::string> SplitCells(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  // Empty pieces and the trailing comma yield nothing: "R1->A1,,B2" gives "A1" and "B2".
  while (from < text.size()) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    if (comma > from) out.push_back(CellPart(text.substr(from, comma - from)));
    from = comma + 1;
  }
  return out;
}

// A value that is exactly the one character with code 3 counts as blank; other values pass
// unchanged.
std::string NoCode3(const std::string& value) { return value == std::string(1, '\x03') ? "" : value; }

}  // namespace

// Builds from the outside in, because each window needs its parent's handle: tool window, frame
// inside it, list inside the frame. The list ends up owning the other two, so their handlers can
// hold a plain pointer to it.
std::unique_ptr<TAuditListView> TAuditListView::Create(IAuditHost* host) {
  auto toolWin = ui::TWindow::Make<TToolWin>();
  // No edges: docked, the list and its buttons fill the information panel.
  auto frame = ui::TWindow::Make<ui::TWindowPanel>(toolWin->Handle(), false);
  // Read before the call below, since the order in which arguments are evaluated is not fixed and
  // the frame pointer may already have been moved from.
  win::HWND frameHandle = frame->Handle();
  auto list = ui::TWindow::Make<TAuditListView>(
      frameHandle, host, std::move(frame));
  list->ToolWin_ = std::move(toolWin);
  TAuditListView* self = list.get();
  list->ToolWin_->SetCloseHandler(
      [self](TAuditListView*, win::UINT, win::WPARAM) { self->ToolWinClosed(); }, self);
  list->ToolWin_->SetText("审核结果");
  list->ToolWin_->SetBounds(0, 0, 600, 200);
  list->Frame_->SetVisible(true);
  // Docked, the panel sizes the frame (when it opens, when it is dragged): the list follows.
  list->Frame_->SetOnResize([self](ui::TWindow*) { self->LayOut(); });
  list->LayOut();
  return list;
}

// Rows are single-select, and the selection stays visible after the keys go back to the report.
// The frame is handed over here because AfterCreate places the buttons in it.
TAuditListView::TAuditListView(win::HWND parent, IAuditHost* host,
                               std::unique_ptr<ui::TWindowPanel> frame)
    : TListView(parent, 0, win::WS_CHILD | win::WS_VISIBLE | win::LVS_SHOWSELALWAYS |
                               win::LVS_SINGLESEL),
      Host_(host),
      Frame_(std::move(frame)) {}

TAuditListView::~TAuditListView() {
  // The installed callback holds this list, so it must be removed before the list goes. With
  // marking off, SetMarking has already removed it.
  if (Marking_ && Host_ && Host_->TaskBook()) Host_->TaskBook()->SetCellDrawState({});
}

void TAuditListView::LoadPopupMenu() {
  const ui::TSkinMenuFile file = ui::FindSkinMenuFile("AuditPopupMenu");
  Menu_ = ui::LoadSkinPopupMenu(Handle(), file.Folder, file.Name, this);
}

void TAuditListView::AfterCreate() {
  TListView::AfterCreate();
  LoadPopupMenu();
  SetGridLines(true);
  SetFullRowSelect(true);
  static const char* const kHeadings[kAuditColumnCount] = {
      "序", "报表", "报表详细名称", "出错信息", "左边", "右边", "左右差额", "审核公式",
      "相关表元", "审核类型", "是否表元为空公式"};
  for (int c = 0; c < kAuditColumnCount; ++c) AddColumn(c, 0, kHeadings[c]);
  SetColumnWidths();
  // The third caption names what the button does: a new list floats until it is docked.
  static const char* const kCaptions[3] = {"关闭", "重审", "停靠"};
  // The third command is empty because it depends on the state at the time of the click: the
  // handler sends "DockAuditForm false" when docked and "DockAuditForm true" when floating.
  static const char* const kCommands[3] = {"ShowAuditForm false", "reaudit", ""};
  win::HFONT font = win::CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "宋体");
  for (int i = 0; i < 3; ++i) {
    Buttons_[i] = ui::TWindow::Make<ui::TMyButton>(Frame_->Handle());
    Buttons_[i]->SetFont(font);
    Buttons_[i]->SetText(kCaptions[i]);
    Buttons_[i]->SetVisible(true);
    const std::string command = kCommands[i];
    Buttons_[i]->OnClick = [this, command](ui::TWindow*) {
      SendCommand(command.empty() ? std::string("DockAuditForm ") + (Docked_ ? "false" : "true")
                                  : command);
    };
  }
  // The buttons as large as their captions (the third one's either name) show in their font.
  ButtonWidth_ = kButtonWidth;
  // The constants are lower bounds. A caption measuring 24 by 12 pixels raises the size to 32 by
  // 20, and the three buttons then start at 0, 25 and 50 with the gap of 5.
  ButtonHeight_ = kButtonHeight;
  const win::HDC dc = win::GetDC(Buttons_[0]->Handle());
  // The buttons' font must be selected before measuring, or the sizes would be those of the device
  // context's default font. The old font goes back in before the context is released.
  const win::HGDIOBJ old = win::SelectObject(dc, font);
  // Both names of the third button are measured, so switching between docked and floating never
  // needs a new size.
  for (const char* caption : {"关闭", "重审", "停靠", "浮起"}) {
    win::SIZE size{};
    win::GetTextExtentPoint32(dc, caption, -1, &size);
    ButtonWidth_ = std::max(ButtonWidth_, static_cast<int>(size.cx) + kButtonFace);
    ButtonHeight_ = std::max(ButtonHeight_, static_cast<int>(size.cy) + kButtonFace);
  }
  win::SelectObject(dc, old);
  win::ReleaseDC(Buttons_[0]->Handle(), dc);
  for (int i = 0; i < 3; ++i) Buttons_[i]->SetBounds(0, i * (ButtonHeight_ + kButtonGap), ButtonWidth_, ButtonHeight_);
}

// ---- receiving results

std::string TAuditListView::CountCaption() const {
  return "审核结果：共有" + std::to_string(Lines_.size()) + "条审核没有通过！";
}

// Adds the row and its item together, which keeps row n matched to Lines_[n]. Entry 0 of columns
// is ignored because column 0 takes the running number, but the vector must still have
// kAuditColumnCount entries.
engine::TCheckResultItem& TAuditListView::AddLine(std::unique_ptr<engine::TCheckResultItem> line,
                                                  const std::vector<std::string>& columns) {
  const int row = AddItem(std::to_string(Lines_.size() + 1));
  for (int c = 1; c < kAuditColumnCount; ++c) SetSubItemText(row, c, columns[c]);
  Lines_.push_back(std::move(line));
  // A docked list leaves the tool window's caption alone; Float sets it again with the current
  // count.
  if (!Docked_ && ToolWin_) ToolWin_->SetText(CountCaption());
  return *Lines_.back();
}

void TAuditListView::AddExpResult(model::TAuditItem* item, int subIndex,
                                  const std::string& report, const std::string& left,
                                  const std::string& right, const std::string& difference,
                                  const std::vector<std::string>& cells,
                                  const core::TStringMap& info) {
  // An index outside the sub-items, such as -1, means the failure belongs to the item itself.
  model::TAuditItem* sub =
      subIndex >= 0 && subIndex < item->SubItems().Count() ? item->SubItems().GetItem(subIndex)
                                                           : nullptr;
  auto line = engine::NewCheckResultItem();
  const std::string l = NoCode3(left), r = NoCode3(right);
  // The difference is dropped when both sides are blank, so a left value of only code 3 and an
  // empty right value leave all three columns empty.
  const std::string diff = l.empty() && r.empty() ? "" : difference;
  const std::string withValues = CellListText(report, cells, true);
  line->summary = "左边：" + l + " 右边：" + r + " 左右差额：" + diff + "\r\n★相关表元：" + withValues;
  line->message = info.getValueDef("infostr", "");
  line->infoDetail = info.getValueDef("infodetail", "");
  line->recNo = info.getInt("bk", -1);
  line->subIndex = subIndex;
  // A sub-item is identified by the item's tag, a dot and its own hash, which keeps its notes
  // apart from those of its siblings.
  line->tag = sub ? item->AuditTag() + "." + sub->exphash : item->AuditTag();
  line->reportName = report;
  line->reportDetailName = info.getValueDef("rptdetail", report);
  line->formula = sub ? sub->zz : item->zz;
  line->kind = item->kind;
  // This form is the one SplitCells reads back for marking; the column shows the form with
  // captions and values instead.
  line->cells = CellListText(report, cells, false);
  line->canEditNote = item->canEditAuditNote;
  line->expHash = sub ? sub->exphash : "";
  const std::vector<std::string> columns = {
      "", report, line->reportDetailName, line->message, l, r, diff, line->formula, withValues,
      item->kind == 1 ? kReasonKind : "逻辑性审核", "0"};
  AddLine(std::move(line), columns);
}

void TAuditListView::AddNotNullResult(const std::string& report,
                                      const std::vector<std::string>& cells,
                                      const core::TStringMap& info) {
  std::string named;
  for (const std::string& cell : cells) {
    // A cell with a caption is listed as "Total(A1),", one without as "A1,".
    const std::string caption = CellCaption(report, cell);
    named += (caption.empty() ? cell : caption + "(" + cell + ")") + ",";
  }
  auto line = engine::NewCheckResultItem();
  line->message = report + "中至少有一个不允许空的表元为空！";
  line->infoDetail = info.getValueDef("infodetail", "");
  line->recNo = info.getInt("bk", -1);
  line->tag = line->formula = "NOTNULL";
  line->reportName = report;
  line->reportDetailName = info.getValueDef("rptdetail", report);
  line->cells = CellListText(report, cells, false);
  const std::string withValues = CellListText(report, cells, true);
  // The final "1" flags a not-null failure; getSelectAuditInfo then reports the cells instead of a
  // formula.
  const std::vector<std::string> columns = {"", report, line->reportDetailName, line->message,
                                            "", "", "", named + "不允许为空！", withValues,
                                            "逻辑性审核", "1"};
  AddLine(std::move(line), columns);
}

void TAuditListView::AddPlanarResult(const std::string& report, int failedRows,
                                     engine::TAuditKindSet kinds, const core::TStringMap& info) {
  model::TReport* rp = FindReport(report);
  const std::string display = rp ? rp->GetDisplayName(false) : "";
  // One kind alone is named in the message; a mixed or empty set leaves the word out.
  const char* word = kinds == 1 ? "逻辑性" : kinds == 2 ? "合理性" : "";
  auto line = engine::NewCheckResultItem();
  line->message = "报表" + report + "," + display + "中有" + std::to_string(failedRows) +
                  "行未通过" + word + "审核！";
  line->infoDetail = info.getValueDef("infodetail", "");
  line->recNo = info.getInt("bk", -1);
  // saveAuditReslut compares the formula with this exact spelling, so the two places must change
  // together.
  line->tag = line->formula = "PLANARAUIDT";
  line->reportName = report;
  line->reportDetailName = info.getValueDef("rptdetail", report);
  // The kind column stays empty, so selecting this line counts as an error mark, and with no cells
  // stored only the planar row is shown.
  const std::vector<std::string> columns = {"", report, line->reportDetailName, line->message,
                                            "", "", "", "", "", "", "0"};
  AddLine(std::move(line), columns);
}

void TAuditListView::AddRowResult(const std::string& report, int failedRows,
                                  engine::TAuditKindSet kinds,
                                  const engine::TPlanarAuditAllResultList& rows,
                                  const core::TStringMap& info) {
  // One text serves the whole list: each call replaces it, and Clear empties it.
  PlanarKeys_ = engine::JoinRowResultTexts(rows, "\r\n");
  AddPlanarResult(report, failedRows, kinds, info);
  // AddPlanarResult has just appended the line, so the last item and the last row are the ones to
  // complete.
  engine::TCheckResultItem& line = *Lines_.back();
  const int row = GetItemCount() - 1;
  // Only the column gets the keys; the item's message stays short for the details text and the
  // notes.
  SetSubItemText(row, kColMessage, TListView::GetItemText(row, kColMessage) + PlanarKeys_);
  line.infoDetail =
      "请选中被标注横杠数据行中的任意单元格，使用右键菜单中的\"审核当前行\"查看详细信息。";
}

// ---- cells

model::TReport* TAuditListView::FindReport(const std::string& name) const {
  return Task_ ? Task_->FindReport(name) : nullptr;
}

model::TDataCell* TAuditListView::FindCell(const std::string& report,
                                           const std::string& cell) const {
  // A name with its own report, such as "R2->B3", is looked up in R2; the passed report serves
  // only bare names.
  const size_t at = cell.find("->");
  model::TReport* rp = FindReport(at == std::string::npos ? report : cell.substr(0, at));
  return rp ? rp->FindDataCell(CellPart(cell)) : nullptr;
}

std::string TAuditListView::CellCaption(const std::string& report, const std::string& cell) const {
  model::TDataCell* data = FindCell(report, cell);
  if (!data) return {};
  std::string caption = data->GetDetailName();
  // A caption made only of spaces counts as none, so callers need to test only for empty.
  return caption.find_first_not_of(' ') == std::string::npos ? std::string() : caption;
}

std::string TAuditListView::CellValue(const std::string& report, const std::string& cell) const {
  model::TDataCell* data = FindCell(report, cell);
  if (!data) return {};
  // Cells of type 'N' give their formatted text, other types the raw value.
  return data->GetDataType() == 'N' ? data->GetDisplayText() : data->GetValue();
}

// Writes one of two forms. With values, cell A1 holding 5 gives "A1(Total)=5; ", the caption only
// if captions are on and one exists. Without values it gives "R1->A1,", and names that already
// carry a report keep it.
std::string TAuditListView::CellListText(const std::string& report,
                                         const std::vector<std::string>& cells,
                                         bool withValues) {
  std::string text;
  for (const std::string& cell : cells) {
    if (withValues) {
      const std::string caption = ShowCellCaptions ? CellCaption(report, cell) : "";
      text += cell + (caption.empty() ? "" : "(" + caption + ")") + "=" + CellValue(report, cell) +
              "; ";
    } else {
      text += (cell.find("->") == std::string::npos ? report + "->" + cell : cell) + ",";
    }
  }
  return text;
}

// ---- selection and marking

void TAuditListView::DoSelectItem(int item, bool selected) {
  TListView::DoSelectItem(item, selected);
  // Losing the selection is ignored, so Selected_ and the marks stay at the last chosen row until
  // another is chosen or the list is cleared.
  if (!selected) return;
  Selected_ = item;
  OnSelectResult(item);
}

void TAuditListView::UnmarkCells() {
  IAuditJumpTarget* book = Host_ ? Host_->TaskBook() : nullptr;
  std::vector<std::string> old;
  // The marked list is emptied before the repaint, so a cell drawn during it finds no mark and
  // loses the audit colour.
  old.swap(MarkedCells_);
  if (book && !old.empty()) book->RepaintCells(MarkedReport_, old);
}

// Does nothing while marking is off, for a row out of range or without an open task book. Enter
// calls it again for the same row, which jumps back to the cell.
void TAuditListView::OnSelectResult(int item) {
  if (!Marking_ || item < 0 || item >= GetItemCount()) return;
  IAuditJumpTarget* book = Host_ ? Host_->TaskBook() : nullptr;
  if (!book) return;
  // Must come before MarkedReport_ changes, because the old cells are repainted under the old
  // report's name.
  UnmarkCells();
  const engine::TCheckResultItem& line = *Lines_[item];
  MarkedReport_ = line.reportName;
  MarkedCells_ = SplitCells(line.cells);
  // Taken from the column text, so the kind written by AddExpResult and this constant must stay
  // the same string.
  Reasonable_ = TListView::GetItemText(item, kColKind) == kReasonKind;
  if (!text::AnsiSameText(book->CurrentReport(), line.reportName))
    book->ShowReport(line.reportName);
  model::TReport* rp = FindReport(line.reportName);
  if (rp && rp->IsPlanar())
    book->ShowPlanarRow(line.reportName, line.recNo, MarkedCells_, Reasonable_ ? 1 : 0);
  // Installed after the marked report, cells and kind are set and before the repaint, since the
  // repaint asks this callback for the bits.
  book->SetCellDrawState([this](const std::string& report, const std::string& cell,
                                uint32_t& state) { CellMarkFlags(report, cell, state); });
  book->RepaintCells(MarkedReport_, MarkedCells_);
  if (!MarkedCells_.empty()) book->FocusCell(MarkedReport_, MarkedCells_.front());
}

// Called by the views for the cells they draw. Names are compared without regard to case, and a
// cell outside the marked report keeps its state untouched.
void TAuditListView::CellMarkFlags(const std::string& report, const std::string& cell,
                                   uint32_t& state) const {
  if (!Marking_ || !text::AnsiSameText(report, MarkedReport_)) return;
  for (const std::string& marked : MarkedCells_)
    if (text::AnsiSameText(marked, cell)) {
      // The bit is added to the state, so other drawing bits survive: 0x200 for a reasonableness
      // failure, 0x10 otherwise.
      state |= Reasonable_ ? kAuditReasonMark : kAuditErrorMark;
      return;
    }
}

void TAuditListView::SetMarking(bool on) {
  IAuditJumpTarget* book = Host_ ? Host_->TaskBook() : nullptr;
  if (!on) {
    // Cleared first, so that a repaint caused by the steps below adds no marks. These steps also
    // run when marking was already off.
    Marking_ = false;
    if (book) {
      book->SetCellDrawState({});
      book->ClearRowMarks();
    }
    UnmarkCells();
    return;
  }
  Marking_ = true;
  // Switching on marks the remembered row at once, without waiting for a new selection.
  if (Selected_ >= 0) OnSelectResult(Selected_);
}

void TAuditListView::Clear() {
  // Marking goes off first, because removing the marks still needs the marked report and cells
  // that are cleared below.
  SetMarking(false);
  TListView::Clear();
  // Frees the items, so pointers handed out by getErrorAuditInfo are no longer valid after this.
  Lines_.clear();
  Selected_ = -1;
  MarkedCells_.clear();
  MarkedReport_.clear();
  PlanarKeys_.clear();
}

// ---- queries

engine::TCheckResultItem* TAuditListView::getErrorAuditInfo(int index) {
  // The list keeps ownership; an index out of range gives null.
  return index >= 0 && index < GetItemCount() ? Lines_[index].get() : nullptr;
}

std::string TAuditListView::getSelectAuditInfo() {
  const int item = FirstSelected();
  if (item < 0) return {};
  core::TStringMap params("\r\n", "=");
  // A not-null line answers "NOTNULLCELL" followed by the text of its cells column, any other line
  // its formula column.
  params.setValue("auditexp", TListView::GetItemText(item, kColNotNull) == "1"
                                  ? "NOTNULLCELL" + TListView::GetItemText(item, kColCells)
                                  : TListView::GetItemText(item, kColFormula));
  params.setValue("auditinfo", TListView::GetItemText(item, kColMessage));
  return params.tostring();
}

// The callback captures the task pointer itself, so it keeps asking the old task until this runs
// again. Without a task the callback is removed and FindReport finds nothing.
void TAuditListView::BindTask() {
  Task_ = Host_ ? Host_->CurrentTask() : nullptr;
  model::TTask* task = Task_;
  if (task)
    InfoMgr_.OnQueryShowOption = [task](engine::TAuditShowPart part) {
      return task->GetShowAuditOption(static_cast<int>(part));
    };
  else
    InfoMgr_.OnQueryShowOption = nullptr;
  // The widths depend on the show options, so they are set again for the new task.
  SetColumnWidths();
}

bool TAuditListView::ShowOption(engine::TAuditShowPart part) const {
  return InfoMgr_.QueryShowOption(part);
}

void TAuditListView::SetColumnWidths() {
  using P = engine::TAuditShowPart;
  const int values = ShowOption(P::Values) ? 100 : 0;
  // Width 0 hides a column without removing it. The last two are hidden in all cases, yet their
  // text is still read: the kind when marking, the not-null flag in getSelectAuditInfo.
  const int widths[kAuditColumnCount] = {20, 50, ShowOption(P::ReportDetail) ? 250 : 0, 250,
                                         values, values, values,
                                         ShowOption(P::FormulaColumn) ? 250 : 0, values, 0, 0};
  for (int c = 0; c < kAuditColumnCount; ++c)
    win::SendMessage(Handle(), win::LVM_SETCOLUMNWIDTH, c, widths[c]);
}

// Writes one line per result, such as "▲R1(Detail):message", followed by a tab and the formula.
// Kind 1 gets the round mark, other kinds the triangle; planar summaries get neither mark nor
// formula.
void TAuditListView::saveAuditReslut(const std::string& fileName) {
  std::string text;
  for (size_t i = 0; i < Lines_.size(); ++i) {
    const engine::TCheckResultItem& line = *Lines_[i];
    const int row = static_cast<int>(i);
    if (line.formula != "PLANARAUIDT") text += line.kind == 1 ? "●" : "▲";
    text += TListView::GetItemText(row, kColReport) + "(" +
            TListView::GetItemText(row, kColReportDetail) +
            "):" + TListView::GetItemText(row, kColMessage);
    if (!line.formula.empty() && line.formula != "PLANARAUIDT")
      text += "\t审核公式:" + line.formula;
    text += "\r\n";
  }
  core::str2file(text, fileName);
}

// ---- commands

// Straight to the commander: "reaudit" is also the name of the list's own command that sends it.
void TAuditListView::SendCommand(const std::string& command) {
  std::string result;
  if (Commander_) Commander_->Execute(this, command, result);
}

namespace {
// "DockAuditForm true" gives "DockAuditForm"; without a space the whole command is the name.
std::string CommandName(const std::string& command) { return command.substr(0, command.find(' ')); }
}  // namespace

// The list's own commands ("details", "auditClose", ...) run here; the rest go to the commander.
void TAuditListView::Execute(vcl::TObject* sender, const std::string& command,
                             std::string& result) {
  // Own commands are tried first and their parameters are not passed on. Those that need the
  // commander use SendCommand, since coming back through here would match them again without end.
  if (RunPublished("cmd" + CommandName(command))) return;
  if (Commander_) Commander_->Execute(sender, command, result);
}

bool TAuditListView::GetCommandState(vcl::TObject* sender, const std::string& command) {
  const std::string name = CommandName(command);
  // The details command is answered here because it depends on the selection; the state of other
  // commands comes from the commander, and without one they are off.
  if (text::AnsiSameText(name, "details")) return FirstSelected() >= 0;  // a line to explain
  return Commander_ && Commander_->GetCommandState(sender, command);
}

// Hides the window that currently holds the list and stops marking; the results stay and can be
// shown again.
void TAuditListView::cmdauditClose() {
  if (Host_) Host_->HideInfoPanel();
  if (Docked_) Frame_->SetVisible(false);
  else if (ToolWin_) ToolWin_->SetVisible(false);
  SetMarking(false);
}

void TAuditListView::cmddetails() {
  const std::string text = DetailsText();
  if (!text.empty()) ShowDetails(text);
}

void TAuditListView::cmdauditDock() { SendCommand("DockAuditForm true"); }
void TAuditListView::cmdauditUndock() { SendCommand("DockAuditForm false"); }
void TAuditListView::cmdreAudit() { SendCommand("reaudit"); }

// Ties a command name to the method that runs it, in place of lookup by method name.
struct TAuditListView::TPublished {
  const char* name;
  void (TAuditListView::*run)();
};

bool TAuditListView::RunPublished(const std::string& name) {
  const TPublished* entry = FindPublished(name);
  if (!entry) return false;
  (this->*(entry->run))();
  return true;
}

const TAuditListView::TPublished* TAuditListView::FindPublished(const std::string& name) {
  using Entry = TPublished;
  // The names carry the "cmd" prefix that Execute adds, and they match in any case, so "reaudit"
  // finds "cmdreAudit". A new command of the list needs an entry here, or it goes to the
  // commander.
  static const Entry kCommands[] = {
      {"cmdauditClose", &TAuditListView::cmdauditClose},
      {"cmddetails", &TAuditListView::cmddetails},
      {"cmdauditDock", &TAuditListView::cmdauditDock},
      {"cmdauditUndock", &TAuditListView::cmdauditUndock},
      {"cmdreAudit", &TAuditListView::cmdreAudit},
      {"cmdauditPrint", &TAuditListView::cmdauditPrint},
      {"cmdauditSaveAs", &TAuditListView::cmdauditSaveAs}};
  for (const Entry& e : kCommands)
    if (text::AnsiSameText(name, e.name)) return &e;
  return nullptr;
}

// ---- keys

void TAuditListView::TakeKeys() {
  // The floating window is activated before the list takes the focus; when docked, the list
  // belongs to another window and needs only the focus.
  if (!Docked_ && ToolWin_) win::SetActiveWindow(ToolWin_->Handle());
  win::SetFocus(Handle());
  if (FirstSelected() < 0 && GetItemCount() > 0) {
    SetItemSelected(0, true);
    SetItemFocused(0, true);
  }
}

// Enter goes to the selected line's cell, and the keys with it; Escape, Tab and F6 hand the keys
// back to the report. Answers whether the key was one of them.
bool TAuditListView::KeyLeavesTheList(win::WPARAM key) {
  switch (key) {
    case win::VK_RETURN:
      // Without a selection Enter skips the jump but still hands the keys back, as the cases below
      // do.
      if (const int item = FirstSelected(); item >= 0) OnSelectResult(item);
      [[fallthrough]];
    case win::VK_ESCAPE:
    case win::VK_TAB:
    case win::VK_F1 + 5:  // F6
      if (Host_) Host_->FocusReport();
      return true;
    default:
      return false;
  }
}

// ---- mouse

void TAuditListView::DoDblClick() { cmddetails(); }

void TAuditListView::WndProc(ui::TMessage& message) {
  // These keys are consumed here and do not reach the list control.
  if (message.Msg == win::WM_KEYDOWN && KeyLeavesTheList(message.WParam)) {
    message.Result = 0;
    return;
  }
  const bool leftDown = message.Msg == win::WM_LBUTTONDOWN;
  TListView::WndProc(message);
  // The popup menu's own messages reach its commands through the popup list's window.
  if (Menu_ && ui::IsMenuMessage(message.Msg)) ui::ForwardToPopupList(message);
  // The host hears of a left click only after the list has handled it. The position is the
  // cursor's, in screen coordinates.
  if (!leftDown || !Host_) return;
  win::POINT at{};
  win::GetCursorPos(&at);
  Host_->Notify("mousedown", "auditform x=" + std::to_string(at.x) + ";y=" +
                                 std::to_string(at.y) + ";button=left");
}

void TAuditListView::DoRightClick() {
  // With a popup menu loaded the click ends here; without one, a docked list passes it to the
  // host, which gets the state change before the click.
  if (Menu_) {
    Menu_->PopupAtCursor();
    return;
  }
  if (!Docked_ || !Host_) return;
  win::POINT at{};
  win::GetCursorPos(&at);
  Host_->Notify("statechange", "auditform mousedown");
  Host_->Notify("mousedown", "auditform x=" + std::to_string(at.x) + ";y=" +
                                 std::to_string(at.y) + ";button=right");
}

// ---- placing

void TAuditListView::LayOut() {
  // The buttons keep a column at the left, one pixel wider than themselves. With buttons 32 wide
  // in a frame of 600, the list starts at 33 and is 567 wide; a frame narrower than the column
  // gives width 0, not a negative one.
  win::RECT r = Frame_->ClientRect();
  const int column = ButtonWidth_ + 1;
  SetBounds(column, 0, std::max(0, static_cast<int>(r.right) - column),
            static_cast<int>(r.bottom));
}

// With relayout the frame first fills its present parent, so Docked_ must already be right when
// this is called. Without it only the buttons are placed and the third caption updated.
void TAuditListView::refreshPosition(bool relayout) {
  if (relayout) {
    if (Docked_) {
      win::RECT r{};
      win::GetClientRect(Frame_->ParentHandle(), &r);
      Frame_->SetBounds(0, 0, r.right, r.bottom);
    } else if (ToolWin_) {
      win::RECT r = ToolWin_->ClientRect();
      Frame_->SetBounds(0, 0, r.right, r.bottom);
    }
    LayOut();
  }
  for (int i = 0; i < 3; ++i)
    Buttons_[i]->SetBounds(0, i * (ButtonHeight_ + kButtonGap), ButtonWidth_, ButtonHeight_);
  Buttons_[2]->SetText(Docked_ ? "浮起" : "停靠");
}

void TAuditListView::Float() {
  // The frame is moved and Docked_ changed before refreshPosition, which chooses the parent to
  // fill by that flag.
  Frame_->SetParentHandle(ToolWin_->Handle());
  Docked_ = false;
  if (Host_) {
    const win::RECT area = Host_->ClientArea();
    const int height = ToolWin_->Height();
    // Spans the host's width along its bottom edge at the present height: a bottom of 700 and a
    // height of 200 put the top at 500. A window taller than the area starts at 0.
    ToolWin_->SetBounds(area.left, std::max(0, static_cast<int>(area.bottom) - height),
                        area.right - area.left, height);
  }
  // The count caption belongs to a list with results; an empty one keeps its plain caption.
  ToolWin_->SetText(Lines_.empty() ? std::string("审核结果") : CountCaption());
  Frame_->SetVisible(true);
  ToolWin_->SetVisible(true);
  refreshPosition(true);
}

void TAuditListView::DockInto(win::HWND parent) {
  // No parent means the host's information panel; if that is missing too, the list stays where it
  // is.
  if (!parent && Host_) parent = Host_->InfoPanel();
  if (!parent) return;
  // Hidden before the frame leaves, so no empty tool window remains on the screen.
  ToolWin_->SetVisible(false);
  Frame_->SetParentHandle(parent);
  Docked_ = true;
  Frame_->SetVisible(true);
  refreshPosition(true);
}

win::HWND TAuditListView::GetWindow() {
  return Docked_ ? Frame_->Handle() : ToolWin_->Handle();
}

// Runs when the user closes the floating window. Like cmdauditClose it hides the panel and removes
// the marks, but it leaves the tool window itself alone.
void TAuditListView::ToolWinClosed() {
  if (Host_) Host_->HideInfoPanel();
  SetMarking(false);
}

}  // namespace tw::view
