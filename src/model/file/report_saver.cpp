/*
 * Writes a report as GBK text in one fixed order: head, style lines, border lines, option text,
 * audit items, body, formulas, then whatever the overrides add. SaveToStream walks the cells
 * twice. The first pass counts style and border texts and settles their numbering, and the second,
 * inside the body, writes cell lines that refer to those texts by number. The numbering must
 * therefore not change once the style and border sections are written. The target stream and the
 * grid size are kept in members for the helpers during a save.
 */
#include "model/file/report_saver.h"

#include <algorithm>

#include "core/file_funcs.h"
#include "core/key_value.h"
#include "core/stream_funcs.h"
#include "core/text_loader.h"
#include "model/cell.h"
#include "model/file/report_file_format.h"
#include "model/report/audit_item.h"
#include "platform/text/gbk.h"
#include "platform/vcl/string_stream.h"

namespace tw::model {

namespace {
// The count lists are both sorted and searched with this order. Changing it in one use only would
// make the binary searches miss entries that are there.
bool TextLess(const std::string& a, const std::string& b) { return text::AnsiCompareText(a, b) < 0; }
}  // namespace

TAbstractReportSaver::TAbstractReportSaver() = default;
TAbstractReportSaver::~TAbstractReportSaver() = default;

// Inserts a new text at its lower bound, which keeps the list sorted without a separate sort.
// Texts that differ only in case share one entry, and the spelling met first is the one written.
void TAbstractReportSaver::CountText(TCountList& list, const std::string& text) {
  auto it = std::lower_bound(list.begin(), list.end(), text,
                             [](const TTextCount& e, const std::string& t) { return TextLess(e.text, t); });
  if (it != list.end() && text::AnsiSameText(it->text, text)) {
    ++it->count;
    return;
  }
  list.insert(it, TTextCount{text, 1});
}

void TAbstractReportSaver::TakeDefault(TCountList& list, std::string* defaultText) {
  if (list.empty()) return;
  auto best = list.begin();
  // The strict comparison keeps the earlier of equal counts: with counts 3, 5, 5 the second entry
  // is taken.
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->count > best->count) best = it;
  *defaultText = best->text;
  // The default must leave the list: the remaining entries are numbered from 1 by their position,
  // and number 0 belongs to the default.
  list.erase(best);
}

// Looks at the default first because it no longer stands in the list. With the list "a", "c", the
// text "a" gives 1 and "c" gives 2. A text that was never counted gives 0, the same answer as the
// default, so callers cannot tell the two apart.
int TAbstractReportSaver::IndexOf(const TCountList& list, const std::string& defaultText,
                                  const std::string& text) {
  if (text::AnsiSameText(text, defaultText)) return 0;
  auto it = std::lower_bound(list.begin(), list.end(), text,
                             [](const TTextCount& e, const std::string& t) { return TextLess(e.text, t); });
  if (it == list.end() || !text::AnsiSameText(it->text, text)) return 0;
  return static_cast<int>(it - list.begin()) + 1;
}

int TAbstractReportSaver::StyleIndex(const std::string& styleText) const {
  return IndexOf(Styles_, DefaultStyle_, styleText);
}

int TAbstractReportSaver::BorderIndex(const std::string& borderText) const {
  return IndexOf(Borders_, DefaultBorder_, borderText);
}

// The base adds only the two format keys and leaves info untouched; WriteHead reads the six head
// values from info afterwards, so an override has to fill them.
void TAbstractReportSaver::GetHeadInfo(std::string* headText, TReportHeadInfo* /*info*/) {
  core::SetSepValue(headText, "ID", kReportFileId, "");
  core::SetSepValue(headText, "version", kReportFileVersion, "");
}

void TAbstractReportSaver::WriteLine(std::string_view text) { core::writeLine(*Stream_, text); }

void TAbstractReportSaver::WriteText(std::string_view text) {
  core::writeFix(*Stream_, text);
}

void TAbstractReportSaver::SaveToFile(const std::string& fileName) {
  core::BackupFileCopy(fileName);
  vcl::TStringStream text;
  SaveToStream(text);
  core::str2file(text.DataString(), fileName);
}

