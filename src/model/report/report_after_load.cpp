/*
 * Runs the two steps that need a finished load: the audit manager's batch items are expanded, then
 * the background picture is read from disk. Each step returns early when its inputs are absent, so
 * a report without an audit manager still gets its picture.
 */
#include "model/report/report_after_load.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formula/cell_ranges.h"
#include "model/report/report.h"
#include "model/report/report_host.h"
#include "model/report/report_managers.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/picture.h"

namespace tw::model {

namespace {

// A loaded picture whose handles go with the last reference.
struct TOwnedPicture {
  // A copy would free the same handles twice, so the struct is built once, in place, by
  // make_shared.
  win::Picture picture;
  ~TOwnedPicture() { win::FreePicture(picture); }
};

void ExpandBatchItems(TReport& report) {
  IReportAuditMgr* audit = report.GetAuditMgr();
  if (!audit) return;
  // A cell of an area counts where a cell begins, in the named report or else in this one.
  const engine::CellFilter origins = [&report](const std::string& name, int row, int col) {
    TReport* owner = name.empty() ? nullptr : report.FindReport(name);
    return (owner ? owner : &report)->IsCellOrigin(row, col);
  };
  // Both callbacks hold references to locals, so they are valid only while this call runs.
  audit->ExpandBatchItems(
      [&origins](const std::string& expression, std::vector<std::string>* values) {
        engine::ExpandBracketTemplate(expression, values, origins);
      });
}

void LoadBackgroundPicture(TReport& report) {
  TRpBkPicInfo& background = report.BackgroundPicture;
  const std::string folder = report.Host().TaskFolder();
  if (background.fileName.empty() || folder.empty()) return;
  const std::optional<std::string> path =
      text::ConfineName(folder + "\\_Resource", background.fileName);
  if (!path || !vcl::FileExists(*path)) return;
  win::Picture loaded = win::LoadPictureFile(text::LocalPath(*path));
  if (loaded.kind == win::PictureKind::None) return;
  auto owned = std::make_shared<TOwnedPicture>();
  owned->picture = loaded;
  // The aliasing pointer shows the inner picture but shares the count of its owner, so the last
  // user frees the handles.
  background.picture = std::shared_ptr<const win::Picture>(owned, &owned->picture);
}

}  // namespace

void PrepareReportAfterLoad(TReport& report) {
  ExpandBatchItems(report);
  LoadBackgroundPicture(report);
}

}  // namespace tw::model
