/*
 * Checks cells as holders of settings that come in as property text and go out again. A data cell
 * takes its own keys out of the text, keeps the rest as stored text and puts both together when
 * asked for its text. Many tests therefore compare two routes to the same state: one quick pass
 * against a key-by-key reading, a cell made at once against one set up step by step, a text
 * written once against one written again. Others cover formula texts and records, whose copies
 * share memory until one of them changes, and the fixed, bias and line cells. Random inputs use
 * fixed seeds, so a failing round comes back on the next run.
 */
#include "model/cell.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/plain_items.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "formula/calc_provider.h"
#include "model/cell_factory.h"
#include "model/fixed_cells.h"
#include "model/prop_text.h"
#include "model/value_kinds.h"
#include "platform/text/gbk.h"
#include "support/gbk_print.h"
#include "test_report.h"

namespace tw::model {
namespace {

using testing::FakeReport;

// The type is set before the property text because part of that text, such as Havesprt, is taken
// by the holder that the type creates. The length of 10 is what the clone test later expects to
// find.
std::unique_ptr<TDataCell> MakeData(char type, const std::string& props) {
  auto cell = std::make_unique<TDataCell>();
  cell->SetDataType(type);
  cell->SetDataLen(10);
  cell->SetPropText(props);
  return cell;
}

// The text is joined from pieces because a hex escape in C++ takes in every hex digit after it:
// written as one literal, "\x01False" would swallow the F and the a.
const std::string kCompiledFalse = std::string("L") + '\x01' + "False";

TEST(DataCellProps, TakesOutItsKeysAndWritesThemBack) {
  auto cell = MakeData('C', "id=7\r\nPrefix=￥\r\nAllowNull=false\r\nDBFieldName=F1\r\nx=1");
  EXPECT_EQ(cell->StoredPropText(), "x=1");
  EXPECT_EQ(cell->Id(), 7);
  EXPECT_GBK_EQ(cell->Prefix(), "￥");
  EXPECT_EQ(cell->AllowNullExp().Zz, "False");
  EXPECT_EQ(cell->AllowNullExp().Hz, kCompiledFalse);
  EXPECT_EQ(cell->GetDbFieldName(), "F1");
  EXPECT_GBK_EQ(cell->GetPropText(),
                "x=1\r\nid=7\r\nPrefix=￥\r\nAllowNullExp.zz=False\r\n"
                "AllowNullExp.hz=L\\u01False\r\nDBFieldName=F1");
}

TEST(DataCellProps, ReadsFlagsByTheirRules) {
  // Each flag has its own rule: swoption is turned off only by "false" in lower case, while
  // AllowNull takes any case. The tab order 2.6 rounds to 3, and a colour that is no integer falls
  // back to 0xFFFFFF.
  auto cell = MakeData('N', "swoption=FALSE\r\nAllowNull=FALSE\r\ntaborder=2.6\r\nprintcolor=red");
  EXPECT_TRUE(cell->SwOption());
  EXPECT_EQ(cell->AllowNullExp().Zz, "False");
  EXPECT_EQ(cell->TabOrder(), 3);
  EXPECT_EQ(cell->PrintColor(), 0xFFFFFFu);
  EXPECT_EQ(cell->Id(), 0);
  EXPECT_TRUE(cell->IsAutoSum());
  // A new property text does not build on the old one: the tab order is missing here, so it
  // returns to -1 and does not stay at 3.
  cell->SetPropText("swoption=false\r\nIsAutoSum=false\r\nprintcolor=255");
  EXPECT_FALSE(cell->SwOption());
  EXPECT_FALSE(cell->IsAutoSum());
  EXPECT_EQ(cell->PrintColor(), 255u);
  EXPECT_EQ(cell->TabOrder(), -1);
  EXPECT_FALSE(MakeData('C', "")->IsAutoSum());
}

TEST(DataCellProps, AdditionalPropertiesAreReadAndKept) {
  auto none = MakeData('N', "id=1");
  // Reading through the const reference works on a cell that has no additional properties and
  // shows an empty map; the non-const call below is the one that makes room for a value.
  const TDataCell& readOnly = *none;
  EXPECT_EQ(readOnly.AddProps().count(), 0);
  none->AddProps().setValue("k", "v");
  EXPECT_EQ(readOnly.AddProps().getValueDef("k", ""), "v");
  auto some = MakeData('N', "addprops=\"a=1;b=2\"\r\nid=2");
  EXPECT_EQ(some->AddProps().getValueDef("b", ""), "2");
  // This key is the exception to the rule that a new text replaces the old settings: a and b stay,
  // c is added, and the count is 3.
  some->SetPropText("addprops=c=3");  // merged into what is there
  EXPECT_EQ(some->AddProps().count(), 3);
  EXPECT_EQ(MakeData('N', "id=3")->AddProps().getValueDef("k", "none"), "none");
}

TEST(DataCellProps, AllowNullConditionKeepsItsItemsWhenRequired) {
  // When AllowNull=false decides the matter, the condition keys are not taken out, so the zz item
  // stays in the stored text. Without it both condition keys are consumed and nothing is left.
  auto cell = MakeData('C', "AllowNull=false\r\nAllowNullExp.zz=A1>0");
  EXPECT_EQ(cell->StoredPropText(), "AllowNullExp.zz=A1>0");
  auto conditional = MakeData('C', "AllowNullExp.zz=A1>0\r\nAllowNullExp.hz=L\\u01A1");
  EXPECT_EQ(conditional->StoredPropText(), "");
  EXPECT_EQ(conditional->AllowNullExp().Hz, std::string("L\x01") + "A1");
}

// Names near the data cell's keys: each key as written, in other cases, and with one byte
// changed (a letter to a sign, a sign to a letter, a byte of a double-byte character), so that
// only the same name in any ASCII case is taken for a key.
std::vector<std::string> KeyLikeNames() {
  const char* keys[] = {"addprops", "printcolor", "taborder", "id", "Prefix", "Suffix",
                        "AllowNull", "AllowNullExp.zz", "AllowNullExp.hz", "DBFieldName",
                        "swoption", "IsAutoSum", "Havesprt"};
  std::vector<std::string> names;
  for (const std::string key : keys) {
    names.push_back(key);
    names.push_back(text::AnsiUpperCase(key));
    names.push_back(text::AnsiLowerCase(key));
    for (size_t at = 0; at < key.size(); ++at) {
      std::string changed = key;
      changed[at] = static_cast<char>(changed[at] ^ 0x20);  // other case, or no letter at all
      names.push_back(changed);
      // Flipping the lowest bit gives a neighbouring character, such as h for i, so the name has
      // the right length and differs in one place only.
      changed[at] = static_cast<char>(key[at] ^ 0x01);
      names.push_back(changed);
      changed[at] = '\xB1';
      names.push_back(changed);
    }
    // Names one byte too short and one byte too long catch a comparison that looks at only part of
    // the name.
    names.push_back(key.substr(1));
    names.push_back(key + "x");
  }
  return names;
}

// The data cell's reading of its text against reading it key by key as the text stands once
// normalised: the same values, the same stored text left, the same text written back.
void ExpectReadAsKeyByKey(char type, const std::string& text) {
  SCOPED_TRACE(std::string(1, type) + " " + tw::testing::ShowGbk(text));
  auto cell = MakeData(type, text);
  const std::string normal = NormalisePropText(text);
  // Load and Value only read a key, while Take also removes it. The calls below must therefore use
  // Take for exactly those keys the cell takes out, or the final comparison with the remaining
  // text fails.
  core::KeyValueIndex keys(normal);
  std::string value;
  core::TStringMap addProps(";", "=");
  if (keys.Load("addprops", &value)) addProps.mergeStr(value);
  ASSERT_EQ(cell->AddProps().tostring(), addProps.tostring());
  int color = 0;
  ASSERT_EQ(cell->PrintColor(),
            keys.Load("printcolor", &value) && core::TryParseInt(value, &color)
                ? static_cast<uint32_t>(color)
                : 0xFFFFFFu);
  ASSERT_EQ(cell->TabOrder(), keys.Load("taborder", &value) ? core::ParseIntRoundDef(value, -1)
                                                             : -1);
  int id = 0;
  if (!core::TryParseInt(keys.Take("id"), &id)) id = 0;
  ASSERT_EQ(cell->Id(), id);
  ASSERT_EQ(cell->Prefix(), keys.Take("Prefix"));
  ASSERT_EQ(cell->Suffix(), keys.Take("Suffix"));
  std::string zz, hz;
  // In the other branch the condition keys are left untaken on purpose, since the cell leaves them
  // in its stored text as well.
  if (!text::AnsiSameText(keys.Take("AllowNull"), "false")) {
    zz = keys.Take("AllowNullExp.zz");
    hz = core::UnescapeAttrValue(keys.Take("AllowNullExp.hz"));
  } else {
    zz = "False";
    hz = kCompiledFalse;
  }
  ASSERT_EQ(cell->AllowNullExp().Zz, zz);
  ASSERT_EQ(cell->AllowNullExp().Hz, hz);
  ASSERT_EQ(cell->GetDbFieldName(), keys.Take("DBFieldName"));
  ASSERT_EQ(cell->SwOption(), keys.Take("swoption") != "false");
  // Read with Value and not Take: IsAutoSum stays in the stored text. For a text cell the answer
  // is false whatever the key says.
  ASSERT_EQ(cell->IsAutoSum(), type != 'C' && keys.Value("IsAutoSum") != "false");
  if (type != 'C') {
    // Only number and integer cells take Havesprt out; in a text cell it remains part of the
    // stored text, which the last comparison relies on.
    const bool havesprt = !text::AnsiSameText(keys.Take("Havesprt"), "false");
    ASSERT_EQ(type == 'N' ? static_cast<const TFltCell*>(cell->Holder())->Havesprt()
                          : static_cast<const TIntCell*>(cell->Holder())->Havesprt(),
              havesprt);
    // A holder given the text itself takes the same key out of it.
    core::KeyValueIndex own(normal);
    const bool ownHavesprt = !text::AnsiSameText(own.Take("Havesprt"), "false");
    std::string left = normal;
    TFltCell number;
    TIntCell integer;
    // The cast gives both branches the same base type as an lvalue, so the reference is bound to
    // number or integer itself and their getters can be asked afterwards.
    TDataCellImpl& holder = type == 'N' ? static_cast<TDataCellImpl&>(number) : integer;
    holder.SetPropText(left);
    ASSERT_EQ(left, own.Rest());
    ASSERT_EQ(type == 'N' ? number.Havesprt() : integer.Havesprt(), ownHavesprt);
  }
  // This has to come after all the Take calls above, because what remains in the index is then
  // exactly what the cell should have kept.
  ASSERT_EQ(cell->StoredPropText(), keys.Rest());
  // Written and read again, the text stays as it is written (from the second writing on: a
  // condition key left behind "AllowNull=false" is written where it stood the first time).
  const std::string written = MakeData(type, cell->GetPropText())->GetPropText();
  ASSERT_EQ(MakeData(type, written)->GetPropText(), written);
}

// Short plain texts are read item by item, others from an index: both are checked here.
TEST(DataCellProps, KeysFoundInOnePassReadAsKeyByKey) {
  // The pieces include stray quotes, lone carriage returns and line feeds, keys in the wrong case
  // and a double-byte character. The line break is listed twice, which makes it more frequent.
  std::vector<std::string> pieces = {
      "id=", "Prefix=", "swoption=", "IsAutoSum=", "AllowNull=", "DBFieldName=", "Havesprt=",
      "printcolor=", "x=", "ID=", "AllowNullExp.zz=", "false", "FALSE", "12", "\r\n", "\r\n",
      "\"", "=", "HAVESPRT=", "havesprt=", "Havesprt=\r\n", "\r\nid=", "\r\nx=", "7", "-3",
      "2.6", "a=1;b=2", "\xB1\xED", "\r", "\n", "\r\n\r\n", "note=", "true"};
  const std::vector<std::string> names = KeyLikeNames();
  uint32_t seed = 4711;
  // A small linear generator: the unsigned arithmetic wraps around at 32 bits, and only the upper
  // 16 bits are used, so each draw lies between 0 and 65535.
  const auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
  int quick = 0, quickLong = 0;
  for (int round = 0; round < 30000; ++round) {
    std::string text;
    // Each text has up to 8 parts. About one part in three is a whole key line made from a name
    // near a real key, the others are loose pieces.
    for (uint32_t k = next() % 9; k > 0; --k)
      text += next() % 3 ? pieces[next() % pieces.size()] : "\r\n" + names[next() % names.size()] + "=";
    if (next() % 2 && text.size() >= 2 && text.compare(0, 2, "\r\n") == 0) text.erase(0, 2);
    // Works out whether this text qualifies for the item-by-item reading. It is used only for the
    // counts after the loop, which fail if the random texts no longer reach that way of reading
    // often enough.
    const bool read = text.size() <= core::kShortPlainTextBytes &&
                      core::KeyValueIndex(text, core::KeyValueIndex::PlainText{}).Plain();
    quick += read;
    quickLong += read && text.size() > 64;  // masks of two words
    ExpectReadAsKeyByKey("CNI"[round % 3], text);
    // A failed ASSERT in the helper returns from the helper only, so the loop has to stop itself
    // here. Otherwise one fault would be reported thousands of times.
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(quick, 10000);  // most texts are read item by item
  EXPECT_GT(quickLong, 1000);
  // Every name near a key, alone and among others, and with a value that reads as a flag.
  for (const std::string& name : names)
    for (const std::string& text : {name + "=false", "id=5\r\n" + name + "=0\r\nx=1"})
      for (const char type : {'C', 'N'}) {
        ExpectReadAsKeyByKey(type, text);
        if (::testing::Test::HasFatalFailure()) return;
      }
}

TEST(DataCellProps, IdReadsAsAnyIntegerText) {
  for (const char* id : {"0", "007", "12", "123456789", "999999999", "1234567890", "2147483647",
                         "2147483648", "-5", "+5", " 5", "5 ", "$1F", "0x10", "1e3", "", "\xB1\xED",
                         "12a", "a12", "00000000000000000007"}) {
    SCOPED_TRACE(id);
    int expected = 0;
    // The general integer parser sets the expectation, so the cell may read ids in a quicker way
    // but must agree with it, also on signs, blanks, hex forms and numbers beyond the int range.
    // Text that does not parse counts as 0.
    if (!core::TryParseInt(id, &expected)) expected = 0;
    EXPECT_EQ(MakeData('N', std::string("id=") + id)->Id(), expected);
  }
  // Ids of every length up to ten digits, one byte of them changed to a sign next to the digits
  // or a double-byte character's, wherever the id stands in the text.
  for (size_t length = 1; length <= 10; ++length)
    for (size_t at = 0; at <= length; ++at)
      for (const char other : {'/', ':', ' ', '\xB1', '0'}) {
        // A length of 3 gives "987". With at equal to the length no byte is changed, so the plain
        // number is tested too. All ten digits exceed an int, but with a 0 in front, as in
        // "0876543210", they fit.
        std::string id = std::string("9876543210").substr(0, length);
        if (at < length) id[at] = other;
        int expected = 0;
        if (!core::TryParseInt(id, &expected)) expected = 0;
        for (const std::string& text :
             {"id=" + id, "id=" + id + "\r\nHavesprt=true", "x=1\r\nid=" + id,
              "abcdefghijklmnop=1\r\nid=" + id + "\r\n"}) {
          SCOPED_TRACE(tw::testing::ShowGbk(text));
          EXPECT_EQ(MakeData('N', text)->Id(), expected);
        }
      }
}

TEST(DataCellProps, PropTextsRoundTripByteForByte) {
  const struct {
    char type;
    std::string props;
  } cases[] = {
      {'C', "input.type=code\r\ninput.CodeName=area\r\ninput.mode=多选框输入\r\nnote=a\\u20b"},
      {'N', "IsAutoSum=false\r\nHavesprt=false"},
      {'N', "x=1"},  // the separator key is written after the cell's own keys every time
      {'I', "Havesprt=false\r\nx=1"},
      {'I', "x=1"},
      {'D', "DateFormat=3"},
      {'T', "url=http://h/p"},
      {'L', "LogicFormat=yes,no"},
      {'M', "Prefix=[\r\nSuffix=]\r\nid=12\r\nswoption=false"},
      {'C', "AllowNullExp.zz=A1=\"x\"\r\nAllowNullExp.hz=C\\u01\\\\x\\r\\n"},
  };
  for (const auto& c : cases) {
    auto first = MakeData(c.type, c.props);
    // The first writing may order the keys differently from the text in the table, so the
    // comparison is between the written text and what a second cell makes of it.
    const std::string written = first->GetPropText();
    auto second = MakeData(c.type, written);
    EXPECT_GBK_EQ(second->GetPropText(), written) << c.props;
    EXPECT_EQ(second->AllowNullExp().Hz, first->AllowNullExp().Hz);
  }
}

// Every cycle of writing and reading gives the same text and the same values, also for lines
// without "=" (wherever they stand) and values that end in a broken double-byte character.
TEST(DataCellProps, PropTextsSurviveAnyNumberOfCycles) {
  const struct {
    std::string props;
    int id;
    std::string prefix;
  } cases[] = {
      {"id=7\r\na=1\r\njunk", 7, ""},
      {"junk\r\nid=7\r\nPrefix=p", 7, "p"},
      {"a=1\r\nplain line\r\nid=7\r\nsecond bare\r\nb=2", 7, ""},
      {"Prefix=ab\xBF\r\nid=7\r\nx=1", 7, "ab\xBF"},
      {"id=7\r\nPrefix=\xBF", 7, "\xBF"},
      {"note=\"two\r\nlines\"\r\nid=7\r\nbare", 7, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::tw::testing::ShowGbk(c.props));
    auto cell = MakeData('C', c.props);
    std::string previous;
    for (int cycle = 0; cycle < 4; ++cycle) {
      EXPECT_EQ(cell->Id(), c.id) << "cycle " << cycle;
      EXPECT_GBK_EQ(cell->Prefix(), c.prefix);
      const std::string written = cell->GetPropText();
      // The first cycle has nothing to compare with, as the text given may still change its form
      // when it is first written. From then on it must stay the same.
      if (cycle > 0) {
        EXPECT_GBK_EQ(written, previous) << "cycle " << cycle;
      }
      previous = written;
      // Every cycle starts from a new cell that knows only the written text, so nothing can
      // survive in the old object and hide a loss.
      cell = MakeData('C', written);
    }
  }
  auto fixed = std::make_unique<TFixCell>();
  // The caption ends in the first half of a double-byte character. The line break behind it must
  // still end the value, or the lines that follow would be lost.
  fixed->SetPropText("Text=a\xBF\r\nbare\r\nx=1");
  const std::string once = fixed->GetPropText();
  fixed->SetPropText(once);
  EXPECT_GBK_EQ(fixed->GetText(), "a\xBF");
  EXPECT_GBK_EQ(fixed->GetPropText(), once);
  EXPECT_EQ(core::GetSepValue(once, "x", ""), "1");
}

// A cell given its own stored text reads it as any other text; a number cell takes out the
// Havesprt a text cell left in it.
TEST(DataCellProps, ItsOwnStoredTextReadsAsACopyWould) {
  auto cell = MakeData('C', "Text=abc\r\nHavesprt=false\r\nq=1");
  cell->SetDataType('N');
  // Taken as a separate string while Havesprt is still in it; the second cell made from it shows
  // what the first must become when it is handed its own stored text.
  const std::string copy = cell->StoredPropText();
  auto other = MakeData('N', copy);
  cell->SetPropText(cell->StoredPropText());
  EXPECT_EQ(cell->StoredPropText(), other->StoredPropText());
  EXPECT_EQ(cell->StoredPropText(), "Text=abc\r\nq=1");
  EXPECT_EQ(cell->GetPropText(), other->GetPropText());
}

TEST(DataCell, ValidateStripsPrefixAndSuffix) {
  auto cell = MakeData('N', "Prefix=￥\r\nSuffix=元");
  cell->SetDecLen(0);
  std::string text = "￥12元", message;
  EXPECT_TRUE(cell->ValidateText(text, message, ""));
  EXPECT_EQ(text, "12");
  // Prefix and suffix are removed only at the ends of the text. In the middle the sign stays, and
  // the text fails as a number.
  text = "1￥2";
  EXPECT_FALSE(cell->ValidateText(text, message, ""));
  EXPECT_GBK_EQ(message, "不合法的数字");
  EXPECT_EQ(cell->ParseValueText("￥34元"), "34");
  // ParseValueText has no message to give back: text that is no number simply yields an empty
  // string.
  EXPECT_EQ(cell->ParseValueText("abc"), "");
}

// A number goes straight into the value only without prefix and suffix, whatever settings came
// and went before on the same cell (with a side record made for a field name, or not).
TEST(DataCell, NumberShortcutFollowsPrefixAndSuffix) {
  const struct {
    const char* props;
    std::string prefix, suffix;
  } steps[] = {
      {"", "", ""},
      {"Prefix=$", "$", ""},
      {"", "", ""},
      {"Suffix=%", "", "%"},
      {"DBFieldName=F", "", ""},
      {"Prefix=$\r\nSuffix=%\r\nDBFieldName=F", "$", "%"},
      {"AllowNull=false", "", ""},
      {"Suffix=%\r\nid=3", "", "%"},
      {"id=3", "", ""},
  };
  for (const bool sideFirst : {false, true}) {
    auto cell = MakeData('N', "");
    if (sideFirst) cell->SetFieldName("F0");
    cell->SetDecLen(2);
    // The steps run in order on one cell, so each also checks that the prefix or suffix of the
    // step before is really gone.
    for (const auto& step : steps) {
      SCOPED_TRACE(std::string(step.props) + (sideFirst ? " (side first)" : ""));
      cell->SetPropText(step.props);
      const bool affixes = !step.prefix.empty() || !step.suffix.empty();
      EXPECT_EQ(cell->Prefix(), step.prefix);
      EXPECT_EQ(cell->Suffix(), step.suffix);
      std::string text;
      // With a prefix or suffix the shortcut refuses and leaves the text empty, so the caller has
      // to go through ParseValueText. Without them 1.5 becomes "1.50" by the two decimals set
      // above.
      EXPECT_EQ(cell->ParseValueNumber(1.5L, text), !affixes);
      EXPECT_EQ(text, affixes ? "" : "1.50");
      if (!affixes) cell->SetValue(text);
      EXPECT_EQ(cell->HoldsNumberText(1.5L), !affixes);
      EXPECT_EQ(cell->ParseValueText(step.prefix + "1.5" + step.suffix), "1.50");
      // A "$" that is not the current prefix makes the text invalid. With "$" and "%" both set,
      // the text is accepted although the suffix is absent.
      EXPECT_EQ(cell->ParseValueText("$1.5"), step.prefix == "$" ? "1.50" : "");
    }
  }
}

TEST(DataCell, NamesAndTypes) {
  FakeReport report;
  auto cell = MakeData('N', "");
  cell->SetReport(&report);
  cell->SetName("B3");
  EXPECT_EQ(cell->GetFullName(), "R1->B3");
  EXPECT_EQ(cell->GetCellType(), "N");
  EXPECT_TRUE(cell->IsNumeric());
  cell->SetValue("5");
  TDataCellImpl* holder = cell->Holder();
  // Setting the type the cell already has must not build a new holder, because the value would go
  // with the old one.
  cell->SetDataType('N');
  EXPECT_EQ(cell->Holder(), holder);
  EXPECT_EQ(cell->GetValue(), "5");
  TDataCell empty;
  EXPECT_EQ(empty.GetDataType(), ' ');
  EXPECT_EQ(empty.GetCellType(), "");
  EXPECT_EQ(empty.GetValue(), "");
}

// A name set as the cell's and the field's at once reads, through any later renaming, fixing
// or setting of either, as the two set one by one.
TEST(DataCell, NameAndFieldNameTogetherReadAsSetOneByOne) {
  // The empty name and one too long for a string's internal buffer are drawn along with the
  // ordinary ones, so names are also cleared and moved between short and long storage.
  const std::string names[] = {"A1", "B2", "", "a name longer than a short string"};
  std::mt19937 random(5);
  for (int run = 0; run < 2000; ++run) {
    // In every second run the property text already supplies a database field name, which the
    // later renames have to treat alike in both cells.
    const std::string props = run % 2 ? "DBFieldName=db" : "";
    auto together = MakeData('N', props);
    auto oneByOne = MakeData('N', props);
    for (int step = 0; step < 6; ++step) {
      const std::string& name = names[random() % std::size(names)];
      switch (random() % 4) {
        case 0:
          together->SetNameAndFieldName(name);
          oneByOne->SetName(name);
          oneByOne->SetFieldName(name);
          break;
        case 1:
          together->SetName(name);
          oneByOne->SetName(name);
          break;
        case 2:
          together->SetFieldName(name);
          oneByOne->SetFieldName(name);
          break;
        default:
          together->FixFieldName(name);
          oneByOne->FixFieldName(name);
      }
      // All three names are compared after every step, so a difference shows at the call that
      // caused it and not at the end of the run.
      ASSERT_EQ(together->GetName(), oneByOne->GetName()) << run;
      ASSERT_EQ(together->FieldName(), oneByOne->FieldName()) << run << " " << step;
      ASSERT_EQ(together->GetDbFieldName(), oneByOne->GetDbFieldName()) << run;
    }
  }
}

// A data cell made at once in a loader's state reads, through its property text and later
// renames, exactly as one made, set up step by step and given its text the general way.
TEST(DataCell, MadeAtOnceReadsAsMadeStepByStep) {
  FakeReport report;
  TCellStyle look = DefaultCellStyle();
  look.bkColor = 0x123456;
  // The test holds this reference itself until the release at its end, so the entry outlives every
  // cell made below and its count can be compared in each round.
  TResEntry* const style = InternStyle(look);
  // The names of 15 and 16 bytes lie on either side of the limit up to which libstdc++ keeps a
  // string inside the object.
  const std::string names[] = {"", "A1", "F20", "fifteen bytes..", "sixteen bytes...",
                               "a name longer than any short string"};
  const char* pieces[] = {"id=", "7", "Prefix=", "$", "Havesprt=", "false", "swoption=",
                          "IsAutoSum=", "x=", "DBFieldName=", "db", "\r\n", "=", "printcolor="};
  std::mt19937 random(42);
  for (int run = 0; run < 3000; ++run) {
    // Every byte as a letter now and then, mostly the letters of the built-in and file holders.
    const char letter = run < 256 ? static_cast<char>(run) : "CDILMNTAGXZ"[random() % 11];
    const std::string& name = names[random() % std::size(names)];
    // Lengths run from -2 to 37 and decimals from -1 to 10, so values below zero have to come out
    // the same on both routes too.
    const int length = static_cast<int>(random() % 40) - 2;
    const int decimals = static_cast<int>(random() % 12) - 1;
    TResEntry* const cellStyle = random() % 3 ? style : nullptr;
    std::string props;
    for (uint32_t k = random() % 8; k > 0; --k) props += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(tw::testing::ShowGbk(std::string(1, letter) + " " + name + " " + props));

    const int32_t refs = style->refCount;
    std::string atOnceError, stepError;
    std::unique_ptr<TDataCell> atOnce, steps;
    engine::CellBindingGeneration();
    uint64_t generation = engine::CellBindingGeneration();
    try {
      atOnce = std::make_unique<TDataCell>(
          TDataCell::TStart{&report, letter, name, length, decimals, cellStyle});
      atOnce->SetPropText(props);
    } catch (const core::Exception& e) {
      atOnceError = e.message();
    }
    // Making a cell may move the binding generation. Whether it did is noted for each route, and
    // the two answers must agree.
    const bool atOnceMoved = engine::CellBindingGeneration() != generation;
    // A cell made with the style holds exactly one more reference. If the constructor threw, the
    // count must be back where it was.
    EXPECT_EQ(style->refCount, refs + (atOnce && cellStyle ? 1 : 0));
    generation = engine::CellBindingGeneration();
    try {
      steps = std::make_unique<TDataCell>();
      steps->SetReport(&report);
      steps->SetDataType(letter);
      steps->SetNameAndFieldName(name);
      steps->SetDataLen(length);
      steps->SetDecLen(decimals);
      steps->SetPropText(props);
      steps->SetStyle(cellStyle);
    } catch (const core::Exception& e) {
      // On this route the cell already exists when a setter throws, so it is dropped by hand to
      // match the other route, where a failing constructor leaves no cell.
      steps.reset();
      stepError = e.message();
    }
    ASSERT_EQ(atOnceError, stepError);
    if (!steps) {
      EXPECT_EQ(atOnce, nullptr);
      continue;
    }
    EXPECT_EQ(atOnceMoved, engine::CellBindingGeneration() != generation);
    // The first pass compares the cells as made, the second after both have been renamed to Q9.
    for (int rename = 0; rename < 2; ++rename) {
      EXPECT_EQ(atOnce->Report(), steps->Report());
      EXPECT_EQ(atOnce->GetStyle(), steps->GetStyle());
      EXPECT_EQ(atOnce->GetDataType(), steps->GetDataType());
      // The blank letter's cell has no holder; a built-in holder lives in its cell in both,
      // any other on the heap.
      ASSERT_EQ(atOnce->Holder() != nullptr, steps->Holder() != nullptr);
      // Tells whether the holder's address lies within the bytes of the cell object itself, which
      // separates a holder built in place from one on the heap.
      const auto inside = [](const TDataCell& cell) {
        const auto* at = reinterpret_cast<const char*>(cell.Holder());
        return at > reinterpret_cast<const char*>(&cell) &&
               at < reinterpret_cast<const char*>(&cell) + sizeof cell;
      };
      EXPECT_EQ(inside(*atOnce), inside(*steps));
      if (steps->Holder()) {
        EXPECT_EQ(atOnce->Holder()->GetDataType(), steps->Holder()->GetDataType());
        EXPECT_EQ(atOnce->Holder()->Owner(), atOnce.get());
      }
      EXPECT_EQ(atOnce->GetName(), steps->GetName());
      EXPECT_EQ(atOnce->FieldName(), steps->FieldName());
      EXPECT_EQ(atOnce->GetDbFieldName(), steps->GetDbFieldName());
      EXPECT_EQ(atOnce->GetDataLen(), steps->GetDataLen());
      EXPECT_EQ(atOnce->GetDecLen(), steps->GetDecLen());
      EXPECT_EQ(atOnce->Id(), steps->Id());
      EXPECT_EQ(atOnce->IsAutoSum(), steps->IsAutoSum());
      EXPECT_EQ(atOnce->SwOption(), steps->SwOption());
      EXPECT_EQ(atOnce->Prefix(), steps->Prefix());
      EXPECT_EQ(atOnce->StoredPropText(), steps->StoredPropText());
      EXPECT_EQ(atOnce->GetPropText(), steps->GetPropText());
      EXPECT_EQ(atOnce->GetValue(), steps->GetValue());
      EXPECT_EQ(atOnce->GetFullName(), steps->GetFullName());
      // The field keeps the loaded name through a rename.
      atOnce->SetName("Q9");
      steps->SetName("Q9");
    }
  }
  // Gives back the reference taken by InternStyle at the start.
  StylePool().Release(style);
}

TEST(DataCell, KeepsEveryBuiltInHolderWithinItsElevenGrains) {
#if defined(__x86_64__) && defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
  // 11 * 16 = 176 bytes. The figure is checked only for this platform and library, since the sizes
  // of the members differ elsewhere. A new member that breaks it makes every data cell larger.
  EXPECT_EQ(sizeof(TDataCell), 11u * 16);
#endif
  // These are the types whose holder is built inside the cell. If one of them grows too large for
  // that space, the address check below no longer holds.
  for (const char letter : std::string("CDILMNT")) {
    SCOPED_TRACE(letter);
    auto cell = MakeData(letter, "");
    const auto* start = reinterpret_cast<const char*>(cell.get());
    const auto* holder = reinterpret_cast<const char*>(cell->Holder());
    EXPECT_TRUE(holder > start && holder < start + sizeof(TDataCell));
    EXPECT_EQ(cell->Holder()->PlacedLetter(), letter);
  }
}

TEST(RareText, HoldsNothingUntilGivenATextAndCopiesApart) {
  TRareText text;
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.get(), "");
  text = "a=1";
  TRareText copy = text;
  // The copy has a text of its own: neither a new text for the source nor clearing it later may
  // show in the copy.
  text = "b=2";
  EXPECT_EQ(copy.get(), "a=1");
  EXPECT_EQ(text.get(), "b=2");
  copy = text;
  EXPECT_EQ(copy.get(), "b=2");
  text = "";
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(copy.get(), "b=2");
  const TRareText moved = std::move(copy);
  EXPECT_EQ(static_cast<const std::string&>(moved), "b=2");
}

TEST(FormulaText, KeepsBothTextsAndCopiesShareThem) {
  const std::string kLong(300, 'x');
  const struct {
    // The last pair contains zero bytes, so both texts must be kept by length; reading up to a
    // terminator would cut "A\0B" down to "A".
    std::string zz, hz;
  } cases[] = {{"", ""}, {"A1+B1", ""}, {"", "N\x01 A1 B1 +"}, {"A1+B1", "N\x01 A1 B1 +"},
               {kLong, "N\x01 " + kLong}, {std::string("A\0B", 3), std::string("\0", 1)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zz + "|" + c.hz);
    TFormulaText text;
    text = TExp{c.zz, c.hz};
    EXPECT_EQ(text.Zz(), c.zz);
    EXPECT_EQ(text.Hz(), c.hz);
    TFormulaText copy = text;
    // Two records with both texts empty do not count as sharing, because there is nothing they
    // could share.
    EXPECT_EQ(copy.SharesWith(text), !(c.zz.empty() && c.hz.empty()));
    // Set again from its own texts (views into the block it replaces).
    copy.SetZz(copy.Zz().substr(copy.Zz().empty() ? 0 : 1));
    copy.SetHz(copy.Hz());
    EXPECT_EQ(copy.Zz(), c.zz.empty() ? "" : c.zz.substr(1));
    EXPECT_EQ(copy.Hz(), c.hz);
    // Setting a text gives the copy a block of its own, and the source still reads its old text:
    // "A1+B1" there, "1+B1" in the copy.
    EXPECT_FALSE(copy.SharesWith(text));
    EXPECT_EQ(text.Zz(), c.zz);
    text = copy;
    TFormulaText moved = std::move(copy);
    EXPECT_EQ(moved.Hz(), c.hz);
    EXPECT_EQ(text.Zz(), moved.Zz());
  }
}

TEST(CellExp, FormulaRecordIsSmallAndItsCopiesShareTheTexts) {
#if defined(__x86_64__) && defined(__GLIBCXX__)
  // The limit keeps the record at three words of eight bytes; the rarely used condition and
  // default are reached through their Ensure calls.
  EXPECT_LE(sizeof(TCellExp), 24u);
#endif
  TDataCell cell;
  cell.EnsureCellExp().Exp = {"A1*2", "N\x01 A1 2 *"};
  // A record without a condition reads as having empty texts, so a caller need not ask first
  // whether there is one.
  EXPECT_EQ(cell.CellExp()->Cond().Zz, "");
  cell.EnsureCellExp().EnsureCond() = {"A1>0", "L\x01 A1 0 >"};
  const auto reading = std::make_shared<int>(5);
  *cell.CellExp()->KeptExp() = reading;
  // The copy shares the formula texts and the kept reading, but has its own condition and default:
  // the default set on the original afterwards must not appear in it.
  const TCellExp copy = *cell.CellExp();
  EXPECT_TRUE(copy.Exp.SharesWith(cell.CellExp()->Exp));
  EXPECT_EQ(copy.Cond().Zz, "A1>0");
  EXPECT_EQ(copy.Default().Zz, "");
  EXPECT_EQ(*copy.KeptExp(), reading);
  cell.EnsureCellExp().EnsureDefault().Zz = "0";
  EXPECT_EQ(copy.Default().Zz, "");
  EXPECT_EQ(cell.CellExp()->Cond().Hz, "L\x01 A1 0 >");
  // Changing the readable text leaves the compiled one as it was, and the copy keeps the old
  // "A1*2".
  cell.EnsureCellExp().Exp.SetZz("A1*3");
  EXPECT_EQ(copy.Exp.Zz(), "A1*2");
  EXPECT_EQ(cell.CellExp()->Exp.Hz(), "N\x01 A1 2 *");
}

TEST(CellExp, InPlaceMarkNeverTakesAnotherGenerationForTheCurrentOne) {
  // The first generation that no longer fits in 32 bits. A mark at 2^32 - 1 still works, but one
  // at 2^32 + 7 must not be cut down to 7 and then match generation 7. Such a mark matches
  // nothing, not even its own generation.
  constexpr uint64_t kWide = uint64_t{1} << 32;
  const struct {
    uint64_t marked, asked;
    bool current;
  } cases[] = {{0, 1, false},         {1, 1, true},         {7, 8, false},
               {kWide - 1, kWide - 1, true}, {kWide, kWide, false}, {kWide + 7, 7, false},
               {7, kWide + 7, false}, {kWide + 7, kWide + 7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.marked) + " " + std::to_string(c.asked));
    TCellExp exp;
    EXPECT_FALSE(exp.StoresInPlaceAt(c.asked)) << "a new record is current at no generation";
    exp.MarkStoresInPlace(c.marked);
    EXPECT_EQ(exp.StoresInPlaceAt(c.asked), c.current);
    // A narrow mark is carried by copies, never widened into a false match.
    EXPECT_EQ(TCellExp(exp).StoresInPlaceAt(c.asked), c.current);
  }
}

TEST(DataCell, UnknownTypeLetterRaisesAndLeavesNoHolder) {
  auto cell = MakeData('C', "");
  try {
    cell->SetDataType('Z');
    FAIL() << "no exception";
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "can not create data cell,type:Z");
  }
  // The old holder is already gone when the exception comes, so the cell does not go back to type
  // C. It is left blank, like a cell that never had a type.
  EXPECT_EQ(cell->Holder(), nullptr);
  EXPECT_EQ(cell->GetDataType(), ' ');
}

