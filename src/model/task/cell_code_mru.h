#pragma once
// The codes recently typed into a task's code cells, kept per cell in the task folder's
// "_mru\codemru.ini": one section per cell (report name, ".", the cell's id) holding its code
// group ("codeGrpName"), up to five codes newest first ("codes") and its name ("cellName").
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw::core {
class TIniFile;
}

namespace tw::model {

class TContextCell;

class TCellCodeMRUMgr {
 public:
  TCellCodeMRUMgr();
  ~TCellCodeMRUMgr();
  TCellCodeMRUMgr(const TCellCodeMRUMgr&) = delete;
  TCellCodeMRUMgr& operator=(const TCellCodeMRUMgr&) = delete;

  // Drops every item and opens folder\_mru\codemru.ini (the "_mru" folder is made when
  // missing) and reads its sections. False when there is no usable file: codes recorded
  // afterwards stay in memory only.
  bool OpenInFolder(const std::string& folder);
  // The cell's recent codes joined by ","; '' for a cell that keeps none or whose code group
  // changed since.
  std::string GetCodes(const TContextCell& cell) const;
  // Records the codes of a text (a "," list or one code) for the cell, newest first; an empty
  // text empties the cell's list. The cell's section is written at once.
  void AddCode(const TContextCell& cell, const std::string& code);

 private:
  struct TItem {
    std::vector<std::string> Codes;
    std::string ReportName, CellId, CodeGroup, CellName;
  };

  std::unique_ptr<core::TIniFile> File_;
  std::map<std::string, TItem> Items_;  // by section name
};

}  // namespace tw::model
