#pragma once
// TAbstractReportSaver writes a report file from what overridable operations supply; the report
// model supplies the report's cells, headers, audit items, formulas, layout and texts. Style and
// border texts are counted over all cells and headers: the most used text of each becomes line
// 0 (the default) and the others follow in case-blind text order, so a report writes each
// distinct style and border once and most cells name none.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/file/report_loader.h"

namespace vcl {
class TStream;
}

namespace tw::model {

class TCell;
class TAuditItem;
struct TCellExp;

// Where a cell stands: top-left grid position, spans, type letter (or kind word) and the
// length text ("length" or "length.decimals").
struct TCellPlacement {
  int row = 0, col = 0, rowSpan = 1, colSpan = 1;
  std::string typeLetter;
  std::string lengthText;
};

struct THeaderPlacement {
  THeaderRect rect;
  std::string name;
  std::string typeLetter;
  std::string lengthText;
};

// The head values besides "ID" and "version".
struct TReportHeadInfo {
  std::string name, caption, alias, group, hash, type;
};

class TAbstractReportSaver {
 public:
  TAbstractReportSaver();
  virtual ~TAbstractReportSaver();
  TAbstractReportSaver(const TAbstractReportSaver&) = delete;
  TAbstractReportSaver& operator=(const TAbstractReportSaver&) = delete;

  // Writes the whole file text to the stream.
  void SaveToStream(vcl::TStream& stream);
  // Copies an existing file to its name + "~.bak", builds the whole text in memory, then
  // replaces the file (written beside it and renamed): a failure leaves the old file.
  void SaveToFile(const std::string& fileName);

  // 0 for the default text, else 1 + its place among the other texts; 0 when absent.
  int StyleIndex(const std::string& styleText) const;
  int BorderIndex(const std::string& borderText) const;
  const std::string& DefaultStyleText() const { return DefaultStyle_; }
  const std::string& DefaultBorderText() const { return DefaultBorder_; }

 protected:
  // Each calls back once per item, in the report's order.
  virtual void ForEachCell(const std::function<void(TCell&)>& callback) = 0;
  virtual void ForEachHeader(const std::function<void(TCell&)>& callback) = 0;
  virtual void ForEachAuditItem(const std::function<void(const TAuditItem&)>& callback) = 0;
  // Every data cell with a formula record: name, formula type and the formulas.
  virtual void ForEachCellExp(
      const std::function<void(const std::string& name, const std::string& type,
                               const TCellExp& exp)>& callback) = 0;
  virtual void GetSize(int* rowCount, int* colCount) = 0;
  virtual TCellPlacement GetCellInfo(TCell& cell) = 0;
  virtual THeaderPlacement GetHeaderInfo(TCell& header) = 0;
  // The style line of a cell or header; '' when it has none.
  virtual std::string GetStyleText(TCell& cell) = 0;
  // The border line of a side (0 left, 1 top, 2 right, 3 bottom).
  virtual std::string GetBorderText(TCell& cell, int side) = 0;
  // Adds "ID" and "version" to the head text; the report model fills the head values (and may
  // add keys of its own after calling this).
  virtual void GetHeadInfo(std::string* headText, TReportHeadInfo* info);
  virtual TReportLayout GetLayout() = 0;
  virtual std::string GetOptionText() = 0;
  // Write the property text as one line (its own line breaks included).
  virtual void WriteCellContent(TCell& cell) = 0;
  virtual void WriteHeaderContent(TCell& header) = 0;
  virtual void AfterLayout() {}
  // Prepares the report for the other operations.
  virtual void BeginSave() = 0;
  // After the formulas: print sections and the retained-blocks text (no line end of its own).
  virtual void WriteExtraSections() {}
  // The chart block, after the line end that closes the extra sections.
  virtual void WriteCharts() {}
  virtual void WriteTail() {}

  // A text and CR LF / the text alone.
  void WriteLine(std::string_view text);
  void WriteText(std::string_view text);
  int RowCount() const { return RowCount_; }
  int ColCount() const { return ColCount_; }

 private:
  struct TTextCount {
    std::string text;
    int count = 0;
  };
  // Texts sorted case-blind, each once with its uses.
  using TCountList = std::vector<TTextCount>;
  static void CountText(TCountList& list, const std::string& text);
  // Moves the most used text out of the list into *defaultText (the first of equal counts);
  // an empty list leaves *defaultText.
  static void TakeDefault(TCountList& list, std::string* defaultText);
  static int IndexOf(const TCountList& list, const std::string& defaultText,
                     const std::string& text);
  void CountTexts();
  void WriteHead();
  void WriteTextSection(const char* tag, const std::string& defaultText, const TCountList& list);
  void WriteAudit();
  void WriteBody();
  void WriteCell(TCell& cell);
  void WriteHeader(TCell& header);
  void WriteExps();

  vcl::TStream* Stream_ = nullptr;
  int RowCount_ = 0;
  int ColCount_ = 0;
  std::string DefaultStyle_;
  std::string DefaultBorder_;
  TCountList Styles_;
  TCountList Borders_;
};

}  // namespace tw::model
