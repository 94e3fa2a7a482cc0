#pragma once
// TCode: one code group (code dictionary): codes with text columns (column 0 is the name),
// arranged as a tree, read from a level-width file (".COD": a first line of level widths, then
// "code TAB columns" lines in any order) or an indented file (".NCD": one code a line in tree
// order, leading TABs giving the depth), with its options from the ".CO$" file beside it.
//
// Codes of a level-width file are held in one fixed order: bytes compared with the ASCII letters
// of single-byte characters folded to upper case, so a parent comes right before its children.
// Lookups by code search that order by halving and then insist on the exact code. Lookups never
// raise: an absent code or an index outside the list gives '' or -1.
//
// Conditions of the options are formulas that the owner's evaluator computes; a condition holds
// when the evaluated text is "T" or "TRUE".
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::core {
class TStringMap;
}

namespace tw::model {

// Evaluates a compiled expression in the context of a report (empty: the task's information
// table) and answers its result text.
using TCodeEvaluator =
    std::function<void(const std::string& reportName, const std::string& exp, std::string& result)>;

// Accepts or rejects a code found by TCode::SearchCodes.
class TCode;
using TCodeFilter = std::function<bool(const TCode& group, const std::string& code)>;

// One code of a group: its text columns and its tree links (-1 for none).
struct TCodeProperty {
  std::string code;
  std::vector<std::string> columns;
  int parent = -1;
  int next = -1;
  int prev = -1;
};

// The last code query and its result.
struct TFindCodeExRecord {
  std::string query;
  int result = -1;
  int len = -1;
  int level = -1;
  bool parent = false;
  std::string parentText;
  bool hasChild = false;
  std::string hasChildText;
  bool hasParent = false;
  std::string hasParentText;
  struct TextCondition {
    int column = 0;
    std::string value;
  };
  std::vector<TextCondition> texts;
};

class TCode {
 public:
  static constexpr int kMaxLevels = 10;
  // Level widths are capped at this (the widths of all levels together stay an int).
  static constexpr int kMaxLevelWidth = INT32_MAX / (kMaxLevels + 1);

  TCode();
  ~TCode();
  TCode(const TCode&) = delete;
  TCode& operator=(const TCode&) = delete;

  // Loads the group from a file (system path): indented layout when indented is set, else the
  // level-width layout; the options come from the same name with ".CO$" when that exists. A
  // missing file raises vcl::EFOpenError, a level width that is not an integer core::Exception
  // "'x' is not a valid integer value". The group is empty after a failure.
  void LoadFromFile(std::string_view fileName, bool indented);
  // Empties codes and options.
  void Clear();

  void SetEvaluator(TCodeEvaluator evaluator) { evaluator_ = std::move(evaluator); }
  bool HasEvaluator() const { return static_cast<bool>(evaluator_); }

  // --- counts and widths ---

  // The file name without folder and extension.
  const std::string& name() const { return name_; }
  int count() const { return static_cast<int>(entries_.size()); }
  // Number of levels: of the widths line, or the greatest depth plus one.
  int Level() const { return levels_; }
  // Sum of the level widths, or the length of the longest code of an indented file.
  int Length() const { return length_; }
  // Width of a level; 0 outside 0..Level-1 (and for every level of an indented file).
  int getLevelLen(int level) const;
  bool IsTreeCode() const { return levels_ > 1; }
  bool IsIndented() const { return indented_; }

  // --- lookups ---

  // Code of entry i; '' outside 0..count-1.
  std::string getCode(int i) const;
  // Index of the code, -1 when absent.
  int indexOf(std::string_view code) const { return FindCodeIndex(code); }
  int FindCodeIndex(std::string_view code) const;
  // Column field of entry i / of the code; '' when absent.
  std::string GetCodeTextByindex(int i, int field = 0) const;
  std::string GetCodeTextByname(std::string_view code, int index = 0) const;
  // The first code whose column index equals text exactly; '' when none.
  std::string GetCodeByText(std::string_view text, int index = 0) const;
  // Sets an existing column of entry i; false when there is none. Drops the query cache.
  bool SetCodeText(int i, int column, std::string_view text);

  // --- tree ---

  // The stored links; -1 for none and for an index outside the list.
  int getParent(int i) const;
  int getNextSilbing(int i) const;
  int getPrevSilbing(int i) const;
  // i + 1 when that entry has i as parent, else -1.
  int getFirstChild(int i) const;
  // Code of the parent; '' for a flat group, an absent code or a top code.
  std::string getCodeParent(std::string_view code) const;
  // The code exists and has no parent.
  bool isrootCode(std::string_view code) const;
  // True for a flat group; false for an absent code; else true when no child follows it.
  bool IsLeafNode(std::string_view code) const;
  // The same for an index (true for an index outside the list).
  bool IsLeafIndex(int index) const;
  // True when the code's parent is parentCode, or with deep any of its ancestors (exact codes).
  bool IsParentCode(std::string_view parentCode, std::string_view code, bool deep) const;
  // Parent steps up to the top (0 for a top code and for every code of a flat group); -1 for
  // an absent entry.
  int GetDepthOfIndex(int index) const;
  int GetCodeDepth(std::string_view code) const;
  // Appends the top codes: entry 0 and its next siblings (one '' for an empty group).
  void getRootNodes(std::vector<std::string>& items) const;
  // Appends the direct children of the code in order.
  void getChildren(std::string_view code, std::vector<std::string>& children) const;
  // Appends topCode (when includeTop) and the codes of its subtree in order; an empty topCode
  // appends every code.
  void GetsubTreeNodes(std::string_view topCode, std::vector<std::string>& subNodes,
                       bool includeTop = true) const;

