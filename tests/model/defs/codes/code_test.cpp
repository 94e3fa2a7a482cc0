/*
 * Checks a single code group: loading it from either of its two file forms, walking its tree,
 * finding codes and turning them into display text and back. Load writes a file and reads it into
 * the fixture's group, and the queries of the test then run on that; a second Load replaces the
 * contents. In the level-width form the first line gives the widths, codes are sorted and a parent
 * is found by prefix. In the indented form the leading TABs give the depth and the file order
 * stays. Conditions are formulas whose placeholders are filled in before an evaluator function
 * gets them.
 */
#include "model/defs/codes/code.h"

#include <gtest/gtest.h>

#include "core/string_map.h"
#include "model/defs/codes/code_text.h"
#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using Strings = std::vector<std::string>;

class CodeTest : public tw::testing::TempRootTest {
 protected:
  // Writes c:\codes\<file> and loads it.
  void Load(const std::string& file, const std::string& bytes, bool indented) {
    WriteLocal("c/codes/" + file, bytes);
    code.LoadFromFile("c:\\codes\\" + file, indented);
  }
  // Widths 2, 2 and 2 let the levels end at 2, 4 and 6 characters. The ~ before a name is part of
  // the stored text.
  void LoadRegion() {
    // Unsorted on purpose, with blanks, an empty line and a code longer than its level.
    Load("REGION.COD",
         "2\t2\t2\r\n"
         "110102\t西城区\tXC\r\n"
         "  1201\t天津市辖区  \r\n"
         "11\t北京市\r\n"
         "\r\n"
         "110101\t东城区\tDC\r\n"
         "12\t~天津市\r\n"
         "1101\t北京市辖区\r\n"
         "120\r\n",
         false);
  }
  void LoadIndustry() {
    Load("INDUSTRY.NCD",
         "A\t农业\r\n"
         "\tA01\t种植\r\n"
         "\t\tA0101\t谷物\r\n"
         "\tA02\t林业\r\n"
         "B\t采矿\r\n"
         "\t\t\tB0601\t煤炭\r\n"
         "\tB07\t石油\r\n",
         true);
  }
  // The empty code stands for the whole tree, so this lists the codes in tree order, a parent
  // before its children.
  Strings Codes() const {
    Strings all;
    code.GetsubTreeNodes("", all);
    return all;
  }

  // gtest builds the fixture anew for each test, so earlier contents come only from a Load in the
  // same test.
  TCode code;
};

TEST_F(CodeTest, LevelWidthFileIsSortedAndLinkedByPrefix) {
  LoadRegion();
  EXPECT_EQ(code.name(), "REGION");
  EXPECT_EQ(code.Level(), 3);
  // The three widths add up to 2 + 2 + 2 = 6.
  EXPECT_EQ(code.Length(), 6);
  EXPECT_EQ(code.getLevelLen(1), 2);
  EXPECT_EQ(Codes(), (Strings{"11", "1101", "110101", "110102", "12", "120", "1201"}));
  struct Row {
    const char* code;
    const char* parent;
    int depth;
    bool leaf, root;
  };
  // 1201 hangs under 12 and not under 120, because prefixes are tried at level ends only: its
  // first 2 characters are a code, and a cut after 3 is no level. So 120 stays a leaf.
  for (const Row& r : {Row{"11", "", 0, false, true}, Row{"1101", "11", 1, false, false},
                       Row{"110102", "1101", 2, true, false}, Row{"12", "", 0, false, true},
                       Row{"120", "12", 1, true, false}, Row{"1201", "12", 1, true, false}}) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(code.getCodeParent(r.code), r.parent);
    EXPECT_EQ(code.GetCodeDepth(r.code), r.depth);
    EXPECT_EQ(code.IsLeafNode(r.code), r.leaf);
    EXPECT_EQ(code.isrootCode(r.code), r.root);
  }
  EXPECT_GBK_EQ(code.GetCodeTextByname("1201"), "天津市辖区");
  // Text columns count from 0, so 1 is the second text after the code.
  EXPECT_EQ(code.GetCodeTextByname("110102", 1), "XC");
  EXPECT_EQ(code.GetCodeTextByname("120"), "");
  // Links: siblings of one parent, -1 at both ends.
  const int c1101 = code.indexOf("1101");
  // 1101 is the only child of 11; the next code of its depth, 120, has another parent.
  EXPECT_EQ(code.getNextSilbing(c1101), -1);
  // In sorted order the first child directly follows its parent.
  EXPECT_EQ(code.getFirstChild(c1101), c1101 + 1);
  EXPECT_EQ(code.getPrevSilbing(code.indexOf("1201")), code.indexOf("120"));
  EXPECT_EQ(code.getNextSilbing(code.indexOf("11")), code.indexOf("12"));
  // An index outside the group gives -1 as well.
  EXPECT_EQ(code.getParent(99), -1);
}

