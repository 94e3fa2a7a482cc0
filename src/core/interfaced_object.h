#pragma once
// TMyInterfacedObject: the base of the program's interface-implementing classes. A counted
// object frees itself on the last release; an uncounted one (the plain constructor) ignores the
// count, so that an owner can keep and free it while handing out references.
#include <atomic>

#include "core/ref.h"
#include "platform/vcl/object.h"

namespace tw::core {

class TMyInterfacedObject;

// The interface through which a reference finds its implementing object.
class IMyInterfacedObject : public virtual IInterface {
 public:
  virtual TMyInterfacedObject* GetImplementingObject() = 0;
};

class TMyInterfacedObject : public vcl::TObject, public virtual IMyInterfacedObject {
 public:
  // Uncounted: the owner frees the object.
  TMyInterfacedObject();
  // counted = true: the last Release frees the object.
  explicit TMyInterfacedObject(bool counted);
  ~TMyInterfacedObject() override;
  TMyInterfacedObject(const TMyInterfacedObject&) = delete;
  TMyInterfacedObject& operator=(const TMyInterfacedObject&) = delete;

  int AddRef() override;
  int Release() override;
  TMyInterfacedObject* GetImplementingObject() override { return this; }

  int RefCount() const { return refCount_.load(); }
  bool Counted() const { return counted_; }

 protected:
  // Hook run by both constructors before the counted flag is set (the base does nothing).
  virtual void InitObject() {}

 private:
  std::atomic<int> refCount_{0};
  bool counted_ = false;
};

// The object behind a reference that supports IMyInterfacedObject; nullptr for an empty
// reference or one without that interface.
TMyInterfacedObject* InterfaceToObject(IInterface* ref);

}  // namespace tw::core
