#pragma once
// The script unit "Gui": script forms built from markup (TScriptForm), classes over forms and
// controls with the common base TWindow, and the dialog functions (message boxes, a yes/no
// question, an input prompt, folder and file dialogs).
#include "script/script_units.h"

namespace tw::script {

class TScriptUnit_GUI : public TScriptUnit {
 public:
  TScriptUnit_GUI();

 private:
  void BuildTypes(se::Unit& unit);
  void BuildScriptForm(se::Unit& unit);
  void BuildControls(se::Unit& unit);
  void BuildForm(se::Unit& unit);
  void BuildProgressBar(se::Unit& unit);
  void BuildWindow(se::Unit& unit);
  void BuildFunctions(se::Unit& unit);
};

}  // namespace tw::script
