/*
 * Turns print option records into key=value texts and back. Each public reader first tries the one
 * result its thread remembers and otherwise runs the parser in the unnamed namespace, which
 * overwrites some fields with defaults and leaves others as the caller had them. The writers start
 * from an empty text and use the keys the parsers look up, so a key changed on one side must
 * change on the other. Row settings take part only when the caller passes variableLength, and it
 * has to be the same for writing and reading.
 */
#include "model/defs/print_options.h"

#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// The items of a print option text, walked once for its many keys.
using TItems = core::KeyValueIndex;

std::string Get(const TItems& text, std::string_view key) { return text.Value(key); }

bool Has(const TItems& text, std::string_view key) { return text.Has(key); }

// The field is touched only when the key is found, so otherwise the value the caller's record came
// with stays. This makes the result depend on the record passed in, not on the text alone.
void KeepInt(const TItems& text, std::string_view key, int& field) {
  std::string value;
  if (text.Load(key, &value)) core::TryParseInt(value, &field);
}

void KeepText(const TItems& text, std::string_view key, std::string& field) {
  text.Load(key, &field);
}

// 1.0 when absent, not a number or not above 0.
long double PositiveRate(const TItems& text, std::string_view key) {
  // "1.5" gives 1.5, while "0" and "-2" both give 1.0.
  const long double v = core::ParseFloatDef(Get(text, key), 1.0L);
  return v > 0 ? v : 1.0L;
}

// True when absent, else true exactly for "true".
bool TrueWhenAbsent(const TItems& text, std::string_view key) {
  // The comparison is exact: a key that is present with "True" or an empty value reads as false.
  return !Has(text, key) || Get(text, key) == "true";
}

// WritePrintOption indexes this by printMode, so the order must follow the numeric modes. The
// reader looks at the first letter only, so a new name needs a first letter of its own.
const char* const kPrintModeNames[] = {"proportional", "fillscreen", "autofit"};

// The last text a fresh record was filled from, and what it became: the reports of a task
// mostly share their print settings, and the same text gives a fresh record the same values.
// A record is fresh when it equals the default one; its rates are then exactly 1, so no other
// bit pattern of an equal value can hide behind the comparison.
template <class Record>
struct TLastRead {
  std::string text;
  // Part of what must match: a text with RowsPerPage=30 sets rowsPerPage to 30 for a
  // variable-length report and leaves the field alone for another.
  bool variableLength = false;
  Record record;
  // False until the first Keep; otherwise an empty text would match the empty initial one and be
  // answered with a record nobody has read.
  bool valid = false;

  // The record comparison comes last, so it runs only once the flag and the text have matched.
  bool Answers(std::string_view t, bool variable, const Record& fresh) const {
    return valid && variable == variableLength && t == text && fresh == Record{};
  }
  void Keep(std::string_view t, bool variable, const Record& read) {
    // Invalid while the parts are being replaced: if copying the text or the record throws, no mix
    // of old and new is left to answer from.
    valid = false;
    text.assign(t);
    variableLength = variable;
    record = read;
    valid = true;
  }
};

void ReadPrintOptionText(std::string_view optionText, bool variableLength, TrpfPrintOption& o);
void ReadInsertPrintOptionText(std::string_view text, TrpfInsertPrintOption& o);

}  // namespace

void ReadPrintOption(std::string_view optionText, bool variableLength, TrpfPrintOption& o) {
  // One remembered result per thread, so no lock is needed.
  thread_local TLastRead<TrpfPrintOption> last;
  if (last.Answers(optionText, variableLength, o)) {
    o = last.record;
    return;
  }
  // Must be determined before parsing, which overwrites o. Results from a record that was not
  // fresh are not remembered, since they may carry values that did not come from the text.
  const bool fresh = o == TrpfPrintOption{};
  ReadPrintOptionText(optionText, variableLength, o);
  if (fresh) last.Keep(optionText, variableLength, o);
}

void ReadInsertPrintOption(std::string_view text, TrpfInsertPrintOption& o) {
  thread_local TLastRead<TrpfInsertPrintOption> last;
  // This kind of text has no variable-length form, so the flag is the same constant here and in
  // Keep. A text whose margins raise an exception never reaches Keep and raises again on the next
  // read.
  if (last.Answers(text, false, o)) {
    o = last.record;
    return;
  }
  const bool fresh = o == TrpfInsertPrintOption{};
  ReadInsertPrintOptionText(text, o);
  if (fresh) last.Keep(text, false, o);
}