TEST_F(CodeTest, UnsortedFileGivesTheSameTreeAsTheSortedOne) {
  LoadRegion();
  Strings unsorted = Codes();
  // The parents are kept as indexes before the second Load replaces the group. They can be
  // compared because both files sort into the same order.
  std::vector<int> parents;
  for (int i = 0; i < code.count(); ++i) parents.push_back(code.getParent(i));
  Load("SORTED.COD",
       "2\t2\t2\n11\t北京市\n1101\t北京市辖区\n110101\t东城区\tDC\n110102\t西城区\tXC\n"
       "12\t~天津市\n120\n1201\t天津市辖区\n",
       false);
  EXPECT_EQ(Codes(), unsorted);
  for (int i = 0; i < code.count(); ++i) EXPECT_EQ(code.getParent(i), parents[i]) << i;
}

TEST_F(CodeTest, TreeWalksInOrder) {
  LoadRegion();
  Strings roots, children, sub, subNoTop, missing;
  code.getRootNodes(roots);
  code.getChildren("12", children);
  code.GetsubTreeNodes("1101", sub);
  // The last argument false leaves out the top code itself.
  code.GetsubTreeNodes("11", subNoTop, false);
  code.GetsubTreeNodes("99", missing);
  EXPECT_EQ(roots, (Strings{"11", "12"}));
  EXPECT_EQ(children, (Strings{"120", "1201"}));
  EXPECT_EQ(sub, (Strings{"1101", "110101", "110102"}));
  EXPECT_EQ(subNoTop, (Strings{"1101", "110101", "110102"}));
  EXPECT_TRUE(missing.empty());
  // The last child's subtree ends with itself, not with its parent's later siblings.
  Strings lastLeaf;
  code.GetsubTreeNodes("110102", lastLeaf);
  EXPECT_EQ(lastLeaf, (Strings{"110102"}));
  // With true any ancestor counts, with false only the direct parent: 11 is two levels above
  // 110101.
  EXPECT_TRUE(code.IsParentCode("11", "110101", true));
  EXPECT_FALSE(code.IsParentCode("11", "110101", false));
  EXPECT_TRUE(code.IsParentCode("1101", "110101", false));
}

TEST_F(CodeTest, LevelWidthsAtTheIntegerEndTakeTheRestOfTheCode) {
  // Adding 2147483647 to the first width 2 would overflow an int. The width is cut to
  // kMaxLevelWidth, which keeps the total length positive.
  Load("WIDE.COD", "2\t2147483647\t2147483647\r\n1201\tD\r\n12\tT\r\n", false);
  EXPECT_EQ(code.Level(), 3);
  EXPECT_EQ(code.getLevelLen(1), TCode::kMaxLevelWidth);
  EXPECT_GT(code.Length(), 0);
  EXPECT_EQ(code.getCodeParent("1201"), "12");
  EXPECT_TRUE(code.IsLeafNode("1201"));
}

TEST_F(CodeTest, IndentedFileKeepsFileOrderAndDepthFromTabs) {
  LoadIndustry();
  EXPECT_TRUE(code.IsIndented());
  // The deepest line, A0101, has two TABs and so sits on the third level. Length is 5, that of the
  // longest code.
  EXPECT_EQ(code.Level(), 3);
  EXPECT_EQ(code.Length(), 5);
  EXPECT_EQ(Codes(), (Strings{"A", "A01", "A0101", "A02", "B", "B0601", "B07"}));
  // Three TABs under a line of none: still that line's child; the next line is its sibling.
  EXPECT_EQ(code.getCodeParent("B0601"), "B");
  EXPECT_EQ(code.GetCodeDepth("B0601"), 1);
  EXPECT_EQ(code.getPrevSilbing(code.indexOf("B07")), code.indexOf("B0601"));
  EXPECT_EQ(code.getCodeParent("A0101"), "A01");
  EXPECT_EQ(code.indexOf("a02"), -1);  // exact code required
  EXPECT_EQ(code.indexOf("A02"), 3);
  Strings roots, sub;
  code.getRootNodes(roots);
  code.GetsubTreeNodes("A", sub);
  EXPECT_EQ(roots, (Strings{"A", "B"}));
  EXPECT_EQ(sub, (Strings{"A", "A01", "A0101", "A02"}));
}

