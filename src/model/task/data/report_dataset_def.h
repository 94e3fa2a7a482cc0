#pragma once
// The record set of a data report: its fields (the unit key, the tags, one field per data cell,
// detail fields of picture and attachment cells) and its index tags, and the rows a unit gets.
// One definer serves every report of a task; only the unit-code width comes from the task.
#include <string>
#include <string_view>

#include "core/ref.h"

namespace tw::model {

class IDataset;
class TReport;
class TReport2;

// Number of key and tag fields before the first cell field: 6 for the unit information table
// ("xxb") and variable-length reports ("planar"), 5 for the others.
int ReportFieldOffset(const std::string& reportType);

class TDefineRpDataset {
 public:
  // useridLen: the task option "useridLen" (18 when the task sets none). cellsInCache: the
  // reports are defined right after they are read, so their cells need not be asked for ahead.
  explicit TDefineRpDataset(int useridLen = 18, bool cellsInCache = false)
      : UseridLen_(useridLen), CellsInCache_(cellsInCache) {}
  int UseridLen() const { return UseridLen_; }

  // A new empty record set from the registered data-set factory; raises when none is
  // registered.
  static core::Ref<IDataset> CreateDataset();
  // Adds the report's fields and index tags; with passFile the file name goes to the record
  // set. Raises "rpt is nil" / "iset is nil" for a missing report or record set.
  void DefineFields(TReport* report, IDataset* dataset, bool passFile,
                    const std::string& fileName) const;
  // "MAININDEX" (and "TREEINDEX" for the information table).
  void DefineIndexes(TReport& report, IDataset& dataset) const;
  // The field names of the named cells that are data cells of the report, joined with "+". The
  // names are separated by "," when the text has one, else by ";".
  static std::string KeyCellFields(TReport& report, const std::string& cellNames);
  // Field type of a data cell's type letter: A and G are memos, T is text, others unchanged.
  static char MapDataType(char letter) {
    return letter == 'A' || letter == 'G' ? 'M' : letter == 'T' ? 'C' : letter;
  }
  // Makes the folder of a record set's file; the reports of a task share one, made once.
  void ForceFolderOf(std::string_view fileName) const;

 private:
  bool InForcedFolder(std::string_view fileName) const;
  void DefineIndexes(TReport& report, IDataset& dataset, TReport2* planar, bool xxb) const;

  int UseridLen_;
  bool CellsInCache_;
  mutable std::string ForcedFolder_;
};

// Writes a unit's key into the current row: "BBQ", "USERID", "BTYPE", "SHTAG" and "OPTION"
// (ten blanks each) and, when the record set has it, "ISHJ" ("1" for a total row, else "0").
void FillBbhRow(IDataset& dataset, const std::string& bbq, const std::string& id,
                const std::string& type, bool totalRow);
// Appends a row for a unit filled as above; posts it when asked.
void AppendBbhRow(IDataset& dataset, const std::string& bbq, const std::string& id,
                  const std::string& type, bool totalRow, bool post);
// A field that only some record sets have ("USERNAME" and "UPID" are the information table's;
// a table without a unit-name cell has no "USERNAME"): read as '' and not written when absent.
std::string FieldIfAny(IDataset& dataset, const char* name);
void SetFieldIfAny(IDataset& dataset, const char* name, const std::string& value);

}  // namespace tw::model