namespace {

void ReadPrintOptionText(std::string_view optionText, bool variableLength, TrpfPrintOption& o) {
  const TItems text(optionText);
  o.colorPrint = Get(text, "ColorPrint") == "true";
  const std::string margin = Get(text, "Margin");
  // All four are set before the parts are loaded, so margins that o held before the call do not
  // carry over.
  o.marginLeft = o.marginTop = o.marginRight = o.marginBottom = 10;
  core::LoadIntParam(margin, "left", &o.marginLeft);
  core::LoadIntParam(margin, "top", &o.marginTop);
  core::LoadIntParam(margin, "right", &o.marginRight);
  core::LoadIntParam(margin, "bottom", &o.marginBottom);
  o.vCenter = Get(text, "VCenter") == "true";
  o.hCenter = Get(text, "HCenter") == "true";
  o.orient = Get(text, "Orient") == "poLandscape" ? 1 : 0;
  // Only the first letter counts, and its case matters: "autofit" and "a" give auto fit,
  // "proportional" gives proportional, and "Autofit", an empty value or a missing key gives fill
  // screen.
  const std::string mode = Has(text, "PrintMode") ? Get(text, "PrintMode") : "f";
  o.printMode = mode.empty()       ? kPrintModeFillScreen
                : mode[0] == 'a'   ? kPrintModeAutoFit
                : mode[0] == 'p'   ? kPrintModeProportional
                                   : kPrintModeFillScreen;
  o.printRate = core::ParseFloatDef(Get(text, "PrintRate"), 1.0L);
  o.previewRate = core::ParseFloatDef(Get(text, "PreViewRate"), 1.0L);
  // The test is reversed compared with the other flags: anything but "false" turns it on, a
  // missing key included.
  o.printZero = Get(text, "PrintZero") != "false";
  KeepInt(text, "PageType", o.pageType);
  KeepInt(text, "PageSizeWidth", o.pageWidth);
  KeepInt(text, "PageSizeHeight", o.pageHeight);
  KeepText(text, "PrinterName", o.printerName);
  // Without variableLength both fields keep what o held; with it they are always overwritten,
  // falling back to 20 and 0.
  if (variableLength) {
    o.rowsPerPage = core::ParseIntDef(Get(text, "RowsPerPage"), 20);
    o.sumOnPerPage = core::ParseIntDef(Get(text, "SumOnPerPage"), 0);
  }
  o.alwaysHead = core::ParseIntDef(Get(text, "AlwaysHead"), 1);
  // Takes both words and numbers: "True" gives 1, "false" gives 0, "2" gives 2, and text that is
  // neither gives 0. WritePrintOption writes the number.
  const std::string multi = text::AnsiLowerCase(Get(text, "MultiPage"));
  o.multiPage = multi == "true" ? 1 : multi == "false" ? 0 : core::ParseIntDef(multi, 0);
  KeepInt(text, "MultiPage.FloatRowCount", o.floatRowCount);
  KeepInt(text, "MultiPage.FloatColCount", o.floatColCount);
  KeepInt(text, "MultiPage.FixRowCount", o.fixRowCount);
  KeepInt(text, "MultiPage.FixColCount", o.fixColCount);
  KeepInt(text, "MultiPage.inplacePlanarRowCount", o.inplacePlanarRowCount);
  o.headerFontSizeRate = PositiveRate(text, "headerFontSizeRate");
  o.zoomHeaderFontSizeByViewRate = TrueWhenAbsent(text, "zoomHeaderFontSizeByViewRate");
  o.cellFontSizeRate = PositiveRate(text, "cellFontSizeRate");
  o.zoomCellFontSizeByViewRate = TrueWhenAbsent(text, "zoomCellFontSizeByViewRate");
  o.needPageNum = TrueWhenAbsent(text, "needPageNum");
  KeepText(text, "noprintrow", o.noPrintRow);
  KeepText(text, "noprintcol", o.noPrintCol);
  KeepText(text, "pageheader", o.pageHeader);
  KeepText(text, "pagetail", o.pageTail);
  KeepInt(text, "PageAlignOption", o.pageAlignOption);
}

void ReadInsertPrintOptionText(std::string_view text, TrpfInsertPrintOption& o) {
  core::LoadBoolValue(text, "notprintzero", &o.notPrintZero);
  core::LoadBoolValue(text, "printbkpicture", &o.printBkPicture);
  core::LoadBoolValue(text, "colorprint", &o.colorPrint);
  core::LoadFltValue(text, "fontsizerate", &o.fontSizeRate);
  const std::string margin = core::GetSepValue(text, "Margin", "");
  // Both parts must parse as integers, and the message quotes the text that did not. The exception
  // can leave o partly updated, because the values loaded above, and left when top is the bad one,
  // are already stored.
  for (auto [key, field] : {std::pair{"left", &o.marginLeft}, std::pair{"top", &o.marginTop}}) {
    const std::string v = core::GetParam(margin, key);
    if (!core::TryParseInt(v, field)) {
      throw core::Exception("'" + v + "' is not a valid integer value");
    }
  }
  o.previewRate = core::ParseFloatDef(core::GetSepValue(text, "PreViewRate", ""), 1.0L);
  core::loadValue(text, "PrinterName", &o.printerName);
}

}  // namespace

