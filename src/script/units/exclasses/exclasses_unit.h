#pragma once
// The script unit "ExClasses": outside databases (TADOConnection, TADODataSet, TDBField) and
// workbook files (TExcel, TSheet).
#include "script/script_units.h"

namespace tw::script {

class TScriptUnit_ADO : public TScriptUnit {
 public:
  TScriptUnit_ADO();

 private:
  void BuildField(se::Unit& unit);
  void BuildDataset(se::Unit& unit);
  void BuildConnection(se::Unit& unit);
  void BuildWorkbook(se::Unit& unit);
};

}  // namespace tw::script
