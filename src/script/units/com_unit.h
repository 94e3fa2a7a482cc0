#pragma once
// The script unit "COM". COM automation has no counterpart on this system: the interpreter
// itself knows the names ComVariant, ComVariantArray (variants), CreateOleObject and
// GetActiveOleObject (which raise a run-time error naming the function), so every script that
// uses them compiles; this unit only holds its place among the units.
#include "script/script_units.h"

namespace tw::script {

class TScriptUnit_Com : public TScriptUnit {
 public:
  TScriptUnit_Com() : TScriptUnit("COM") {}
};

}  // namespace tw::script
