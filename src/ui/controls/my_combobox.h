#pragma once
// TMyCombobox: the system combo box with what the cell editors need: a dropped list whose
// height follows the item count and whose width follows the widest item, filtering while the
// user types (a handler supplies code=name pairs, shown as "code name"; the full list comes
// back when the choice is made or the list closes), a veto on selection changes and control
// over typing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/window.h"

namespace tw::core {
class TStringMap;
}

namespace tw::ui {

class TMyCombobox : public TWindow {
 public:
  // A read-only combo box is a drop-down list without an edit field.
  TMyCombobox(win::HWND parent, bool readOnly);
  ~TMyCombobox() override;

  void AddItem(const std::string& text);
  void AddItems(const std::vector<std::string>& texts);
  void SetItems(const std::vector<std::string>& texts);
  void ClearItems();
  void DeleteItem(int index);
  int ItemCount() const;
  std::string GetItemText(int index) const;  // "" out of range
  int GetItemIndex() const;
  // Selects the item and takes it as the last accepted one.
  void SetItemIndex(int index);
  // After start (a negative start counts as 0); -1 when start is not below the item count.
  int FindItem(int start, const std::string& text) const;
  int FindItemExact(int start, const std::string& text) const;
  void ShowDropDown(bool show);
  bool IsDroppedDown() const;
  void SetAutoDropWidth(bool autoWidth) { AutoDropWidth = autoWidth; }
  void SetDropWidth(int pixels);
  // Caret at the position; answers the control's answer + 1.
  int SetEditSel(int position);
  // Runs the filter when the text's code part changes (see the class comment).
  void SetText(const std::string& text) override;
  win::HWND EditHandle() const { return edit_; }
  bool Filtered() const { return filtered_; }

  bool AutoDropWidth = true;
  bool AllowTyping = true;
  bool ReactToText = true;
  int MaxVisibleItems = 15;
  std::function<void(TMyCombobox* sender, int newIndex, bool& allow)> OnChanging;
  // Fills the map with code=name pairs that match the typed text.
  std::function<void(const std::string& text, core::TStringMap& pairs, const std::function<bool()>& goOn)> OnFilter;
  TNotifyEvent OnDropDown;

  void WndProc(TMessage& message) override;

 protected:
  virtual bool HasFilter() { return static_cast<bool>(OnFilter); }
  virtual bool FilterContinue() { return true; }
  virtual void SelectText(const std::string& text);
  virtual bool AllowChar(const TMessage&) { return AllowTyping; }
  virtual bool CanDropDown(bool) { return true; }

  void GetWindowClassName(std::string& name) override;
  win::HWND CreateWindowHandle(win::HWND parent, win::DWORD exStyle, win::DWORD style) override;
  void AfterCreate() override;
  void Dispatch(TMessage& message) override;
  bool DoKeyDown(TMessage& message) override;

 private:
  void FitDropDown();
  void SelectionEnded();
  void EditChanged();
  void FillFromMap(const core::TStringMap& map);
  void EndFilter();
  void ReDropDown();
  void SetEditText(const std::string& text);
  void ChooseFilteredItem();
  void EditProc(TMessage& message);

  bool readOnly_;
  win::HWND edit_ = nullptr;
  win::WNDPROC editProc_ = nullptr;
  win::WNDPROC editThunk_ = nullptr;
  int lastIndex_ = -1;
  std::unique_ptr<core::TStringMap> pairs_;
  bool filtered_ = false;
  std::vector<std::string> fullList_;
  bool busy_ = false;
  bool writing_ = false;  // the combo box writes its own field
  std::string typed_;
};

}  // namespace tw::ui
