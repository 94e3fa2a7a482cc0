#pragma once
// The merge choice of a submission that meets data another user submitted meanwhile: the
// server's package of the current unit is read into a separate copy of the task data and the
// user takes server values into the local data cell by cell.
#include <string>

namespace tw::view {
class TRpWorkSpace;
}

namespace tw::host {

// Reads packageFile (the unit's server data) beside the local data and shows the merge form;
// true when the user confirmed, the chosen values then written into the local data, the
// reports that received server data marked as changed and the views refreshed. The local data
// are never touched by the reading itself, also when it fails.
bool MergeServerData(view::TRpWorkSpace& ws, const std::string& packageFile);

}  // namespace tw::host
