#include "model/defs/dataset.h"

#include "core/exception.h"
#include "platform/text/gbk.h"
#include "model/defs/mem_table.h"

namespace tw::model {

std::string UpperFieldName(std::string_view name) {
  std::string upper;
  AppendUpperFieldName(&upper, name);
  return upper;
}

void AppendUpperFieldName(std::string* text, std::string_view name) {
  const size_t start = text->size();
  text->append(name);
  for (char *p = text->data() + start, *end = text->data() + text->size(); p != end; ++p) {
    // A double-byte character's trail byte may look like a letter: the GBK folding decides.
    if (static_cast<unsigned char>(*p) >= 0x80) {
      text->replace(start, std::string::npos, text::AnsiUpperCase(name));
      return;
    }
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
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
