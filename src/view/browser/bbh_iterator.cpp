/*
 * Turns a vector of unit records into a forward-only iterator that owns them, so a browser may
 * change its own rows while a caller walks the result.
 */
#include <utility>

#include "core/interfaced_object.h"
#include "view/browser/rp_browser.h"

namespace tw::view {

namespace {

class TBbhIterator : public core::TMyInterfacedObject, public core::IIterator {
 public:
  explicit TBbhIterator(std::vector<model::TBbh> units) : TMyInterfacedObject(true), units_(std::move(units)) {}
  bool HasNext() override { return next_ < units_.size(); }
  // The pointer leads into units_, so it is good only while the iterator lives; past the end the
  // result is null.
  void* Next() override { return next_ < units_.size() ? &units_[next_++] : nullptr; }

 private:
  std::vector<model::TBbh> units_;
  size_t next_ = 0;
};

}  // namespace

core::Ref<core::IIterator> MakeBbhIterator(std::vector<model::TBbh> units) {
  return core::Ref<core::IIterator>(new TBbhIterator(std::move(units)));
}

}  // namespace tw::view
