/*
 * Folds field names to upper case and holds the one registered data-set factory. FoldFieldName
 * sends names of eight bytes and more to FoldLongFieldName, which works on whole words and hands
 * over to FoldGbkFieldName when a byte is 0x80 or above. The factory sits in a function-local
 * static that GetDatasetFactory fills on demand.
 */
#include "model/defs/dataset.h"

#include <cstring>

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
  // Pointers are taken after the append, which may move the text; the new part is then folded in
  // place.
  const size_t start = text->size();
  text->append(name);
  FoldFieldName(text->data() + start, std::string_view(text->data() + start, name.size()));
}

// AnsiUpperCase keeps the length: it folds single-byte letters only.
void FoldGbkFieldName(char* out, std::string_view name) {
  const std::string upper = text::AnsiUpperCase(name);
  std::memcpy(out, upper.data(), upper.size());
}

void FoldLongFieldName(char* out, std::string_view name) {
  using namespace field_fold;
  const size_t n = name.size();
  const char* in = name.data();
  // Needs n >= 8. The tail word is tested apart because the loop reads whole words only: with 11
  // bytes it covers 0 to 7 and the tail 3 to 10.
  uint64_t high = Load<uint64_t>(in + n - 8);
  for (size_t at = 0; at + 8 <= n; at += 8) high |= Load<uint64_t>(in + at);
  if (high & kHigh) return FoldGbkFieldName(out, name);
  for (size_t at = 0; at + 8 <= n; at += 8) {
    const uint64_t upper = UpperWord(Load<uint64_t>(in + at));
    std::memcpy(out + at, &upper, 8);
  }
  // The last word may overlap the one before: its bytes fold to the same either way.
  const uint64_t last = UpperWord(Load<uint64_t>(in + n - 8));
  std::memcpy(out + n - 8, &last, 8);
}

void IDataset::AddFields(const std::vector<TFieldDef>& fields) {
  for (const TFieldDef& field : fields)
    AddField(field.name, field.type, field.size, field.decimals, field.flag);
}

namespace {
core::Ref<IDatasetFactory>& FactorySlot() {
  static core::Ref<IDatasetFactory> factory;
  return factory;
}
}  // namespace

void IDataset::ReservedRaise51() { throw core::Exception("to do"); }

// An empty reference brings the in-memory table back at the next GetDatasetFactory.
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