TEST(DataCell, CloneCopiesSettingsNotKeysOrValue) {
  auto cell = MakeData('N', "id=7\r\nPrefix=$\r\nHavesprt=false\r\nx=1");
  cell->SetDecLen(2);
  cell->SetValue("3.5");
  cell->EnsureStyle();
  auto copy = cell->Clone();
  auto* data = dynamic_cast<TDataCell*>(copy.get());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Id(), 0);
  EXPECT_EQ(data->Prefix(), "");
  EXPECT_EQ(data->GetValue(), "");
  EXPECT_EQ(data->GetDataLen(), 10);
  EXPECT_EQ(data->GetDecLen(), 2);
  // The setting came through the holder's own copy, as the clone reads no property text again.
  EXPECT_FALSE(dynamic_cast<TFltCell*>(data->Holder())->Havesprt());
  // The copied holder must point to the new cell; the old pointer would lead back to the original
  // and dangle once that is deleted.
  EXPECT_EQ(data->Holder()->Owner(), data);
  EXPECT_EQ(data->GetStyle(), cell->GetStyle());
  // The holder keeps the separator setting itself; the stored text no longer holds it.
  EXPECT_EQ(data->StoredPropText(), "x=1");
}

TEST(DataCell, NullAllowedByCondition) {
  FakeReport report;
  auto free = MakeData('C', "");
  EXPECT_TRUE(free->IsNullAllowed());
  auto required = MakeData('C', "AllowNull=false");
  required->SetReport(&report);
  // The fake report answers by the compiled formula text, so each result is stored under exactly
  // the text the cell passes on.
  report.Results[kCompiledFalse] = "F";
  EXPECT_FALSE(required->IsNullAllowed());
  auto conditional = MakeData('C', "AllowNullExp.zz=A1>0\r\nAllowNullExp.hz=cond");
  conditional->SetReport(&report);
  report.Results["cond"] = "true";
  EXPECT_TRUE(conditional->IsNullAllowed());
  // A result that merely begins like true does not count as true, so the empty value is refused.
  report.Results["cond"] = "TRUEISH";
  EXPECT_FALSE(conditional->IsNullAllowed());
}

