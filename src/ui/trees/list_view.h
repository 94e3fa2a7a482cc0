#pragma once
// TListView: the system list view in report form (grid lines, full-row selection) inside the
// window framework. Texts and images of items can come from events, so an owner-data list of
// any size asks only for the rows it shows. Plain functions work on any list-view handle.
#include <functional>
#include <string>

#include "ui/window.h"

namespace win {
struct LVITEM;
}

namespace tw::ui {

class TListView : public TWindow {
 public:
  TListView(win::HWND parent, win::DWORD exStyle, win::DWORD style);

  std::function<void(TWindow* sender, int item, bool& allow)> OnSelecting;
  std::function<void(TWindow* sender, int item, bool selected)> OnSelectItem;
  std::function<void(TWindow* sender, int item, std::string& text, int subItem)> OnGetText;
  std::function<void(TWindow* sender, int item, int& image, int subItem)> OnGetImage;
  std::function<void(TWindow* sender, int item, int& stateImage)> OnGetStateImage;

  void Clear();
  int AddItem(const std::string& text);
  // At the index, or at the end for -1; answers the item's index.
  int InsertItem(int index, const std::string& text);
  void AddColumn(int index, int width, const std::string& caption);
  void SetColumnCaption(int index, const std::string& caption);
  int Count() const;
  // The item count of an owner-data list; its texts then come from GetItemText.
  void SetVirtualCount(int count);
  // Up to 512 bytes.
  std::string GetItemText(int item, int subItem) const;
  void SetSubItemText(int item, int subItem, const std::string& text);
  bool IsItemSelected(int item) const;
  void SetItemSelected(int item, bool selected);
  void SelectAll(bool selected);
  void ClearSelection();
  int FirstSelected() const;
  int FirstFocused() const;
  bool IsItemFocused(int item) const;
  void SetItemFocused(int item, bool focused);
  void SetExtendedStyle(win::DWORD bits, bool on);
  void SetGridLines(bool on);
  void SetFullRowSelect(bool on);

  void WndProc(TMessage& message) override;

 protected:
  virtual void DoDeleteItem(int) {}
  virtual void DoSelectItem(int item, bool selected);
  virtual void GetItemText(int item, int subItem, std::string& text);
  virtual int GetItemImage(int item, int subItem);
  virtual int GetItemStateImage(int item);
  virtual void DoItemPrepared(win::LVITEM&) {}
  virtual void DoRightClick() {}
  virtual bool DoSelecting(int item);

  void Dispatch(TMessage& message) override;
  void GetWindowClassName(std::string& name) override;
  void AfterCreate() override;

 private:
  void Notify(TMessage& message);
  void FillDisplayInfo(win::LVITEM& item);
};

// Functions on any list-view handle; items and sub-items count from 0.
void SetListFullRowSelect(win::HWND list, bool on);
void SelectListItem(win::HWND list, int item, bool selected);
bool IsListItemSelected(win::HWND list, int item);
int FirstSelectedListItem(win::HWND list);  // -1 when none
int AddListItem(win::HWND list, const std::string& text);  // at the end; the index
void DeleteListItem(win::HWND list, int item);
void InsertListColumn(win::HWND list, const std::string& caption, int width, int index);
std::string GetListItemText(win::HWND list, int item, int subItem);  // up to 255 bytes
void SetListItemText(win::HWND list, int item, int subItem, const std::string& text);
win::LPARAM GetListItemData(win::HWND list, int item);

}  // namespace tw::ui
