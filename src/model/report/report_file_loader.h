#pragma once
// TReportLoader binds the report file reader to the report model: it makes a TDataReport or
// TReport2 from the head's type word and turns every style, cell, header, formula, option and
// block of the file into the report's state. Cells come from the cell factory of the report's
// host (the task); without a host the built-in kinds are used.
//
// The loader keeps one reference on each style-pool entry of the file's style lines while it
// lives (or until the next style section); each cell holds its own.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/file/report_loader.h"

namespace tw::model {

class IReportHost;
class TCell;
class TReport;
struct TResEntry;

// A cell of a type word made by the host's cell factory (built-in kinds without one), with the
// report as its report. Raises "未知的表元类型:" followed by the word when no kind makes one.
std::unique_ptr<TCell> CreateReportCell(TReport& report, const std::string& typeWord,
                                        const std::string& propText);

class TReportLoader : public TAbstractReportLoader {
 public:
  // host: the task whose cell factory makes the cells and which the report is given to; none
  // for a report on its own.
  explicit TReportLoader(IReportHost* host = nullptr);
  ~TReportLoader() override;

  // Loads a file and hands out the report; raises (and keeps nothing) on a failure.
  std::unique_ptr<TReport> Load(const std::string& fileName);
  // The report of the last complete load; the caller owns it.
  std::unique_ptr<TReport> TakeReport();

 protected:
  // The report for a type word: "xxb" and "basic" a data report, "planar" a variable-length
  // one; none for other words. A task's loader makes its own kinds first.
  virtual std::unique_ptr<TReport> MakeReport(const std::string& typeWord);
  TReport& Report() const { return *Report_; }

  bool CreateReport(const std::string& typeWord) override;
  void ForgetReport() override;
  void SetHead(const std::string& name, const std::string& caption, std::string_view headText,
               const std::string& hash, const std::string& group,
               const std::string& alias) override;
  void ReadStyles(const std::string& attrs) override;
  void SetSize(int rowCount, int colCount) override;
  void SetLayout(const TReportLayout& layout) override;
  void AddCell(const TCellEntry& cell, const std::string& propText) override;
  void AddHeader(const THeaderRect& rect, int styleIndex, const std::string& typeLetter,
                 int length, int decimals, const std::string& propText,
                 const std::string& name) override;
  void AddAuditItem(std::unique_ptr<TAuditItem> item) override;
  void AddCellExp(const std::string& cellName, const std::string& type,
                  const TCellExp& exp) override;
  void SetOption(const std::string& optionText) override;
  void KeepSection(const std::string& line, std::string_view content) override;
  void AddCharts(const std::string& text) override;
  void EndLoad() override;

 private:
  // A cell made for the type with its data settings, style and property text applied.
  std::unique_ptr<TCell> MakeCell(std::string_view typeLetter, const std::string& name,
                                  int length, int decimals, int styleIndex,
                                  const std::string& propText);
  // MakeCell through the report's cell factory.
  std::unique_ptr<TCell> MakeFactoryCell(std::string_view typeLetter, const std::string& name,
                                         int length, int decimals, TResEntry* style,
                                         const std::string& propText);
  void ReleaseStyles();
  void ReadPlanarOptions(const std::string& optionText);
  void ReadColorPlan(const std::string& text);
  void ShowCharts();
  // Hands an "<initdata>" section to the report's plans; false (section kept as text) when no
  // plan kind takes it or its plan does not load.
  bool TakeInitDataSection(std::string_view content);

  IReportHost* Host_;
  std::unique_ptr<TReport> Report_;
  std::vector<TResEntry*> Interned_;
  // Whether the report's cell factory makes the built-in data cells; -1 not asked yet.
  int BuiltInDataCells_ = -1;
};

}  // namespace tw::model
