#pragma once
// The merge choice of a submission that meets data another user submitted meanwhile: the
// server's package of the current unit and the package this user saw (the base) are read into
// separate copies of the task data, and the user takes the server's side into the local data cell
// by cell and row by row, what only the server's side changed since the base ticked.
#include <map>
#include <set>
#include <string>

#include "core/exception.h"

namespace tw::view {
class TRpWorkSpace;
}

namespace tw::host {

// What the person reads before the merge form when the package seen was kept and its copy cannot
// be had (gone or torn). Every difference in a report she changed is listed as changed by both;
// one in a report she did not change is the server's.
inline constexpr const char* kUnknownMergeBase =
    "无法确定合并的基准数据(本机保存的上次看到的服务器数据已丢失或损坏)，无法判断哪些数据是其他人修改的。\r\n"
    "下面列出服务器数据与本地数据的每一处不同：在您修改过的报表中均标为[双方修改]，请逐项选择要采用服务器数据的项目；"
    "在您没有修改过的报表中标为[服务器修改]，采用服务器数据。";
// The same when no package of the server's was ever seen for her figures (the unit added afresh,
// a back-up copy made so): nothing was kept, so nothing is lost.
inline constexpr const char* kNoMergeBase =
    "无法确定合并的基准数据(本单位本期的数据不是从服务器下载的，也没有上报成功过，本机没有可作为基准的服务器数据)，"
    "无法判断哪些数据是其他人修改的。\r\n"
    "下面列出服务器数据与本地数据的每一处不同：在您修改过的报表中均标为[双方修改]，请逐项选择要采用服务器数据的项目；"
    "在您没有修改过的报表中标为[服务器修改]，采用服务器数据。";

// What she reads when the server's package of the unit was made on another shape of the task
// than the one open (the task published again, or the figures submitted on an earlier
// publication): its figures cannot be matched cell by cell, so nothing is merged.
inline constexpr const char* kServerPackageOfAnotherShape =
    "服务器上本单位的数据是按另一次发布的任务填报的，报表的格式与本机打开的任务不同，无法合并，数据没有上报。\r\n"
    "请重新打开任务(服务器上的任务可能已经重新发布)，装入本地保存的数据，核对后再上报；"
    "如果本机打开的已经是服务器上发布的任务，上报时请选择“上报”。";
// Raised by MergeServerData for such a package, with that text.
struct TServerPackageOfAnotherShape : core::Exception {
  TServerPackageOfAnotherShape() : core::Exception(kServerPackageOfAnotherShape) {}
};

// What a merge stands on beside the server's package.
struct TMergeBase {
  // The package the person's figures stand on; "": it cannot be had.
  std::string file;
  // Without a file: none was ever seen (true), or its copy is gone or torn (false).
  bool neverKept = false;
  // The reports (upper-case) whose figures she changed since the server gave or took them, or
  // the unit started (nullptr: any may hold her change). Another report's figures are none of
  // hers (a table carried from another period): every difference there is the server's.
  const std::set<std::string>* herReports = nullptr;
};

// Reads packageFile (the unit's server data) and the base beside the local data and shows the
// merge form (a server package of another shape than the task's raises
// TServerPackageOfAnotherShape before the form); true when the user confirmed, the chosen values
// then written into the local data, the reports whose figures now differ from the server's
// marked as changed, the server's figure digests (UnitFigureDigests) given in serverFigures,
// and the views refreshed. The local data are never touched by the reading itself, also when it
// fails.
bool MergeServerData(view::TRpWorkSpace& ws, const std::string& packageFile, const TMergeBase& base = {},
                     std::map<std::string, std::string>* serverFigures = nullptr);

}  // namespace tw::host