void TAbstractReportSaver::SaveToStream(vcl::TStream& stream) {
  // WriteLine and WriteText dereference this pointer, so they and the operations that call them
  // may run only during a save.
  Stream_ = &stream;
  BeginSave();
  GetSize(&RowCount_, &ColCount_);
  // Has to come before the text sections and the body, since both depend on the finished lists.
  // BeginSave comes earlier because the counting already calls the overrides.
  CountTexts();
  WriteHead();
  WriteTextSection("style", DefaultStyle_, Styles_);
  WriteTextSection("border", DefaultBorder_, Borders_);
  std::string option = GetOptionText();
  if (!option.empty()) {
    WriteLine("<option>");
    WriteLine(option);
    WriteLine("</option>");
  }
  WriteLine("");
  WriteAudit();
  WriteBody();
  WriteExps();
  WriteExtraSections();
  // Ends the line that the extra sections leave open. When they write nothing, this is one more
  // empty line.
  WriteText("\r\n");
  WriteCharts();
  WriteTail();
  Stream_ = nullptr;
}

// Starts from empty lists so that a second save does not add to the counts of the first. All four
// sides of a cell are counted, so a cell with equal sides adds 4 to one text. A text found only on
// an inner right or bottom side gets a border line too, although WriteCell names no index for that
// side. Headers count for styles only.
void TAbstractReportSaver::CountTexts() {
  Styles_.clear();
  Borders_.clear();
  ForEachCell([this](TCell& cell) {
    for (int side = 0; side < 4; ++side) CountText(Borders_, GetBorderText(cell, side));
    CountText(Styles_, GetStyleText(cell));
  });
  ForEachHeader([this](TCell& header) { CountText(Styles_, GetStyleText(header)); });
  TakeDefault(Borders_, &DefaultBorder_);
  TakeDefault(Styles_, &DefaultStyle_);
}

void TAbstractReportSaver::WriteHead() {
  std::string head;
  TReportHeadInfo info;
  GetHeadInfo(&head, &info);
  core::SetSepValue(&head, "name", info.name, "");
  core::SetSepValue(&head, "caption", info.caption, "");
  core::SetSepValue(&head, "alias", info.alias, "");
  core::SetSepValue(&head, "grp", info.group, "");
  core::SetSepValue(&head, "hash", info.hash, "");
  core::SetSepValue(&head, "type", info.type, "");
  WriteLine("<head>");
  WriteLine(head);
  WriteLine("</head>");
  WriteLine("");
}

void TAbstractReportSaver::WriteTextSection(const char* tag, const std::string& defaultText,
                                            const TCountList& list) {
  WriteLine(std::string("<") + tag + ">");
  WriteLine(defaultText);
  for (const TTextCount& entry : list) WriteLine(entry.text);
  WriteLine(std::string("</") + tag + ">");
  WriteLine("");
}

void TAbstractReportSaver::WriteAudit() {
  WriteLine("<audit>");
  ForEachAuditItem([this](const TAuditItem& item) {
    std::string attrs = AuditItemAttributes(item);
    const TAuditItemList& subs = item.SubItems();
    if (subs.Count() == 0) {
      // The self-closing form tells the reader that neither sub-item lines nor an "</item>"
      // follow.
      WriteLine("<item " + attrs + "/>");
      return;
    }
    WriteLine("<item " + attrs + ">");
    for (int i = 0; i < subs.Count(); ++i) WriteLine(AuditSubItemLine(*subs.GetItem(i)));
    WriteLine("</item>");
  });
  WriteLine("</audit>");
  WriteLine("");
}

namespace {
// Every number is followed by ";", the last one too: sizes 20 and 30 give "20;30;". An empty list
// gives an empty text.
std::string JoinSizes(const std::vector<int>& sizes) {
  std::string s;
  for (int v : sizes) s += std::to_string(v) + ";";
  return s;
}
}  // namespace

void TAbstractReportSaver::WriteBody() {
  WriteLine("<body rowCount=" + std::to_string(RowCount_) + " colCount=" +
            std::to_string(ColCount_) + ">");
  TReportLayout layout = GetLayout();
  WriteLine("<layout left=" + std::to_string(layout.left) + " top=" + std::to_string(layout.top) +
            ">");
  WriteLine("colwidths=" + JoinSizes(layout.colWidths));
  WriteLine("rowheights=" + JoinSizes(layout.rowHeights));
  WriteLine("</layout>");
  // Runs between the layout and the first cell, so lines an override writes here stand inside the
  // body.
  AfterLayout();
  ForEachCell([this](TCell& cell) { WriteCell(cell); });
  ForEachHeader([this](TCell& header) { WriteHeader(header); });
  WriteLine("</body>");
  WriteLine("");
}