TEST_F(CodeTest, FlatGroupHasOnlyTopCodes) {
  // A single width means a single level, so no code gets a parent and the codes are siblings in
  // sorted order.
  Load("FLAT.COD", "3\nB02\tb\nA01\ta\nC03\tc\n", false);
  EXPECT_FALSE(code.IsTreeCode());
  for (const char* c : {"A01", "B02", "C03"}) {
    EXPECT_EQ(code.getCodeParent(c), "");
    EXPECT_TRUE(code.IsLeafNode(c));
    EXPECT_EQ(code.GetCodeDepth(c), 0);
  }
  EXPECT_EQ(code.getNextSilbing(2), -1);
  EXPECT_EQ(code.getNextSilbing(0), 1);
  Strings roots;
  code.getRootNodes(roots);
  EXPECT_EQ(roots, (Strings{"A01", "B02", "C03"}));
}

TEST_F(CodeTest, CodesOrderByFoldedBytesAndFindTheExactCase) {
  Load("MIXED.COD", "2\t2\nab\tlower\nAB\tupper\nA_\tunder\nAB01\tchild\nAA\taa\n", false);
  // Letters fold to upper case for sorting, so "_" (5F) comes after B (42) and A_ is last. AB and
  // ab are equal when folded; their exact bytes then decide, not the file order, which has ab
  // first.
  EXPECT_EQ(Codes(), (Strings{"AA", "AB", "ab", "AB01", "A_"}));
  EXPECT_EQ(code.GetCodeTextByname("ab"), "lower");
  EXPECT_EQ(code.GetCodeTextByname("AB"), "upper");
  EXPECT_EQ(code.indexOf("Ab"), -1);
  // The prefix AB matches both AB and ab when folded, and the later of the two becomes the parent.
  EXPECT_EQ(code.getCodeParent("AB01"), "ab");
  EXPECT_EQ(CompareCodeText("ab", "AB"), 0);
  EXPECT_GT(CompareCodeText("\xB0\x61", "\xB0\x41"), 0);  // trail bytes are not folded
}

TEST_F(CodeTest, EmptyGroupAnswersEmptyTexts) {
  Load("EMPTY.COD", "", false);
  Strings roots;
  code.getRootNodes(roots);
  // An empty group gives one empty text as its root, not an empty list.
  EXPECT_EQ(roots, (Strings{""}));
  EXPECT_EQ(code.getCode(0), "");
  EXPECT_EQ(code.GetDepthOfIndex(0), -1);
  // An index that points at no code counts as a leaf.
  EXPECT_TRUE(code.IsLeafIndex(-1));
}

TEST_F(CodeTest, LoadingFailuresRaiseAndLeaveAnEmptyGroup) {
  EXPECT_THROW(Load("BAD.COD", "2\tx\n01\ta\n", false), std::exception);
  // A failed load must not leave part of a group behind.
  EXPECT_EQ(code.count(), 0);
  EXPECT_THROW(code.LoadFromFile("c:\\codes\\NONE.COD", false), std::exception);
}

