#pragma once
// The script unit "Classes": TPersistent, TIntList, TList, TStream and TFileStream, TStrings and
// TStringList, THttpSession, and the file-mode constants.
#include "script/script_units.h"

namespace vcl {
class TStringList;
}

namespace tw::script {

class TScriptUnit_Classes : public TScriptUnit {
 public:
  TScriptUnit_Classes();

 private:
  void BuildIntList(se::Unit& unit);
  void BuildObjectList(se::Unit& unit);
  void BuildStreams(se::Unit& unit);
  void BuildStrings(se::Unit& unit);
  void BuildHttpSession(se::Unit& unit);
};

// Replaces the target's lines by the source's; line objects added by scripts are copied, objects
// of program lists only into a list that does not free its objects.
void AssignLines(vcl::TStringList& target, const vcl::TStringList& source);

}  // namespace tw::script