TEST(FixCell, CaptionIsTakenOutAndEscapedBack) {
  TFixCell cell;
  cell.SetPropText("Text=收入\\r\\n合计\\u20a\r\nx=1");
  EXPECT_GBK_EQ(cell.GetText(), "收入\r\n合计 a");
  EXPECT_EQ(cell.StoredPropText(), "x=1");
  // On the way out the line break and the trailing space become escapes again; a raw line break
  // would end the property and split the caption.
  EXPECT_GBK_EQ(cell.GetPropText(), "x=1\r\nText=收入\\r\\n合计\\u20a");
  EXPECT_GBK_EQ(cell.GetDisplayText(), "收入\r\n合计 a");
  cell.SetDisplayText("shown");
  EXPECT_EQ(cell.GetDisplayText(), "shown");
  EXPECT_EQ(cell.GetCellType(), "");
  auto copy = cell.Clone();
  EXPECT_EQ(dynamic_cast<TFixCell&>(*copy).GetText(), "");  // the caption is not copied
}

TEST(FixCell, ButtonSettingsFollowThePropertyText) {
  TFixCell cell;
  EXPECT_TRUE(cell.GetButtonVisible());
  EXPECT_TRUE(cell.GetButtonEnabled());
  EXPECT_FALSE(cell.IsInputButton());
  cell.SetPropText("input.type=button\r\ninput.button.Visible=false\r\ninput.button.Enabled=TRUE");
  EXPECT_TRUE(cell.IsInputButton());
  EXPECT_FALSE(cell.GetButtonVisible());
  EXPECT_TRUE(cell.GetButtonEnabled());
  EXPECT_EQ(cell.GetButtonLeft(), "0");
  EXPECT_EQ(cell.GetButtonWidth(), "75");
  EXPECT_EQ(cell.GetButtonHeight(), "25");
  // The new text says nothing of Visible, so the button is shown again. The false from the text
  // before does not linger.
  cell.SetPropText("input.button.width=90\r\ninput.button.top=4");
  EXPECT_TRUE(cell.GetButtonVisible());
  EXPECT_EQ(cell.GetButtonWidth(), "90");
  EXPECT_EQ(cell.GetButtonTop(), "4");
}

