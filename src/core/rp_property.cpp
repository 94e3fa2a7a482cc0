/*
 * Keeps one property map and one optional writer callback for the process, both made on first use;
 * setting a property at once updates the map, then passes the same pair to the writer.
 */
#include "core/rp_property.h"

namespace tw::core {

TRpProperty::TRpProperty() : TStringMap("\r\n", "=", true) {}

TRpProperty& GetRpProperty() {
  static TRpProperty map;
  return map;
}

namespace {

std::function<void(const std::string&, const std::string&)>& Writer() {
  static std::function<void(const std::string&, const std::string&)> writer;
  return writer;
}

}  // namespace

void SetPropertyAtOnce(const std::string& name, const std::string& value) {
  GetRpProperty().setValue(name, value);
  // Calling an empty std::function would throw, so without a writer only the map changes.
  if (Writer()) Writer()(name, value);
}

void SetPropertyWriter(std::function<void(const std::string&, const std::string&)> writer) {
  Writer() = std::move(writer);
}

}  // namespace tw::core
