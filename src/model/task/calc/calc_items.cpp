/*
 * Keeps named formulas in a record map that stores untyped pointers. The manager hands the map a
 * copier and a deleter for TCalcItem and casts back on every read, so nothing but TCalcItem may be
 * put in.
 */
#include "model/task/calc/calc_items.h"

#include "core/number_text.h"
#include "core/record_map.h"

namespace tw::model {

int CalcItemModeFromText(const std::string& md) { return core::ParseIntDef(md, 0); }

TCalcItemMgr::TCalcItemMgr()
    : Items_(std::make_unique<core::TRecordMap>(
          [](const void* value) -> void* {
            return new TCalcItem(*static_cast<const TCalcItem*>(value));
          },
          [](void* record) { delete static_cast<TCalcItem*>(record); }, false, true)) {}

TCalcItemMgr::~TCalcItemMgr() = default;

void TCalcItemMgr::Add(const std::string& nm, const std::string& zz, const std::string& hz,
                       const std::string& md, const std::string& grp) {
  // A local is enough here, since the map stores the copy its copier makes.
  const TCalcItem item{nm, CalcItemModeFromText(md), zz, hz, grp};
  Items_->Put(nm, &item);
}

int TCalcItemMgr::Count() const { return Items_->Count(); }

const TCalcItem* TCalcItemMgr::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return static_cast<const TCalcItem*>(Items_->RecordAt(index));
}

const TCalcItem* TCalcItemMgr::Find(const std::string& name) const {
  return static_cast<const TCalcItem*>(Items_->Find(name));
}

// Count is read again each round, and the item passed is the map's own record, so a callback must
// not clear the manager while still using it.
void TCalcItemMgr::ForEach(const Callback& callback) {
  if (!callback) return;
  for (int i = 0; i < Count(); ++i) callback(*this, *GetItem(i));
}

void TCalcItemMgr::Clear() { Items_->Clear(); }

}  // namespace tw::model
