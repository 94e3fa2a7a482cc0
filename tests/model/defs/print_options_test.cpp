/*
 * Pins how print options travel to and from key=value text, for report records and for the smaller
 * insert records. A reader fills a record that the caller supplies, so each key has its own rule
 * for being absent, empty or unreadable: some fall back to a default, others keep what the record
 * held. The bool argument selects variable-length reports, for which RowsPerPage counts. The last
 * test rereads texts in a mixed order to show that earlier readings have no influence on later
 * ones.
 */
#include "model/defs/print_options.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "support/gbk_print.h"

namespace tw::model {
namespace {

TEST(PrintOptionTest, ReaderDefaults) {
  TrpfPrintOption o;
  // Set before the reading because an absent PageType or PrinterName keeps the record's value.
  o.pageType = 9;
  o.printerName = "keep";
  ReadPrintOption("", false, o);
  EXPECT_FALSE(o.colorPrint);
  EXPECT_EQ(o.marginLeft, 10);
  EXPECT_EQ(o.marginBottom, 10);
  EXPECT_EQ(o.printMode, kPrintModeFillScreen);
  EXPECT_EQ(o.printRate, 1.0L);
  EXPECT_TRUE(o.printZero);
  EXPECT_EQ(o.pageType, 9);
  EXPECT_EQ(o.printerName, "keep");
  EXPECT_EQ(o.alwaysHead, 1);
  EXPECT_EQ(o.multiPage, 0);
  EXPECT_TRUE(o.zoomHeaderFontSizeByViewRate);
  EXPECT_TRUE(o.needPageNum);
}

struct KeyCase {
  const char* text;
  int expected;
};

TEST(PrintOptionTest, TypedKeys) {
  // MultiPage is a number that also takes the word true, in this capitalisation too, as 1; x,
  // false and an empty value give 0.
  const KeyCase multi[] = {{"MultiPage=True", 1}, {"MultiPage=2", 2}, {"MultiPage=x", 0},
                           {"MultiPage=false", 0}, {"MultiPage=", 0}};
  for (const auto& c : multi) {
    TrpfPrintOption o;
    ReadPrintOption(c.text, false, o);
    EXPECT_EQ(o.multiPage, c.expected) << c.text;
  }
  // An absent PrintMode and an empty one both give fillscreen, which is 1.
  const KeyCase modes[] = {{"PrintMode=autofit", 2},  {"PrintMode=proportional", 0},
                           {"PrintMode=fillscreen", 1}, {"", 1}, {"PrintMode=", 1}};
  for (const auto& c : modes) {
    TrpfPrintOption o;
    ReadPrintOption(c.text, false, o);
    EXPECT_EQ(o.printMode, c.expected) << c.text;
  }
  TrpfPrintOption o;
  ReadPrintOption("PrintZero=FALSE\r\nheaderFontSizeRate=0\r\ncellFontSizeRate=x\r\n"
                  "Orient=poLandscape\r\nMargin=\"left=1;top=2\"\r\nRowsPerPage=5",
                  false, o);
  // Upper-case FALSE does not switch PrintZero off; the lower-case word does in the second reading
  // below.
  EXPECT_TRUE(o.printZero);
  // A header rate of 0 and a cell rate of x both read as 1.
  EXPECT_EQ(o.headerFontSizeRate, 1.0L);
  EXPECT_EQ(o.cellFontSizeRate, 1.0L);
  EXPECT_EQ(o.orient, 1);
  EXPECT_EQ(o.marginLeft, 1);
  EXPECT_EQ(o.marginTop, 2);
  // The margin list names only left and top, so the right side gets the default of 10.
  EXPECT_EQ(o.marginRight, 10);
  EXPECT_EQ(o.rowsPerPage, 20);  // a fixed report ignores it
  ReadPrintOption("PrintZero=false\r\nRowsPerPage=5", true, o);
  EXPECT_FALSE(o.printZero);
  EXPECT_EQ(o.rowsPerPage, 5);
}

// An empty value is not an absent one where absence keeps a setting or means true; the first
// item of a name answers, in any case.
TEST(PrintOptionTest, EmptyKeysAreNotAbsentOnesAndTheFirstOfANameAnswers) {
  struct Case {
    const char* text;
    bool needPageNum, zoomCells;
    const char *printer, *tail;
    bool printZero;
  };
  // Absent flags read as true but empty ones as false, and an absent name keeps "keep" where an
  // empty one clears it. In the last row printzero=false and printername=P win over the later
  // items that differ only in case.
  const Case cases[] = {
      {"", true, true, "keep", "keep", true},
      {"needPageNum=\r\nPrinterName=\r\npagetail=", false, true, "", "", true},
      {"NEEDPAGENUM=true\r\nneedPageNum=false\r\nzoomCellFontSizeByViewRate=", true, false,
       "keep", "keep", true},
      {"printzero=false\r\nPrintZero=true\r\nprintername=P\r\nPrinterName=Q", true, true, "P",
       "keep", false},
  };
  for (const Case& c : cases) {
    TrpfPrintOption o;
    o.printerName = o.pageTail = "keep";
    ReadPrintOption(c.text, false, o);
    EXPECT_EQ(o.needPageNum, c.needPageNum) << c.text;
    EXPECT_EQ(o.zoomCellFontSizeByViewRate, c.zoomCells) << c.text;
    EXPECT_EQ(o.printerName, c.printer) << c.text;
    EXPECT_EQ(o.pageTail, c.tail) << c.text;
    EXPECT_EQ(o.printZero, c.printZero) << c.text;
  }
  struct InsertCase {
    const char* text;
    bool colorPrint;
    long double rate;
    const char* printer;
  };
  // Each text carries a Margin because the insert reader raises without one. An empty colorprint
  // turns the flag off, whereas an empty fontsizerate keeps 2.5.
  const InsertCase inserts[] = {
      {"Margin=\"left=1;top=2\"", true, 2.5L, "keep"},
      {"colorprint=\r\nfontsizerate=\r\nPrinterName=\r\nMargin=\"left=1;top=2\"", false, 2.5L, ""},
      {"COLORPRINT=false\r\ncolorprint=true\r\nfontsizerate=0.5\r\nMargin=\"left=1;top=2\"",
       false, 0.5L, "keep"},
  };
  for (const InsertCase& c : inserts) {
    TrpfInsertPrintOption o;
    InitInsertPrintOption(o);
    // InitInsertPrintOption gives false and 1, so true and 2.5 reveal whether an absent key left
    // the field alone or reset it.
    o.colorPrint = true;
    o.fontSizeRate = 2.5L;
    o.printerName = "keep";
    ReadInsertPrintOption(c.text, o);
    EXPECT_EQ(o.colorPrint, c.colorPrint) << c.text;
    EXPECT_EQ(o.fontSizeRate, c.rate) << c.text;
    EXPECT_EQ(o.printerName, c.printer) << c.text;
    EXPECT_EQ(o.marginTop, 2) << c.text;
  }
}

TEST(PrintOptionTest, WritesInFixedOrderAndRoundTrips) {
  TrpfPrintOption o;
  o.orient = 1;
  o.printMode = kPrintModeFillScreen;
  o.printRate = 0.75L;
  o.printerName = "打印机 A";
  // The value holds a CRLF, which also separates items, so the writer has to protect it or the
  // second line would be read as an item of its own.
  o.pageHeader = "第一行\r\n第二行";
  o.noPrintRow = "1,3-4";
  o.multiPage = 2;
  const std::string fixed = WritePrintOption(o, false);
  EXPECT_EQ(fixed.find("RowsPerPage"), std::string::npos);
  // A search with rfind from position 0 can match only at the start, so a result of 0 means the
  // text begins with exactly these lines; moving a key breaks it.
  EXPECT_EQ(fixed.rfind("PreViewRate=1\r\nMargin=\"left=10;top=10;right=10;bottom=10\"\r\n"
                        "VCenter=false\r\nHCenter=false\r\nOrient=poLandscape\r\n",
                        0),
            0u)
      << fixed;
  EXPECT_NE(fixed.find("PrintMode=fillscreen"), std::string::npos);

  for (bool variable : {false, true}) {
    const std::string text = WritePrintOption(o, variable);
    TrpfPrintOption back;
    ReadPrintOption(text, variable, back);
    // Comparing the rewritten text covers every key the writer puts out, without listing the
    // fields here.
    EXPECT_GBK_EQ(WritePrintOption(back, variable), text);
    EXPECT_GBK_EQ(back.pageHeader, o.pageHeader);
    EXPECT_GBK_EQ(back.printerName, o.printerName);
  }
  // There is no word for mode 7, so the key is written with an empty value; reading that back
  // gives fillscreen, not 7.
  o.printMode = 7;
  EXPECT_NE(WritePrintOption(o, false).find("PrintMode=\r\n"), std::string::npos);
}

TEST(InsertPrintOptionTest, RoundTripAndMarginErrors) {
  TrpfInsertPrintOption o;
  InitInsertPrintOption(o);
  EXPECT_FALSE(o.colorPrint);
  EXPECT_EQ(o.fontSizeRate, 1.0L);
  o.notPrintZero = true;
  o.marginLeft = 12;
  // A negative margin has to survive the round trip.
  o.marginTop = -3;
  o.printerName = "彩色";
  o.fontSizeRate = 1.25L;
  const std::string text = WriteInsertPrintOption(o);
  EXPECT_EQ(text.rfind("notprintzero=true\r\nprintbkpicture=false\r\ncolorprint=false\r\n"
                       "fontsizerate=1.25\r\nMargin=\"left=12;top=-3\"\r\n",
                       0),
            0u)
      << text;
  TrpfInsertPrintOption back;
  ReadInsertPrintOption(text, back);
  EXPECT_GBK_EQ(WriteInsertPrintOption(back), text);

  TrpfInsertPrintOption bad;
  // The insert reader needs a Margin with numeric sides: the first text has top=x, the second has
  // no Margin at all.
  EXPECT_THROW(ReadInsertPrintOption("Margin=\"left=1;top=x\"", bad), core::Exception);
  EXPECT_THROW(ReadInsertPrintOption("colorprint=true", bad), core::Exception);
}

// A fresh record is filled as the reader fills any record; one whose margins are set (the reader
// sets them anew) stands for the reading itself. Texts repeat, alternate with the variable-length
// reading and with texts that raise, so that each is read again after another.
TEST(PrintOptionTest, FreshRecordsReadAsAnyRecordReadsTheSameText) {
  TrpfPrintOption changed;
  changed.pageType = 3;
  changed.printerName = "彩色";
  changed.printRate = 0.5L;
  changed.noPrintRow = "1;2";
  changed.rowsPerPage = 30;
  const std::string texts[] = {
      WritePrintOption(changed, true),
      WritePrintOption(TrpfPrintOption{}, false),
      WritePrintOption(TrpfPrintOption{}, true),
      WritePrintOption(changed, false),
      "",
      "PageType=7\r\nPrinterName=P",
      "pagetype=8\r\nMultiPage=TRUE\r\nMargin=\"left=1;top=x\"",
  };
  const bool planar[] = {false, true};
  // The fixed seed repeats the same sequence in each run, and unsigned overflow simply wraps. The
  // picks below use shifted bits because the lowest bits of such a generator repeat after very few
  // steps.
  uint32_t seed = 99;
  for (int round = 0; round < 200; ++round) {
    seed = seed * 1103515245u + 12345u;
    const std::string& text = texts[(seed >> 8) % std::size(texts)];
    const bool variable = planar[(seed >> 4) % 2];
    TrpfPrintOption fresh, set;
    // 77 makes this record differ from a new one before the reading. Both must still end up equal,
    // since the reader overwrites the margins.
    set.marginLeft = set.marginTop = 77;
    // Nothing is caught here: a margin of top=x must not raise in this reader, although the insert
    // reader rejects it.
    ReadPrintOption(text, variable, fresh);
    ReadPrintOption(text, variable, set);
    EXPECT_EQ(fresh, set) << text << " " << variable;
  }
  const std::string inserts[] = {
      WriteInsertPrintOption(TrpfInsertPrintOption{}),
      "notprintzero=true\r\nMargin=\"left=3;top=4\"\r\nfontsizerate=2\r\nPrinterName=Q",
      "Margin=\"left=1;top=x\"",
      "colorprint=true",
  };
  for (int round = 0; round < 100; ++round) {
    seed = seed * 1103515245u + 12345u;
    const std::string& text = inserts[(seed >> 8) % std::size(inserts)];
    TrpfInsertPrintOption fresh, set;
    set.marginLeft = set.marginTop = 77;
    std::string freshError, setError;
    try {
      ReadInsertPrintOption(text, fresh);
    } catch (const core::Exception& e) {
      freshError = e.what();
    }
    try {
      ReadInsertPrintOption(text, set);
    } catch (const core::Exception& e) {
      setError = e.what();
    }
    EXPECT_EQ(freshError, setError) << text;
    // After a raise only the messages are compared, as one record may still hold margins of 77 and
    // the other its initial ones.
    if (freshError.empty()) { EXPECT_EQ(fresh, set) << text; }
  }
}

}  // namespace
}  // namespace tw::model
