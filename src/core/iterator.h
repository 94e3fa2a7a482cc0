#pragma once
// IIterator: forward iteration over items handed out as pointer-sized values.
#include "core/ref.h"

namespace tw::core {

class IIterator : public virtual IInterface {
 public:
  // True while items remain.
  virtual bool HasNext() = 0;
  // The current item, then advances.
  virtual void* Next() = 0;
  // A spare slot; iterators that have nothing to do here leave it empty.
  virtual void ReservedOp5() {}
};

}  // namespace tw::core
