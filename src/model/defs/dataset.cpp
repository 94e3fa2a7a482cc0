#include "model/defs/dataset.h"

#include "core/exception.h"
#include "platform/text/gbk.h"
#include "model/defs/mem_table.h"

namespace tw::model {

std::string UpperFieldName(std::string_view name) {
  for (const char c : name)
    if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80)
      return text::AnsiUpperCase(name);
  return std::string(name);
}

namespace {
core::Ref<IDatasetFactory>& FactorySlot() {
  static core::Ref<IDatasetFactory> factory;
  return factory;
}
}  // namespace

void IDataset::ReservedRaise51() { throw core::Exception("to do"); }

void SetDatasetFactory(core::Ref<IDatasetFactory> factory) { FactorySlot() = std::move(factory); }

core::Ref<IDatasetFactory> GetDatasetFactory() {
  auto& slot = FactorySlot();
  // The in-memory table is the factory unless another one was registered.
  if (!slot) slot = core::Ref<IDatasetFactory>(new TMemTabDataFactory());
  return slot;
}

void ClearRpDataValues(IRpData* data) {
  if (data) data->ClearValues();
}

}  // namespace tw::model