TEST_F(CodeTest, DisplayTextsFormatAndParseBack) {
  LoadRegion();
  struct Row {
    const char* code;
    int mode;
    const char* text;
  };
  // Modes: 0 code, 1 name, 2 code and name, 3 name and code, 4 code(name), 5 name(code). In mode 4
  // a ~ stored before the name moves in front of the code. A code without a name, such as 120, is
  // written alone, with no blank after it.
  for (const Row& r : {Row{"11", 0, "11"}, Row{"11", 1, "北京市"}, Row{"11", 2, "11 北京市"},
                       Row{"11", 3, "北京市 11"}, Row{"11", 4, "11(北京市)"},
                       Row{"11", 5, "北京市(11)"}, Row{"12", 4, "~12(天津市)"},
                       Row{"120", 2, "120"}}) {
    SCOPED_TRACE(std::to_string(r.mode) + " " + r.code);
    EXPECT_GBK_EQ(code.FormatCodeText(r.code, 0, r.mode), r.text);
  }
  struct Parse {
    const char* text;
    int mode;
    const char* code;
  };
  // Parsing is lenient: a bare name is found in mode 2, and mode 1 also takes a code. Mode 0
  // returns the text unchecked, while a name that is not found gives an empty code.
  for (const Parse& p : {Parse{"11 北京市", 2, "11"}, Parse{"北京市 11", 3, "11"},
                         Parse{"1101(北京市辖区)", 4, "1101"}, Parse{"东城区(110101)", 5, "110101"},
                         Parse{"北京市", 1, "11"}, Parse{"1201", 1, "1201"},
                         Parse{"北京市", 2, "11"}, Parse{"x", 0, "x"}, Parse{"无", 1, ""}}) {
    SCOPED_TRACE(tw::testing::ShowGbk(p.text));
    EXPECT_EQ(code.ParseCodeText(p.text, 0, p.mode), p.code);
  }
}

TEST_F(CodeTest, QueriesFindByConditionsAndCacheUntilTheTextsChange) {
  LoadRegion();
  struct Row {
    const char* query;
    const char* code;
  };
  // Conditions joined by & must hold together, and the first match in sorted order wins: len=6
  // gives 110101. haschild gives the nearest ancestor, 1101, unless level=0 asks for 11.
  // Conditions that cannot be understood are skipped, so level=x&len=3 still finds 120. LEN works
  // in upper case but TEXT0 does not and is skipped too.
  for (const Row& r : {Row{"level=1&text0=天津市辖区", "1201"}, Row{"len=6", "110101"},
                       Row{"LEN=6&text1=XC", "110102"}, Row{"parent=12", "120"},
                       Row{"parent=&text0=~天津市", "12"}, Row{"haschild=110102", "1101"},
                       Row{"haschild=110102&level=0", "11"}, Row{"hasparent=12&len=4", "1201"},
                       Row{"level=x&len=3", "120"}, Row{"textx=1&len=2", "11"},
                       Row{"TEXT0=北京市&len=3", "120"}, Row{"parent=99", ""},
                       Row{"text0=none", ""}}) {
    SCOPED_TRACE(tw::testing::ShowGbk(r.query));
    // A query without a match gives index -1, for which getCode returns an empty text.
    EXPECT_EQ(code.getCode(code.FindCodeEx(r.query)), r.code);
  }
  const int i = code.FindCodeEx("level=1&text0=北京市辖区");
  EXPECT_EQ(code.getCode(i), "1101");
  // The query above has been answered once, so its result may be cached. Changing a text must drop
  // it, or the same query would still find this code.
  ASSERT_TRUE(code.SetCodeText(i, 0, "改名"));
  EXPECT_EQ(code.FindCodeEx("level=1&text0=北京市辖区"), -1);
  // The code has no text column 5, so nothing is set.
  EXPECT_FALSE(code.SetCodeText(i, 5, "x"));
}

TEST_F(CodeTest, SearchCodesMatchesCodeOrNameWithFilter) {
  LoadIndustry();
  core::TStringMap found("\r\n", "=");
  // An old entry, to show that SearchCodes empties the map before filling it.
  found.setValue("old", "x");
  code.SearchCodes("a0", found);
  EXPECT_EQ(found.tostring(), "A01=种植\r\nA0101=谷物\r\nA02=林业");
  // The filter sees the matching codes and drops those for which it returns false.
  code.SearchCodes("b0", found, [](const TCode&, const std::string& c) { return c != "B0601"; });
  EXPECT_GBK_EQ(found.tostring(), "B07=石油");
  // An empty search text finds nothing rather than everything.
  code.SearchCodes("", found);
  EXPECT_EQ(found.count(), 0);
}

