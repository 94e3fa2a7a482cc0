#pragma once
// TSheetCtrl: an own-drawn strip of sheet tabs like the sheet tabs under a spreadsheet: slanted
// tabs hanging from the strip's top edge, the active one bold and underlined and open to the
// area above, and four scroll buttons (first, previous, next, last) at the left end that scroll
// the tabs sideways, repeating while previous or next is held (on the window clock, so tests
// can drive it). It knows only captions; what a tab stands for is the business of a subclass.
#include <functional>
#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui/window.h"

namespace tw::ui {

// One tab's widths; both include one slant width and 4 pixels of margin.
struct TSheetInfo {
  int NormalWidth = 0;
  int ActiveWidth = 0;
  bool Active = false;
  int Width() const { return Active ? ActiveWidth : NormalWidth; }
};

class TSheetCtrl : public TWindow {
 public:
  explicit TSheetCtrl(win::HWND parent);
  ~TSheetCtrl() override;

  // Appends a tab (inactive); does not repaint.
  void AddSheet(const std::string& caption);
  // Removes every tab; active index -1, first visible 0.
  void Clear();
  int Count() const { return static_cast<int>(sheets_.size()); }
  // Empty / none for an index out of range.
  std::string GetCaption(int index) const;
  TSheetInfo* GetSheetInfo(int index);
  int ActiveIndex() const { return activeIndex_; }
  // Programmatic selection, without CanChange; scrolls the tab into view.
  void SetActiveIndex(int index);
  int FirstVisible() const { return firstVisible_; }
  // The side of the scroll buttons; the height at first use unless set before.
  int ButtonWidth();
  // Cut to the height less the button top; kept only when above 0 and at most the height.
  void SetButtonWidth(int width);
  int ButtonTop() const { return buttonTop_; }
  // Kept only when 0 <= top < height.
  void SetButtonTop(int top);
  int TabAngle() const { return tabAngle_; }
  int PressedButton() const { return pressedButton_; }

  // Hit tests in client pixels: the tab under a point or -1; the scroll button (1 first,
  // 2 previous, 3 next, 4 last; above 4 right of them in the button row) or 0.
  int TabAt(int x, int y);
  int ScrollButtonAt(int x, int y);

  // Geometry.
  int Slant() const;
  int TabsLeft();
  int TabsAreaWidth();
  int TabLeft(int index);
  // Sum of the widths from `from` up to `to` exclusive, clamped to the tabs.
  int TabsWidth(int from, int to) const;
  int LastVisibleTab();
  // The largest useful first visible tab.
  int MaxFirstTab();
  bool IsButtonEnabled(int button);

  // (sender, new index, in/out allow).
  std::function<void(TSheetCtrl* sender, int index, bool& allow)> OnChanging;
  // (sender, tab index, in/out line colour, in/out fill colour) of an inactive tab.
  std::function<void(TSheetCtrl* sender, int index, TColor& line, TColor& fill)> OnGetTabColor;
  // (sender, in/out line colour, in/out fill colour) of the active tab.
  std::function<void(TSheetCtrl* sender, TColor& line, TColor& fill)> OnGetActiveTabColor;

 protected:
  // Whether the active tab may change to the index: OnChanging, allowed unless it says no.
  virtual bool CanChange(int index);
  // After a change to the index.
  virtual void DoChange(int /*index*/) {}
  // Before a change away from the index.
  virtual void DoBeforeChange(int /*index*/) {}

  void AfterCreate() override;
  void Dispatch(TMessage& message) override;

 private:
  struct Sheet {
    std::string Caption;
    TSheetInfo Info;
  };
  void Paint();
  void DrawScrollButton(int button, win::UINT edge, TColor arrow);
  void DrawRaisedButtons();
  void DrawTab(int index);
  void DrawActiveTab();
  void DrawLeftEdge();
  void FillPolygon(const std::vector<win::POINT>& points, TColor line, TColor fill);
  void Line(int x1, int y1, int x2, int y2, TColor color);
  void TabColors(int index, TColor& line, TColor& fill);
  void ActiveColors(TColor& line, TColor& fill);
  void InvalidateScrollButton(int button);
  void InvalidateScrollButtons();
  void InvalidateTabArea();
  void PressScrollButton(int x, int y);
  void PressTab(int x, int y);
  void MoveActive(int index);
  void MouseMove(int x, int y);
  void Timer(win::UINT_PTR id);
  void EndPress();
  void DrawCaption(const std::string& caption, int left, int right);
  void StartRepeat(int button);
  bool LeftOfLine(int x, int y, int xb) const;
  bool FitsUpTo(int index);

  std::vector<Sheet> sheets_;
  int activeIndex_ = 0;
  int firstVisible_ = 0;
  int pressedButton_ = 0;
  int buttonWidth_ = -1;
  int buttonTop_ = 0;
  int tabAngle_ = 60;
  win::UINT_PTR repeatTimer_ = 0;
  win::DWORD pressTime_ = 0;
  bool mouseHeld_ = false;
  bool pointerInside_ = false;
  bool pointerLeft_ = false;
};

}  // namespace tw::ui