TEST(BiasCell, ReadsLinesAndLabelsOnce) {
  TBiasCell cell;
  const std::string props =
      "Bcount=2\r\nB0=Scrip=4656;cl=255;stl=0;w=1;spstl=0\r\n"
      "B1=Scrip=4658;cl=0;stl=2;w=2;spstl=1;xdistance=4\r\n"
      "Lcount=1\r\nL0=\"Text=项目\\u20a;HorzRate=0.25;VertRate=0.5\"";
  cell.SetPropText(props);
  cell.SetPropText(props);  // applying again must not repeat the items
  ASSERT_EQ(cell.Lines().size(), 2u);
  ASSERT_EQ(cell.Labels().size(), 1u);
  EXPECT_EQ(cell.Lines()[0].Code, 4656);
  EXPECT_EQ(cell.Lines()[0].Line.Color, 255u);
  // The first line has no xdistance and so gets the gap 0. In the second, spstl=1 makes the line
  // double, stl=2 sets the pen style and xdistance=4 the gap.
  EXPECT_EQ(cell.Lines()[0].Line.Gap, 0);
  EXPECT_EQ(cell.Lines()[1].Line.Double, 1);
  EXPECT_EQ(cell.Lines()[1].Line.Gap, 4);
  EXPECT_EQ(cell.Lines()[1].Line.PenStyle, 2);
  EXPECT_GBK_EQ(cell.Labels()[0].Text, "项目 a");
  EXPECT_DOUBLE_EQ(cell.Labels()[0].HorzRate, 0.25);
  EXPECT_DOUBLE_EQ(cell.Labels()[0].VertRate, 0.5);
  // Unlike a data cell, the bias cell leaves its keys in the text and returns it unchanged.
  EXPECT_EQ(cell.GetPropText(), props);
  EXPECT_EQ(cell.GetCellType(), "bias");
  auto copy = cell.Clone();
  EXPECT_EQ(dynamic_cast<TBiasCell&>(*copy).Lines().size(), 2u);
}

TEST(LineCell, DefaultsAppliedWithThePropertyText) {
  TLineCell cell;
  // The width is 0 until a property text arrives and becomes 1 when that text does not name one. A
  // style that is no integer, such as x, reads as 0.
  EXPECT_EQ(cell.Line().Width, 0);
  cell.SetPropText("line.color=255\r\nline.style=x");
  EXPECT_EQ(cell.Line().Color, 255u);
  EXPECT_EQ(cell.Line().Width, 1);
  EXPECT_EQ(cell.Line().PenStyle, 0);
  EXPECT_EQ(cell.Line().Double, 0);
  EXPECT_EQ(cell.GetCellType(), "line");
}

}  // namespace
}  // namespace tw::model