TEST_F(CodeTest, ConditionsGoThroughTheEvaluator) {
  WriteLocal("c/codes/REGION.CO$",
             "code.conditionhzexp=avail(@code,@parent,@rpt,@cell)\r\n"
             "code.topcodehzexp=top(@RPT)\r\n"
             "code.codesumconditionhzexp=sum(@code\\u20@parent)\r\n"
             "code.codesumtoparentconditionhzexp=up(@parent)\r\n"
             "code.notshowtopcode=TRUE\r\n");
  LoadRegion();
  EXPECT_FALSE(code.ShowTopCode());
  EXPECT_TRUE(code.AllowServerCodeCache());
  EXPECT_EQ(code.GetCodeSumConditionExp(), "sum(@code @parent)");
  // These two tell whether the formula contains @code; the second formula has only @parent.
  EXPECT_TRUE(code.SumConditionUsesCode());
  EXPECT_FALSE(code.SumToParentUsesCode());

  // Without an evaluator: sums hold, a set condition makes every code unavailable.
  EXPECT_TRUE(code.IsSumCode("11", "C1", "R1"));
  EXPECT_FALSE(code.IsSumCode("110101", "C1", "R1"));
  EXPECT_TRUE(code.SumsToParent("1101", "11", "C1", "R1"));
  EXPECT_FALSE(code.IsCodeAvailable("1101", "R1", "C1", false));
  EXPECT_EQ(code.EvalTopCode("R1", "C1"), "");

  std::vector<std::string> seen;
  // Records each call as report|formula, so that the filled-in placeholders can be checked. The
  // answers differ in form on purpose: TRUE, T, true and F.
  code.SetEvaluator([&](const std::string& rpt, const std::string& exp, std::string& result) {
    seen.push_back(rpt + "|" + exp);
    if (exp == "top(R1)") result = "11";
    else if (exp.rfind("avail(", 0) == 0) result = exp.find("1201") == std::string::npos ? "TRUE" : "F";
    else if (exp == "sum(11 )") result = "T";
    else if (exp == "up(11)") result = "true";  // exact case only
    else result = "F";
  });
  EXPECT_TRUE(code.IsCodeAvailable("1101", "R1", "C1", false));
  // This is the first call recorded: with the last argument false, no top code is evaluated
  // beforehand.
  EXPECT_EQ(seen.front(), "R1|avail(1101,11,R1,C1)");
  EXPECT_FALSE(code.IsCodeAvailable("1201", "R1", "C1", false));
  EXPECT_FALSE(code.IsCodeAvailable("12", "R1", "C1", true));  // not below the top code
  EXPECT_TRUE(code.IsCodeAvailable("11", "R1", "C1", true));
  // 11 has no parent, so the formula becomes "sum(11 )" with the blank left in, and the answer T
  // counts as true.
  EXPECT_TRUE(code.IsSumCode("11", "C1", "R1"));
  EXPECT_FALSE(code.IsSumCode("12", "C1", "R1"));
  EXPECT_FALSE(code.SumsToParent("1101", "11", "C1", "R1"));
}

TEST_F(CodeTest, OptionsFileDecidesTheServerCache) {
  LoadRegion();
  // Without an options file the cache is off. With one it is on unless the file says false. The
  // group is loaded again after each change because the options are read on loading.
  EXPECT_FALSE(code.AllowServerCodeCache());
  WriteLocal("c/codes/REGION.CO$", "code.allowServerCodeCache=false\r\n");
  LoadRegion();
  EXPECT_FALSE(code.AllowServerCodeCache());
  WriteLocal("c/codes/REGION.CO$", "code.condition=x\r\n");
  LoadRegion();
  EXPECT_TRUE(code.AllowServerCodeCache());
  EXPECT_EQ(code.GetCondition(), "x");
}

TEST(CodeTextTest, PlaceholdersAreFilledInOnePass) {
  // @code is replaced by the text "@cell", which must not be filled again. With false the case
  // must match, so @CELL stays; with true, as below, @RPT is filled from @rpt.
  EXPECT_EQ(FillPlaceholders("f(@code,@CELL,@cell)", {{"@code", "@cell"}, {"@cell", "C1"}}, false),
            "f(@cell,@CELL,C1)");
  EXPECT_EQ(FillPlaceholders("f(@RPT)", {{"@rpt", "R"}}, true), "f(R)");
  // An "@" that is the trail byte of a double-byte character is not a placeholder.
  EXPECT_EQ(FillPlaceholders("\x81@rpt", {{"@rpt", "R"}}, false), "\x81@rpt");
}

}  // namespace
}  // namespace tw::model
