#pragma once
// Copies of the unit packages a control saw on the server (downloaded, sent, or merged), kept in
// the plug-in folder's "seen" sub-folder under the package's digest, so that a merge finds what
// each side changed since, also after a restart. Programs sharing the folder share the copies: a
// digest names one package whoever keeps it. Copies nobody used for a month are let go.
#include <string>

namespace tw::host {

// Keeps a copy of packageFile as the package of the seen mark (SeenDataMark, ServerDataMark).
// Never raises: a copy that cannot be made only leaves a later merge without its base.
void KeepSeenPackage(const std::string& mark, const std::string& packageFile);

// The kept copy of the package of the seen mark, when the mark is the unit's (bbq, id, type): a
// package seen of another unit or period is no base of this one's. "" when there is none.
std::string SeenPackageFile(const std::string& mark, const std::string& bbq, const std::string& id,
                            const std::string& type);

}  // namespace tw::host
