#pragma once
// The report loader and saver a task uses for its reports. Both see the report's entry in the
// task: the saver takes the head values from it and writes the print sections before the
// retained blocks; the loader reads the print sections back into the report (they are
// rewritten on every save, so they are not retained) and lets the task make its own report
// kinds first.
#include <memory>
#include <string>

#include "model/report/report_file_loader.h"
#include "model/report/report_file_saver.h"

namespace tw::model {

// A report's entry in its task, as the task's reader and writer see it.
class IReportEntry {
 public:
  virtual ~IReportEntry() = default;
  virtual std::string GetRptType() = 0;
  virtual std::string GetRptName() = 0;
  virtual std::string GetCaption() = 0;
  virtual std::string GetAlias() = 0;
  virtual std::string GetGroup() = 0;
  virtual bool IsPlanar() = 0;
  // The task's own report kinds ("xxb", "RpType_View", "RPType_FormatCal"); none leaves the
  // word to the report loader.
  virtual std::unique_ptr<TReport> MakeTaskReport(const std::string& typeWord) = 0;
  // The analysis areas of an "<fxqs>" block (its content), kept by the entry.
  virtual void ReadAnalysisAreas(const std::string& content) = 0;
};

class TTaskReportLoader : public TReportLoader {
 public:
  TTaskReportLoader(IReportHost* host, IReportEntry& entry)
      : TReportLoader(host), Entry_(&entry) {}

 protected:
  std::unique_ptr<TReport> MakeReport(const std::string& typeWord) override;
  void KeepSection(const std::string& line, std::string_view content) override;

 private:
  IReportEntry* Entry_;
};

class TTaskReportSaver : public TReportSaver {
 public:
  TTaskReportSaver(TReport& report, IReportEntry& entry) : TReportSaver(report), Entry_(&entry) {}

 protected:
  // The base's values, then type word, name, caption, alias and group of the entry at the
  // moment of writing; the hash stays the report's.
  void GetHeadInfo(std::string* headText, TReportHeadInfo* info) override;
  // "<print>" and "<insertprint>" from the report's options, then the retained blocks.
  void WriteExtraSections() override;

 private:
  IReportEntry* Entry_;
};

}  // namespace tw::model
