#pragma once
// TPersistent.Assign over the natives of the units: string lists, fonts, pens, brushes and
// bitmaps copy from a source of the same kind; any other pair raises
// "Cannot assign a <source class> to a <target class>".
#include <string>

namespace se {
class CallContext;
}

namespace tw::script {

void AssignPersistent(se::CallContext& call, const std::string& sourceParam);

}  // namespace tw::script
