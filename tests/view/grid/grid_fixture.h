#pragma once
// A grid for the tests: the abstract hooks recorded, cell texts drawn (selected cells on a blue
// ground), on a host form over counting in-memory rows. Input goes through the window system's
// injected keys and mouse.
#include <memory>
#include <string>
#include <vector>

#include "counting_rows.h"
#include "recording_editor.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "ui/controls/control_fixture.h"
#include "view/grid/rp_grid.h"

namespace tw::view::testing {

inline constexpr win::COLORREF kSelectedGround = 0xE0A040;  // blue, red in the low byte

class TestGrid : public TRpGrid {
 public:
  explicit TestGrid(win::HWND parent) : TRpGrid(parent) {}

  std::vector<std::string> Calls;
  bool ReadOnly = false;
  bool AddRows = true;
  bool DrawTexts = true;  // off where only the reads count: text rendering is the slow part
  bool EditorWindows = false;   // editors are edit boxes over the cell
  bool EnterDown = false;       // Enter moves down
  std::string Refusal;          // ValidateValue refuses this message for every value
  bool RefuseAll = false;       // ValidateValue refuses without a message
  std::string EditRefusal;      // CanEditCell refuses with this message
  int DropDownColumn = -1;      // the column with a drop-down button
  core::Ref<RecordingEditor> LastEditor;

  core::Ref<IInplaceEditor> CreateCellEditor(int, int, std::string& value, const win::RECT& rect) override {
    LastEditor = core::Ref<RecordingEditor>(new RecordingEditor(EditorWindows ? Handle() : nullptr));
    PrepareEditor(*LastEditor, value, rect);
    return LastEditor;
  }
  bool ValidateValue(int, int, std::string& message, const std::string&) override {
    message = Refusal;
    return Refusal.empty() && !RefuseAll;
  }
  bool CanEditCell(int, int, bool, std::string& message) override {
    message = EditRefusal;
    return EditRefusal.empty();
  }
  bool EnterMovesDown() override { return EnterDown; }
  bool HasDropDown(int column) override { return column == DropDownColumn; }

  void CellClicked(int row, int column, bool&, int recNo) override {
    Calls.push_back("clicked " + std::to_string(row) + "," + std::to_string(column) + " #" + std::to_string(recNo));
  }
  void CellDblClicked(int row, int column, bool&, int) override {
    Calls.push_back("dblclicked " + std::to_string(row) + "," + std::to_string(column));
  }
  void AfterEditValue(int row, int column, const std::string& text) override {
    Calls.push_back("edited " + std::to_string(row) + "," + std::to_string(column) + " " + text);
  }
  int BeginDataAccess() override {
    Calls.push_back("begin access");
    return 7;
  }
  void EndDataAccess(int token) override { Calls.push_back("end access " + std::to_string(token)); }
  void PositionDataOnRow(int) override {}
  bool IsReadOnly() const override { return ReadOnly; }
  bool CanAddRows() override { return AddRows; }
  void Notify(const std::string& event, const std::string&, std::string&) override { Calls.push_back(event); }
  void SetNewRowSerial(int row, const std::string& serial) override {
    Calls.push_back("serial " + std::to_string(row) + " " + serial);
  }
  void DrawCellText(int, int, const std::string& text, const win::RECT& rect, int state) override {
    ui::TCanvas& canvas = PaintCanvas();
    if (state & kStateSelected) {
      canvas.Brush = ui::TBrushState{};
      canvas.Brush.Color = kSelectedGround;
      canvas.FillRect(rect);
    }
    canvas.Brush.Style = ui::TBrushStyle::bsClear;
    if (DrawTexts) canvas.TextRect(rect, rect.left + 2, rect.top + 3, text);
  }
};

// A grid of three columns over rows "r<n>", "<n>.1", "<n>.2" in a client area of
// 300 x (rows x 20) pixels.
struct GridHost {
  ::tw::testing::CountingRows rows{{"A", "B", "C"}};
  std::unique_ptr<ui::testing::THostForm> form;
  std::unique_ptr<TestGrid> grid;

  explicit GridHost(int records, int visibleRows = 10, int width = 300) {
    rows.Fill(records);
    Build(&rows, visibleRows, width);
  }
  // A grid over other rows.
  GridHost(model::IRpData2* data, int visibleRows) { Build(data, visibleRows, 300); }
  void Build(model::IRpData2* data, int visibleRows, int width) {
    form = ui::testing::MakeHostForm(width + 60, visibleRows * 20 + 80);
    grid = ui::TWindow::Make<TestGrid>(form->Handle());
    grid->SetBounds(10, 10, width, visibleRows * 20);
    grid->SetClientWidth(width);
    grid->SetClientHeight(visibleRows * 20);
    grid->SetVisible(true);
    grid->SetData(data);
    Paint();
    // Once the scroll bar shows or not, the client area is made the asked size again.
    grid->SetClientWidth(width);
    grid->SetClientHeight(visibleRows * 20);
    Paint();
    grid->SetFocus();
    rows.ResetCounts();
  }
  ~GridHost() {
    grid.reset();
    form.reset();
  }
  win::HWND Handle() const { return grid->Handle(); }
  void Paint() {
    win::PumpMessages();
    win::PaintNow(form->Handle());
  }
  void Key(int vk, int modifier = 0) {
    if (modifier) win::InjectKeyDown(modifier);
    win::InjectKey(vk);
    win::PumpMessages();  // while the modifier is still held
    if (modifier) win::InjectKeyUp(modifier);
    Paint();
  }
  void Type(const std::string& gbk) {
    win::InjectText(gbk);
    Paint();
  }
  // A click at a client point of the grid, with a key held.
  void Click(int x, int y, int modifier = 0) {
    if (modifier) win::InjectKeyDown(modifier);
    win::InjectClickAt(Handle(), x, y);
    win::PumpMessages();
    if (modifier) win::InjectKeyUp(modifier);
    Paint();
  }
  void ClickCell(int row, int column, int modifier = 0) {
    win::RECT r = grid->CellRect(row, column);
    Click(r.left + 20, r.top + 10, modifier);
  }
  // Drags the mouse from one cell to another.
  void Drag(int row0, int column0, int row1, int column1) {
    win::RECT from = grid->CellRect(row0, column0), to = grid->CellRect(row1, column1);
    win::POINT a{from.left + 5, from.top + 5}, b{to.left + 5, to.top + 5};
    win::ClientToScreen(Handle(), &a);
    win::ClientToScreen(Handle(), &b);
    win::InjectMouseDown(win::MouseButton::Left, a.x, a.y);
    win::InjectMouseMove(b.x, b.y);
    win::InjectMouseUp(win::MouseButton::Left, b.x, b.y);
    Paint();
  }
  void Wheel(int notches) {
    win::POINT p{100, 50};
    win::ClientToScreen(Handle(), &p);
    win::InjectWheel(-notches * win::WHEEL_DELTA, p.x, p.y);
    Paint();
  }
  // The first field of every filled row of the window ("+" before a new row).
  std::vector<std::string> Window() {
    std::vector<std::string> out;
    for (int i = 0; i < grid->Dataview().Filled(); ++i) {
      TRecord& r = grid->Dataview().GetRecord(i);
      out.push_back(r.IsNew() ? "+" + r[0] : r[0]);
    }
    return out;
  }
  std::pair<int, int> Current() const { return {grid->GetCurRow(), grid->GetCurCol()}; }
};

}  // namespace tw::view::testing
