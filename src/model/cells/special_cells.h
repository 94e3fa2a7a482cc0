#pragma once
// The two special cells that a task's cell creator makes by kind word: the link-report cell
// ("linkrpt"), which shows another report of the task in its area, and the picture cell
// ("image"), which shows an image of the task. Both take their settings from the property text.
#include <memory>
#include <string>

#include "model/cell.h"
#include "model/cell_factory.h"
#include "model/cells/special_cell_task.h"

namespace win {
struct Picture;
}

namespace tw::model {

class TLinkRptCell : public TCell {
 public:
  explicit TLinkRptCell(ISpecialCellTask* task) : Task_(task) {}
  void Assign(const TCell& source) override;
  // The base settings, then "linkedrpt.name" (a leading "*" is removed and sets the star flag),
  // "CopyParColWidth" and "keepSelfRowHeight" ("true" or not; an absent key leaves the value).
  void SetPropText(const std::string& text) override;
  // The linked report draws itself in the cell's area.
  void DrawText(view::ICellCanvas&, const view::TRect&, float, uint32_t,
                const std::string&) override {}
  std::string GetCellType() const override { return "linkrpt"; }

  ISpecialCellTask* Task() const { return Task_; }
  const std::string& LinkedReportName() const { return LinkedReport_; }
  void SetLinkedReportName(const std::string& name) { LinkedReport_ = name; }
  bool Star() const { return Star_; }
  bool CopyParColWidth() const { return CopyParColWidth_; }
  bool KeepSelfRowHeight() const { return KeepSelfRowHeight_; }

 protected:
  std::unique_ptr<TCell> NewInstance() const override;

 private:
  ISpecialCellTask* Task_;
  std::string LinkedReport_;
  bool Star_ = false;
  bool CopyParColWidth_ = false;
  bool KeepSelfRowHeight_ = false;
};

class TPictureCell : public TCell {
 public:
  explicit TPictureCell(ISpecialCellTask* task) : Task_(task) {}
  void Assign(const TCell& source) override;
  // The base settings, then "imageid".
  void SetPropText(const std::string& text) override;
  // The task's image stretched over the rectangle; nothing when the task has no such image.
  void DrawText(view::ICellCanvas& canvas, const view::TRect& rect, float zoom, uint32_t flags,
                const std::string& text) override;
  std::string GetCellType() const override { return "image"; }

  ISpecialCellTask* Task() const { return Task_; }
  const std::string& ImageId() const { return ImageId_; }

 protected:
  std::unique_ptr<TCell> NewInstance() const override;

 private:
  ISpecialCellTask* Task_;
  std::string ImageId_;
};

// The task's creator of special cells, registered with its cell factory before reports load:
// "linkrpt" and "image" make the cells above, every other word none.
class TCellCreator : public ICellCreator {
 public:
  explicit TCellCreator(ISpecialCellTask* task) : Task_(task) {}
  std::unique_ptr<TCell> CreateCell(const std::string& typeWord,
                                    const std::string& second) override;
  // Its type words are longer than a letter.
  bool MakesDataCells() const override { return false; }

 private:
  ISpecialCellTask* Task_;
};

}  // namespace tw::model
