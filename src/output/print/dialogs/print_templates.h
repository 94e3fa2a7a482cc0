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

}  // namespace tw::output
