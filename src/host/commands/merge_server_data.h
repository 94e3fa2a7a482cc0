#pragma once
// The merge choice of a submission that meets data another user submitted meanwhile: the
// server's package of the current unit and the package this user saw (the base) are read into
// separate copies of the task data, and the user takes the server's side into the local data cell
// by cell and row by row, what only the server's side changed since the base ticked.
#include <map>
#include <string>

namespace tw::view {
class TRpWorkSpace;
}

namespace tw::host {

// What the person reads before the merge form when the package seen cannot be had.
inline constexpr const char* kUnknownMergeBase =
    "无法确定合并的基准数据(本机保存的上次看到的服务器数据已丢失或损坏)，无法判断哪些数据是其他人修改的。\r\n"
    "下面列出服务器数据与本地数据的每一处不同，均标为[双方修改]，请逐项选择要采用服务器数据的项目。";

// Reads packageFile (the unit's server data) and baseFile (the package seen; "": unknown) beside
// the local data and shows the merge form; true when the user confirmed, the chosen values then
// written into the local data, the reports whose figures now differ from the server's marked as
// changed, the server's figure digests (UnitFigureDigests) given in serverFigures, and the views
// refreshed. The local data are never touched by the reading itself, also when it fails.
bool MergeServerData(view::TRpWorkSpace& ws, const std::string& packageFile, const std::string& baseFile = "",
                     std::map<std::string, std::string>* serverFigures = nullptr);

}  // namespace tw::host