// Leaves out attributes that hold their default: a span of 1, style index 0, borders "0,0". A
// one-position cell at row 2, column 3 without a type and with default style and borders becomes
// "<cl r=2 c=3>".
void TAbstractReportSaver::WriteCell(TCell& cell) {
  TCellPlacement p = GetCellInfo(cell);
  std::string line = "<cl r=" + std::to_string(p.row) + " c=" + std::to_string(p.col);
  if (p.colSpan > 1) line += " w=" + std::to_string(p.colSpan);
  if (p.rowSpan > 1) line += " h=" + std::to_string(p.rowSpan);
  int style = StyleIndex(GetStyleText(cell));
  if (style > 0) line += " stl=" + std::to_string(style);
  if (!p.typeLetter.empty()) line += " t=" + p.typeLetter;
  if (TypeHasLength(p.typeLetter)) line += " l=" + p.lengthText;
  // Right and bottom sides are written only at the grid's last column and row: elsewhere they
  // are the neighbours' left and top sides.
  std::string borders = std::to_string(BorderIndex(GetBorderText(cell, 0))) + "," +
                        std::to_string(BorderIndex(GetBorderText(cell, 1)));
  // The span counts towards the edge: in a grid of 4 columns, a cell at column 2 with colSpan 2
  // reaches it, as 2 + 2 == 4.
  if (p.col + p.colSpan == ColCount_)
    borders += "," + std::to_string(BorderIndex(GetBorderText(cell, 2)));
  if (p.row + p.rowSpan == RowCount_)
    borders += "," + std::to_string(BorderIndex(GetBorderText(cell, 3)));
  // Only the two-field default is dropped, which the reader assumes for a line without borders. A
  // last-column cell with all sides at the default has "0,0,0" and is still written out.
  if (borders != "0,0") line += " b=" + borders;
  WriteLine(line + ">");
  WriteCellContent(cell);
  WriteLine("</cl>");
}

// The rectangle's right and bottom are written as width and height: left 10 and right 90 become
// x=10 w=80. Unlike a cell, a header writes its length whenever it has a type, and it names no
// borders.
void TAbstractReportSaver::WriteHeader(TCell& header) {
  THeaderPlacement p = GetHeaderInfo(header);
  std::string line = "<hd nm=" + p.name + " x=" + std::to_string(p.rect.left) +
                     " y=" + std::to_string(p.rect.top) +
                     " w=" + std::to_string(p.rect.right - p.rect.left) +
                     " h=" + std::to_string(p.rect.bottom - p.rect.top);
  int style = StyleIndex(GetStyleText(header));
  if (style > 0) line += " stl=" + std::to_string(style);
  if (!p.typeLetter.empty()) line += " t=" + p.typeLetter + " l=" + p.lengthText;
  WriteLine(line + ">");
  WriteHeaderContent(header);
  WriteLine("</hd>");
}

// Type "r" is left unsaid. Each of the three formulas is written only when its Zz is filled, so an
// Hz without a Zz is dropped. Hz is escaped while Zz goes out as it stands. A cell of type "r"
// with no formula gets no line at all, but any other type is enough for one.
void TAbstractReportSaver::WriteExps() {
  WriteLine("<exp>");
  ForEachCellExp([this](const std::string& name, const std::string& type, const TCellExp& exp) {
    std::string s;
    if (type != "r") core::PutParam(&s, "tp", type);
    if (!exp.Exp.Zz().empty()) {
      core::PutParam(&s, "zz", exp.Exp.Zz());
      core::PutParam(&s, "hz", core::EscapeAttrValue(exp.Exp.Hz()));
    }
    if (!exp.Cond().Zz.empty()) {
      core::PutParam(&s, "cc_zz", exp.Cond().Zz);
      core::PutParam(&s, "cc_hz", core::EscapeAttrValue(exp.Cond().Hz));
    }
    if (!exp.Default().Zz.empty()) {
      core::PutParam(&s, "dv_zz", exp.Default().Zz);
      core::PutParam(&s, "dv_hz", core::EscapeAttrValue(exp.Default().Hz));
    }
    if (!s.empty()) WriteLine("cl=" + name + ";" + s);
  });
  WriteLine("</exp>");
  WriteLine("");
}

}  // namespace tw::model