std::string WritePrintOption(const TrpfPrintOption& o, bool variableLength) {
  std::string s;
  core::SetFltValue(&s, "PreViewRate", o.previewRate);
  // The four margins form a nested list inside one value, such as
  // left=10;top=10;right=10;bottom=10, which the reader fetches as a whole and then splits by part
  // name.
  core::setValue(&s, "Margin",
                 "left=" + std::to_string(o.marginLeft) + ";top=" + std::to_string(o.marginTop) +
                     ";right=" + std::to_string(o.marginRight) +
                     ";bottom=" + std::to_string(o.marginBottom));
  core::SetBoolValue(&s, "VCenter", o.vCenter);
  core::SetBoolValue(&s, "HCenter", o.hCenter);
  // Written for landscape only; the reader takes a missing Orient as 0.
  if (o.orient == 1) core::setValue(&s, "Orient", "poLandscape");
  core::SetBoolValue(&s, "PrintZero", o.printZero);
  core::SetBoolValue(&s, "ColorPrint", o.colorPrint);
  // A mode above 2 has no name and gives an empty text, which reads back as fill screen.
  core::setValue(&s, "PrintMode", o.printMode <= 2 ? kPrintModeNames[o.printMode] : "");
  core::SetIntValue(&s, "PageType", o.pageType);
  core::SetIntValue(&s, "PageSizeWidth", o.pageWidth);
  core::SetIntValue(&s, "PageSizeHeight", o.pageHeight);
  core::setValue(&s, "PrinterName", o.printerName);
  core::SetFltValue(&s, "PrintRate", o.printRate);
  core::SetIntValue(&s, "MultiPage", o.multiPage);
  core::SetIntValue(&s, "MultiPage.FloatRowCount", o.floatRowCount);
  core::SetIntValue(&s, "MultiPage.FloatColCount", o.floatColCount);
  core::SetIntValue(&s, "MultiPage.FixRowCount", o.fixRowCount);
  core::SetIntValue(&s, "MultiPage.FixColCount", o.fixColCount);
  core::SetIntValue(&s, "MultiPage.inplacePlanarRowCount", o.inplacePlanarRowCount);
  core::SetIntValue(&s, "AlwaysHead", o.alwaysHead);
  // The reader looks at these two keys only when it is given the same flag.
  if (variableLength) {
    core::SetIntValue(&s, "RowsPerPage", o.rowsPerPage);
    core::SetIntValue(&s, "SumOnPerPage", o.sumOnPerPage);
  }
  core::SetFltValue(&s, "headerFontSizeRate", o.headerFontSizeRate);
  core::SetBoolValue(&s, "zoomHeaderFontSizeByViewRate", o.zoomHeaderFontSizeByViewRate);
  core::SetFltValue(&s, "cellFontSizeRate", o.cellFontSizeRate);
  core::SetBoolValue(&s, "zoomCellFontSizeByViewRate", o.zoomCellFontSizeByViewRate);
  core::SetBoolValue(&s, "needPageNum", o.needPageNum);
  core::setValue(&s, "noprintrow", o.noPrintRow);
  core::setValue(&s, "noprintcol", o.noPrintCol);
  core::setValue(&s, "pageheader", o.pageHeader);
  core::setValue(&s, "pagetail", o.pageTail);
  core::SetIntValue(&s, "PageAlignOption", o.pageAlignOption);
  return s;
}

// Leaves the record equal to a default one, which is the state in which ReadInsertPrintOption can
// use its remembered result.
void InitInsertPrintOption(TrpfInsertPrintOption& o) { o = TrpfInsertPrintOption{}; }

std::string WriteInsertPrintOption(const TrpfInsertPrintOption& o) {
  std::string s;
  core::SetBoolValue(&s, "notprintzero", o.notPrintZero);
  core::SetBoolValue(&s, "printbkpicture", o.printBkPicture);
  core::SetBoolValue(&s, "colorprint", o.colorPrint);
  core::SetFltValue(&s, "fontsizerate", o.fontSizeRate);
  // Both parts are always written, as the reader raises an exception when either is not a number.
  core::setValue(&s, "Margin",
                 "left=" + std::to_string(o.marginLeft) + ";top=" + std::to_string(o.marginTop));
  core::SetFltValue(&s, "PreViewRate", o.previewRate);
  core::setValue(&s, "PrinterName", o.printerName);
  return s;
}

}  // namespace tw::model
