#pragma once
// The script unit "Rpsystem": the print-option record and its enumerations, the printer, the
// string map TStringMap, and the system functions (files, folders, registry, processes, texts, encodings,
// time).
#include "script/script_units.h"

namespace tw::script {

class TScriptUnit_SYSTEM : public TScriptUnit {
 public:
  TScriptUnit_SYSTEM();

 private:
  void BuildTypes(se::Unit& unit);
  void BuildStringMap(se::Unit& unit);
};

// The functions and root-key constants of the unit, in their registration order.
void AddSystemFunctions(se::Unit& unit);
// The class TPrinter over the process's printer, and the function Printer that hands it out.
void AddPrinterClass(se::Unit& unit);
void AddPrinterFunction(se::Unit& unit);

}  // namespace tw::script
