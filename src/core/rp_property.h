#pragma once
// TRpProperty: the plug-in's global property map (name=value lines, "\r\n" between items),
// locked for use from any thread. The host loads it from its file at start and writes it back
// at unload; the toolkit keeps band visibility in it.
#include "core/string_map.h"

namespace tw::core {

class TRpProperty : public TStringMap {
 public:
  TRpProperty();
};

// The process's one map, made on first use.
TRpProperty& GetRpProperty();

}  // namespace tw::core
