#pragma once
// The script unit "RpTask": the task, its reports, cells, data and drawings, the workspace,
// code dictionaries, the unit-code format, the installed tasks and the server connection.
#include "script/script_units.h"

namespace tw::script {

class TScriptUnit_rpTask : public TScriptUnit {
 public:
  TScriptUnit_rpTask();

 private:
  void BuildClasses(se::Unit& unit);
};

}  // namespace tw::script
