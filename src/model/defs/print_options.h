#pragma once
// Print settings of a report ("<print>" block) and its settings for printing into pre-printed
// forms ("<insertprint>" block), read from and written to CR LF key=value texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::model {

inline constexpr uint8_t kPrintModeProportional = 0;
inline constexpr uint8_t kPrintModeFillScreen = 1;
inline constexpr uint8_t kPrintModeAutoFit = 2;

struct TrpfPrintOption {
  bool colorPrint = false;
  int marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
  bool vCenter = false;
  bool hCenter = false;
  uint8_t orient = 0;  // 1 landscape
  uint8_t printMode = kPrintModeFillScreen;
  long double printRate = 1.0L;
  long double previewRate = 1.0L;
  bool printZero = true;
  int pageType = 0;
  int pageWidth = 0, pageHeight = 0;
  std::string printerName;
  int rowsPerPage = 20;   // variable-length reports only
  int sumOnPerPage = 0;   // variable-length reports only
  std::string extra;      // not part of the print text
  int alwaysHead = 1;
  int multiPage = 0;
  int floatRowCount = 0, floatColCount = 0, fixRowCount = 0, fixColCount = 0;
  int inplacePlanarRowCount = 0;
  long double headerFontSizeRate = 1.0L;
  bool zoomHeaderFontSizeByViewRate = true;
  long double cellFontSizeRate = 1.0L;
  bool zoomCellFontSizeByViewRate = true;
  bool needPageNum = true;
  std::string noPrintRow;
  std::string noPrintCol;
  std::string pageHeader;
  std::string pageTail;
  int pageAlignOption = 0;

  bool operator==(const TrpfPrintOption&) const = default;
};

struct TrpfInsertPrintOption {
  bool notPrintZero = false;
  bool printBkPicture = false;
  bool colorPrint = false;
  long double fontSizeRate = 1.0L;
  int marginLeft = 0, marginTop = 0;
  long double previewRate = 1.0L;
  std::string printerName;

  bool operator==(const TrpfInsertPrintOption&) const = default;
};

// Fills the record from a print text; keys that are absent take the reader's defaults or keep
// the record's values, as each key's rule says. "RowsPerPage" and "SumOnPerPage" are read only
// for variable-length reports.
void ReadPrintOption(std::string_view text, bool variableLength, TrpfPrintOption& option);
// The print text of the record, keys in their fixed order.
std::string WritePrintOption(const TrpfPrintOption& option, bool variableLength);

void InitInsertPrintOption(TrpfInsertPrintOption& option);
// Fills the record from an inserted-print text. Raises tw::core::Exception when "Margin" does
// not hold decimal "left" and "top" values.
void ReadInsertPrintOption(std::string_view text, TrpfInsertPrintOption& option);
std::string WriteInsertPrintOption(const TrpfInsertPrintOption& option);

}  // namespace tw::model
