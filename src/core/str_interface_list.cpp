#include "core/str_interface_list.h"

namespace tw::core {
namespace {

// The list owns one holder per entry; freeing the holder releases the reference.
class InterfaceHolder : public vcl::TObject {
 public:
  explicit InterfaceHolder(Ref<IInterface> ref) : ref(std::move(ref)) {}
  Ref<IInterface> ref;
};

}  // namespace

TStrInterfaceList::TStrInterfaceList() : vcl::TStringList(true) {}

TStrInterfaceList::~TStrInterfaceList() { Clear(); }

int TStrInterfaceList::AddInterface(std::string_view name, const Ref<IInterface>& ref) {
  return AddObject(name, new InterfaceHolder(ref));
}

Ref<IInterface> TStrInterfaceList::GetInterface(int index) const {
  auto* holder = dynamic_cast<InterfaceHolder*>(Objects(index));
  return holder ? holder->ref : Ref<IInterface>();
}

}  // namespace tw::core
