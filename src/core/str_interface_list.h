#pragma once
// TStrInterfaceList: a string list whose entries hold counted interface references. Deleting
// or clearing an entry (also by destruction) releases its reference.
#include <string_view>

#include "core/ref.h"
#include "platform/vcl/string_list.h"

namespace tw::core {

class TStrInterfaceList : public vcl::TStringList {
 public:
  TStrInterfaceList();
  ~TStrInterfaceList() override;

  // Adds the name with the reference (the list takes one count). Returns the index.
  int AddInterface(std::string_view name, const Ref<IInterface>& ref);
  // The reference at an index (empty for an entry added without one).
  Ref<IInterface> GetInterface(int index) const;
};

}  // namespace tw::core
