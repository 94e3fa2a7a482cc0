#pragma once
// IRpBrowser: a browser of reporting units as the workspace and the commanders see it — a flat
// list of the units of the current period or a tree under the registered unit. The browser
// manager owns the browsers (no reference counting). Units are TBbh records; each browser keeps
// its own copies.
#include <string>
#include <vector>

#include "core/iterator.h"
#include "core/ref.h"
#include "model/defs/task_vocabulary.h"

namespace tw::view {

class IRpBrowser {
 public:
  virtual ~IRpBrowser() = default;
  // Selects the unit; true when the browser shows it.
  virtual bool LocateBbh(const std::string& id, const std::string& type_) = 0;
  // Adds the unit and selects it.
  virtual void AddBbh(const model::TBbh& bbh) = 0;
  // Iterators whose items are TBbh* copies owned by the iterator: the checked (tree) or
  // selected (list) units, and all units.
  virtual core::Ref<core::IIterator> GetCheckedBbhs() = 0;
  virtual core::Ref<core::IIterator> GetAllBbhs() = 0;
  // Appends the bookmarks (unit-table rows) of all units, or of the checked ones.
  virtual void GetBookmarks(std::vector<int>& out) = 0;
  virtual void GetCheckedBookmarks(std::vector<int>& out) = 0;
  virtual void RefreshBrowser() = 0;
  // The current unit; false without one.
  virtual bool GetCurrentBbh(model::TBbh& out) = 0;
  virtual void DeleteCurrent() = 0;
  // The current unit takes the name (the tree redraws its node from its own record).
  virtual void UpdateCurrentBbh(const std::string& name) = 0;
  virtual int GetCheckedCount() = 0;
  virtual int GetCount() = 0;
  virtual void Clear() = 0;
  virtual void SelectAll(bool selected) = 0;
  virtual void DeleteChecked() = 0;
};

// An iterator over copies of unit records collected when it is made.
core::Ref<core::IIterator> MakeBbhIterator(std::vector<model::TBbh> units);

}  // namespace tw::view
