#pragma once
// Copies of the unit packages a control saw on the server (downloaded, sent, or merged), kept in
// the plug-in folder's "seen" sub-folder under the package's digest, so that a merge finds what
// each side changed since, also after a restart. Programs sharing the folder share the copies: a
// digest names one package whoever keeps it. The server's answer gathered from several stored
// packages (its head naming the latest of them) is kept under that digest and its own, and is
// the base of that digest before the package itself (which may hold only some reports). A copy
// is written whole (synced before it takes its name), checked against its digest whenever it is
// read, and kept while what unit_standing.h names (the record of every server and account, the
// claims of living programs) or a back-up copy in the upload list whose figures the server has not
// taken names it: the folder follows the units, periods, programs and copies held, not the days.
#include <string>

namespace tw::host {

class TUnitStanding;

// Keeps a copy of packageFile as the package of the seen mark (SeenDataMark, ServerDataMark), and
// lets go of the copies nothing names any more (standing: the owner that knows what is named; the
// mark's own digest is always kept). syncedCopy: packageFile is synced on the plug-in folder's
// disk and may take the copy's name itself. Never raises: false when the copy could not be
// written whole (logged), a later merge then being told its base is unknown.
bool KeepSeenPackage(const std::string& mark, const std::string& packageFile, TUnitStanding* standing = nullptr,
                     bool syncedCopy = false);

// The kept copy of the package of the digest, when it reads back as that digest; "" when there
// is none or it is torn (a copy cut short is no base).
std::string SeenPackageFileOf(const std::string& digest);

// Whether a copy of the digest's package is in the folder (under its own name or as the server's
// gathered answer), whole or not: a record names no base whose copy is not there. localFolder:
// the folder's local path, with its closing "/".
bool HasSeenCopy(const std::string& localFolder, const std::string& digest);

// The same for a seen mark, when the mark is the unit's (bbq, id, type): a package seen of
// another unit or period is no base of this one's.
std::string SeenPackageFile(const std::string& mark, const std::string& bbq, const std::string& id,
                            const std::string& type);

// The kept copies that are the file at the local path under another name (the base copy of a
// confirmed upload is its copy in the upload list) get bytes of their own: that file is about to
// be emptied in place. False when one could not.
bool KeepCopiesApartFrom(const std::string& localPath);

}  // namespace tw::host
