#include "core/interfaced_object.h"

namespace tw::core {

TMyInterfacedObject::TMyInterfacedObject() {
  InitObject();
  counted_ = false;
}

TMyInterfacedObject::TMyInterfacedObject(bool counted) {
  InitObject();
  counted_ = counted;
}

TMyInterfacedObject::~TMyInterfacedObject() = default;

int TMyInterfacedObject::AddRef() { return refCount_.fetch_add(1) + 1; }

int TMyInterfacedObject::Release() {
  int count = refCount_.fetch_sub(1) - 1;
  // The count of a counted object belongs to its references: the last one frees it.
  if (count == 0 && counted_) delete this;
  return count;
}

TMyInterfacedObject* InterfaceToObject(IInterface* ref) {
  if (!ref) return nullptr;
  auto* base = dynamic_cast<IMyInterfacedObject*>(ref);
  return base ? base->GetImplementingObject() : nullptr;
}

}  // namespace tw::core
