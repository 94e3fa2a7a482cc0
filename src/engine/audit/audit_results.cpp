/*
 * Supplies the small helpers around audit results: kind-set tests, collecting and joining failed
 * rows, and the display switch.
 */
#include "engine/audit/audit_results.h"

namespace tw::engine {

bool AuditKindInSet(TAuditKindSet kinds, int kind) {
  // The range test comes before the shift. For the set 3, kind 1 gives 3 & 2 and is in; kind 2
  // gives 3 & 4, zero, and is out.
  return kind >= 0 && kind <= 7 && (kinds & (1u << kind)) != 0;
}

int TPlanarAuditAllResultList::Add(int recNo, std::string keyText) {
  Items_.push_back({recNo, std::move(keyText)});
  return 0;
}

std::string JoinRowResultTexts(const TPlanarAuditAllResultList& list,
                               const std::string& separator) {
  std::string out;
  bool any = false;
  for (int i = 0; i < list.Count(); ++i) {
    const std::string& text = list.Item(i).keyText;
    if (text.empty()) continue;
    // Texts "a", "" and "b" with separator "," give "a,b".
    if (any) out += separator;
    out += text;
    any = true;
  }
  return out;
}

bool TAuditInfoMgr::QueryShowOption(TAuditShowPart part) const {
  return OnQueryShowOption ? OnQueryShowOption(part) : true;
}

std::unique_ptr<TCheckResultItem> NewCheckResultItem() {
  return std::make_unique<TCheckResultItem>();
}

}  // namespace tw::engine
