#pragma once
// A receiver of audit results that keeps every result as one comparable line:
//   "notnull REPORT CELL..."
//   "exp REPORT TAG LEFT RIGHT DIFFERENCE NOTE CELL..."
//   "rows REPORT FAILED KEY;KEY..."
// and the record number ("bk") of every formula result.
#include <string>
#include <vector>

#include "core/string_map.h"
#include "engine/audit/audit_results.h"
#include "model/report/audit_item.h"

namespace tw::testing {

class AuditLines : public engine::IOutputAuditInfo {
 public:
  int AddRef() override { return 1; }
  int Release() override { return 1; }
  void AddExpResult(model::TAuditItem* item, int, const std::string& report,
                    const std::string& left, const std::string& right,
                    const std::string& difference, const std::vector<std::string>& cells,
                    const core::TStringMap& info) override {
    std::string line = "exp " + report + " " + item->AuditTag() + " " + left + " " + right + " " +
                       difference + " " + info.getValueDef("infostr", "");
    for (const std::string& cell : cells) line += " " + cell;
    lines.push_back(line);
    records.push_back(info.getValueDef("bk", ""));
  }
  void AddNotNullResult(const std::string& report, const std::vector<std::string>& cells,
                        const core::TStringMap&) override {
    std::string line = "notnull " + report;
    for (const std::string& cell : cells) line += " " + cell;
    lines.push_back(line);
  }
  void AddPlanarResult(const std::string&, int, engine::TAuditKindSet,
                       const core::TStringMap&) override {}
  void AddRowResult(const std::string& report, int failed, engine::TAuditKindSet,
                    const engine::TPlanarAuditAllResultList& rows,
                    const core::TStringMap&) override {
    lines.push_back("rows " + report + " " + std::to_string(failed) + " " +
                    engine::JoinRowResultTexts(rows, ";"));
  }

  std::vector<std::string> lines;
  std::vector<std::string> records;  // "bk" of every formula result
};

}  // namespace tw::testing