  // --- display texts and queries ---

  // Display text of a code with its column: mode 0 the code, 1 the text, 2 code + " " + text,
  // 3 text + " " + code, 4 code + "(" + text + ")", other text + "(" + code + ")". A leading
  // "~" of the text goes in front of the whole result; a blank result gives the code.
  std::string FormatCodeText(std::string_view code, int column, int mode) const;
  // The code that a display text of that mode stands for (see the source for the rules).
  std::string ParseCodeText(std::string_view text, int column, int mode) const;
  // Index of the first entry that matches a query of "name=value" conditions joined by "&":
  // len, level, parent, haschild, hasparent (names in any case) and textN (column N equal to the
  // value); -1 when none. The result is cached by the query text until the codes change.
  int FindCodeEx(std::string_view query);
  // Empties the map, then adds code=name for every entry whose code or name contains the text
  // (ASCII case ignored) and that the filter (when given) accepts.
  void SearchCodes(std::string_view text, core::TStringMap& map,
                   const TCodeFilter& filter = nullptr) const;

  // --- conditions ---

  // Whether the code may be offered (availability condition, then the top code).
  // Whether the code satisfies a compiled filter formula ("@code", "@rpt", "@cell" filled)
  // evaluated for the report; an empty filter passes every code.
  bool CodePassesFilter(std::string_view code, const std::string& compiledFilter,
                        std::string_view reportName, std::string_view cellName) const;
  bool IsCodeAvailable(std::string_view code, std::string_view reportName,
                       std::string_view cellName, bool skipCondition) const;
  // The evaluated top code; '' without a top-code expression or an evaluator.
  std::string EvalTopCode(std::string_view reportName, std::string_view cellName) const;
  // The code has children and its value is the sum of its children.
  bool IsSumCode(std::string_view code, std::string_view cellName,
                 std::string_view reportName) const;
  // The code's value sums into its parent.
  bool SumsToParent(std::string_view code, std::string_view parentCode,
                    std::string_view cellName, std::string_view reportName) const;
  // The sum condition / sum-to-parent condition mentions "@code".
  bool SumConditionUsesCode() const;
  bool SumToParentUsesCode() const;

  // --- options ---

  const std::string& GetConditionExp() const { return conditionHzExp_; }
  const std::string& GetCondition() const { return condition_; }
  const std::string& GetTopCodeExp() const { return topCodeHzExp_; }
  const std::string& GetTopCode() const { return topCode_; }
  const std::string& GetSumConditionExp() const { return sumConditionHzExp_; }
  const std::string& GetSumCondition() const { return sumCondition_; }
  const std::string& GetCodeSumConditionExp() const { return codeSumConditionHzExp_; }
  const std::string& GetCodeSumCondition() const { return codeSumCondition_; }
  const std::string& GetSumToParentConditionExp() const { return sumToParentHzExp_; }
  const std::string& GetSumToParentCondition() const { return sumToParentCondition_; }
  bool ShowTopCode() const { return !notShowTopCode_; }
  bool AllowServerCodeCache() const { return allowServerCodeCache_; }

  // The entry itself (nullptr outside the list).
  const TCodeProperty* Entry(int i) const;

  // The evaluator's result text for an expression; '' without an evaluator.
  std::string Evaluate(std::string_view reportName, const std::string& exp) const;

 private:
  void ReadOptions(std::string_view optionsFile);
  void LoadLevelWidthLines(std::vector<std::string_view>& lines);
  void LoadIndentedLines(const std::vector<std::string_view>& lines);
  void LinkLevel(size_t& pos, std::string_view prefix, int prefixLen, int level, int parent);
  void BuildSortedIndex();
  bool IsValidIndex(int i) const { return i >= 0 && i < count(); }
  bool IsAncestor(int ancestor, int index) const;
  bool MatchesQuery(int index) const;
  void ParseQuery(std::string_view query);
  int SearchQuery() const;
  static bool IsTrue(const std::string& result) { return result == "T" || result == "TRUE"; }

  std::string conditionHzExp_, condition_;
  std::string topCodeHzExp_, topCode_;
  bool notShowTopCode_ = false;
  std::string sumConditionHzExp_, sumCondition_;
  std::string codeSumConditionHzExp_, codeSumCondition_;
  std::string sumToParentHzExp_, sumToParentCondition_;
  std::vector<TCodeProperty> entries_;
  // Entry indexes in code order (indented files only; level-width entries are in code order).
  std::vector<int> sorted_;
  std::string name_;
  std::vector<int> widths_;
  int levels_ = 0;
  int length_ = 0;
  bool indented_ = false;
  TFindCodeExRecord query_;
  bool queryCached_ = false;
  bool allowServerCodeCache_ = false;
  TCodeEvaluator evaluator_;
};

}  // namespace tw::model
