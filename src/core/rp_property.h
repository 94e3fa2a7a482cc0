#pragma once
// TRpProperty: the plug-in's global property map (name=value lines, "\r\n" between items),
// locked for use from any thread. The host loads it from its file at start and writes it back
// at unload; the toolkit keeps band visibility in it.
#include <functional>
#include <string>

#include "core/string_map.h"

namespace tw::core {

class TRpProperty : public TStringMap {
 public:
  TRpProperty();
};

// The process's one map, made on first use.
TRpProperty& GetRpProperty();

// Sets the property and writes it to the settings file at once, so that another program started
// meanwhile reads it (the host installs the writer; without one the map alone keeps it).
void SetPropertyAtOnce(const std::string& name, const std::string& value);
void SetPropertyWriter(std::function<void(const std::string& name, const std::string& value)> writer);

}  // namespace tw::core
