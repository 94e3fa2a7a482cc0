#pragma once
// The print dialogs' template names and control identifiers (the templates are registered on
// each dialog's first use).

namespace tw::output {

// The page selection form.
inline constexpr const char* kPrintSelectPageTemplate = "TFRMPRINTSELECTPAGE";
enum : int {
  kSelPrinter = 1001,
  kSelStatus,
  kSelType,
  kSelPosition,
  kSelDetail,
  kSelPrintSet,
  kSelPreview,
  kSelAllPages = 1011,
  kSelCurrentPage,
  kSelPageRange,
  kSelRangeEdit,
  kSelCopies = 1021,
  kSelCopiesUpDown,
  kSelCollate,
  kSelCollatedPicture,
  kSelUncollatedPicture,
};

// The report selection dialog.
inline constexpr const char* kSelectReportsTemplate = "TSELECTRPTDLG";
enum : int {
  kRptTree = 1000,
  kRptPrompt = 1001,
};
// The label menu of the report tree: report names, short names, detailed names.
enum : int {
  kRptLabelName = 1,
  kRptLabelShort,
  kRptLabelDetail,
};

// The printer choice of inserted printing.
inline constexpr const char* kPrintNameSetTemplate = "TPRINTNAMESET";
enum : int {
  kPnsPrinter = 1101,
};
// The inserted-printing settings form.
inline constexpr const char* kInsertPrintSetTemplate = "TFRMINSERTPRINTSET";
enum : int {
  kIpsNoZero = 1201,
  kIpsBackground,
  kIpsColour,
  kIpsFontRate,
  kIpsFontRateUpDown,
  kIpsLeft,
  kIpsLeftUpDown,
  kIpsTop,
  kIpsTopUpDown,
  kIpsPrinter,
};

// The print dialog (template 324).
inline constexpr int kPrintSelectDlgTemplate = 324;
enum : int {
  kPdAllPages = 1000,
  kPdPageRange = 1001,
  kPdRangeEdit = 1002,
  kPdList = 1005,
  kPdAdd = 1006,
  kPdDelete = 1007,
  kPdUp = 1008,
  kPdDown = 1009,
  kPdCopies = 1010,
  kPdCopiesUpDown = 1012,
  kPdStartPage = 1013,
  kPdStartPageUpDown = 1014,
  kPdPrintSet = 1015,
  kPdPreview = 1016,
  kPdPageNumbers = 1017,
  kPdCollate = 1018,
};

}  // namespace tw::output
