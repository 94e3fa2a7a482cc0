#pragma once
// The task's calculation items: named formulas of the task file, used in texts (macros), in
// formulas (replaced by their written form before compiling) and by the engine.
#include <functional>
#include <memory>
#include <string>

namespace tw::core {
class TRecordMap;
}

namespace tw::model {

struct TCalcItem {
  std::string nm;   // item name
  int md = 0;       // mode number
  std::string zz;   // the formula as written
  std::string hz;   // the compiled postfix formula
  std::string grp;  // group
};

// The md text of a task file as a number: 0 when it is empty or no number.
int CalcItemModeFromText(const std::string& md);

class TCalcItemMgr {
 public:
  using Callback = std::function<void(TCalcItemMgr& mgr, const TCalcItem& item)>;

  TCalcItemMgr();
  ~TCalcItemMgr();
  TCalcItemMgr(const TCalcItemMgr&) = delete;
  TCalcItemMgr& operator=(const TCalcItemMgr&) = delete;

  // Stores a copy; an item of the same name is replaced (the later one wins).
  void Add(const std::string& nm, const std::string& zz, const std::string& hz,
           const std::string& md, const std::string& grp);
  int Count() const;
  // The i-th item in name order; nullptr outside 0..count-1.
  const TCalcItem* GetItem(int index) const;
  // The item of that name, nullptr when absent.
  const TCalcItem* Find(const std::string& name) const;
  // Calls callback for each item in name order; nothing when it is empty.
  void ForEach(const Callback& callback);
  void Clear();

 private:
  std::unique_ptr<core::TRecordMap> Items_;
};

}  // namespace tw::model
