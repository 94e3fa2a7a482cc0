#include "core/rp_property.h"

namespace tw::core {

TRpProperty::TRpProperty() : TStringMap("\r\n", "=", true) {}

TRpProperty& GetRpProperty() {
  static TRpProperty map;
  return map;
}

}  // namespace tw::core
