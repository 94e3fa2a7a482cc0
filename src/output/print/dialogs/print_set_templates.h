/*
 * Numbers the page templates of the print settings sheet and their controls, so that the code
 * building the pages and the code working them agree on identifiers. The enums are unnamed, so the
 * constants share one namespace and need distinct names, while control numbers have to differ only
 * within a page.
 */
#pragma once
// The four page templates of the print settings sheet ("页面" 312, "页边距" 309, "分页设置" 311,
// "其他" 313) and their control identifiers; registered on the sheet's first use.

namespace tw::output {

inline constexpr int kPrintSetPageTemplate = 312;
inline constexpr int kPrintSetMarginTemplate = 309;
inline constexpr int kPrintSetPaginationTemplate = 311;
inline constexpr int kPrintSetOtherTemplate = 313;

// Registers the four templates (once).
void RegisterPrintSetTemplates();

// Page "page".
enum : int {
  kPsPortrait = 1201,
  kPsLandscape = 1202,
  kPsModeLabel = 1203,
  kPsMode = 1204,
  kPsRateLabel = 1205,
  kPsRate = 1206,
  kPsRatePercent = 1207,
  kPsColor = 1208,
  kPsPaper = 1210,
  kPsRateUpDown = 1211,
  kPsApplyTo = 1230,
  kPsPrinterSetup = 1231,
};
// Page "margin".
enum : int {
  // The gaps below are in use: the template gives 904, 908, 912 and 916 to the unit labels beside
  // the edits.
  kPsTop = 902,
  kPsTopUpDown = 903,
  kPsBottom = 906,
  kPsBottomUpDown = 907,
  kPsLeft = 910,
  kPsLeftUpDown = 911,
  kPsRight = 914,
  kPsRightUpDown = 915,
  kPsCentring = 917,
  kPsHCenter = 919,
  kPsVCenter = 920,
};
// Page "pagination".
enum : int {
  // The divider lines of this page take 1004, 1102, 1115 and 1116 as bare numbers, so a new
  // control must avoid them.
  kPsRowsPerPageLabel = 1001,
  kPsRowsPerPage = 1002,
  kPsHeadTailLabel = 1003,
  kPsHeadFirstTailLast = 1005,
  kPsHeadTailEvery = 1006,
  kPsHeadEveryTailLast = 1008,
  kPsTotalLast = 1009,
  kPsTotalSubtotals = 1010,
  kPsTotalEvery = 1011,
  // Out of sequence: 1003, the number after its edit, is kPsHeadTailLabel.
  kPsRowsPerPageUpDown = 10021,
  kPsFixRowsLabel = 1103,
  kPsFixRows = 1104,
  kPsFixRowsUpDown = 1105,
  kPsFixColsLabel = 1106,
  kPsFixCols = 1107,
  kPsFixColsUpDown = 1108,
  kPsFloatRowsLabel = 1109,
  kPsFloatRows = 1110,
  kPsFloatRowsUpDown = 1111,
  kPsFloatColsLabel = 1112,
  kPsFloatCols = 1113,
  kPsFloatColsUpDown = 1114,
  kPsSinglePage = 1117,
  kPsFixedPaging = 1118,
  kPsVariablePaging = 1119,
  kPsInplaceRowsLabel = 1120,
  kPsInplaceRows = 1121,
  kPsInplaceRowsUpDown = 1122,
};
// Page "other".
enum : int {
  kPsNoZero = 1301,
  kPsHeaderFontFixed = 1302,
  kPsCellFontFixed = 1303,
  kPsHeaderRate = 1304,
  kPsCellRate = 1305,
  kPsHeaderRateUpDown = 1306,
  kPsCellRateUpDown = 1307,
  kPsScriptButton = 1308,
  kPsPageNumber = 1309,
  kPsNoPrintRows = 1310,
  kPsNoPrintCols = 1311,
  kPsPageFormat = 1312,
  kPsAlignLeft = 1220,
  kPsAlignCentre = 1221,
  kPsAlignRight = 1222,
  // The template uses 11111 to 11117 directly for other labels of this page, so the named ones
  // continue after them.
  kPsPageFormatLabel = 11118,
  kPsPageFormatHint = 11119,
  kPsAlignLabel = 11120,
};

}  // namespace tw::output
