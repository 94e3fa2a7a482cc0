/*
 * Loads a code group from either file layout, links its entries into a tree by index, and answers
 * lookups and tree walks on them. Both loaders place a parent right before its subtree, and
 * getFirstChild and GetsubTreeNodes rest on that. Lookup by code is a binary search: level-width
 * entries are themselves in code order, while an indented file keeps its file order and is
 * searched through sorted_. Whoever adds, moves or recodes entries after a load has to renew the
 * links and the index, because both hold entry positions.
 */
#include "model/defs/codes/code.h"

#include <algorithm>

#include "core/exception.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "model/defs/codes/code_text.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_utils.h"

namespace tw::model {
namespace {

// The views point into bytes, which has to outlive them. Lines are cut at LF alone, so a CR stays
// on its line, and a final LF adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    if (lf == std::string_view::npos) lf = bytes.size();
    lines.push_back(bytes.substr(start, lf - start));
    start = lf + 1;
  }
  return lines;
}

// "code TAB column TAB column ..." of a trimmed line; a line without TAB is a bare code.
void SplitCodeLine(std::string_view line, TCodeProperty& entry) {
  const size_t tab = line.find('\t');
  entry.code = std::string(TrimCodeText(line.substr(0, tab)));
  entry.columns.clear();
  if (tab == std::string_view::npos) return;
  std::string_view rest = line.substr(tab + 1);
  for (;;) {
    const size_t next = rest.find('\t');
    // Columns are kept untrimmed and empty ones count: "x TAB TAB y" gives code x with columns ""
    // and "y".
    entry.columns.emplace_back(rest.substr(0, next));
    if (next == std::string_view::npos) break;
    rest = rest.substr(next + 1);
  }
}

// The widths of the first line of a level-width file: TAB-separated integers up to the first
// empty piece, at most kMaxLevels of them.
std::vector<int> ReadLevelWidths(std::string_view line) {
  std::vector<int> widths;
  size_t start = 0;
  while (start <= line.size() && static_cast<int>(widths.size()) < TCode::kMaxLevels) {
    size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) tab = line.size();
    const std::string_view piece = TrimCodeText(line.substr(start, tab - start));
    // An empty piece ends the list even when numbers follow: "2 TAB 2 TAB TAB 3" gives the widths
    // 2 and 2.
    if (piece.empty()) break;
    int width = 0;
    if (!core::TryParseInt(piece, &width)) {
      throw core::Exception("'" + std::string(piece) + "' is not a valid integer value");
    }
    // A negative width cannot cut a code; it adds nothing to the prefix of the next level.
    // One wider than any code takes the rest of it: capped, so that no sum of widths overflows.
    widths.push_back(std::clamp(width, 0, TCode::kMaxLevelWidth));
    start = tab + 1;
  }
  return widths;
}

bool PrefixMatches(std::string_view code, std::string_view prefix, int prefixLen) {
  // A code shorter than prefixLen is compared whole, so it cannot match a longer prefix.
  return SameCodeText(code.substr(0, static_cast<size_t>(prefixLen)), prefix);
}

}  // namespace

TCode::TCode() = default;
TCode::~TCode() = default;

// Every loaded value goes back to its default, but evaluator_ stays, so a reloaded group goes on
// using the same evaluator.
void TCode::Clear() {
  conditionHzExp_.clear();
  condition_.clear();
  topCodeHzExp_.clear();
  topCode_.clear();
  notShowTopCode_ = false;
  sumConditionHzExp_.clear();
  sumCondition_.clear();
  codeSumConditionHzExp_.clear();
  codeSumCondition_.clear();
  sumToParentHzExp_.clear();
  sumToParentCondition_.clear();
  entries_.clear();
  sorted_.clear();
  name_.clear();
  widths_.clear();
  levels_ = 0;
  length_ = 0;
  indented_ = false;
  query_ = TFindCodeExRecord{};
  queryCached_ = false;
  allowServerCodeCache_ = false;
}

void TCode::LoadFromFile(std::string_view fileName, bool indented) {
  // Has to come before indented_ is set, because Clear resets that flag.
  Clear();
  indented_ = indented;
  try {
    // The lines are views into this string, so it has to live until the loader has copied codes
    // and columns into the entries.
    const std::string bytes = vcl::ReadFileBytes(fileName);
    ReadOptions(vcl::ChangeFileExt(fileName, ".CO$"));
    std::vector<std::string_view> lines = SplitLines(bytes);
    if (indented) LoadIndentedLines(lines);
    else LoadLevelWidthLines(lines);
  } catch (...) {
    // A failure halfway, such as a bad level width, must not leave options or entries of a partly
    // read group.
    Clear();
    throw;
  }
  const std::string file = vcl::ExtractFileName(fileName);
  // Set only after a successful load; "unit.COD" gives "unit".
  name_ = file.substr(0, file.size() - vcl::ExtractFileExt(file).size());
}

void TCode::ReadOptions(std::string_view optionsFile) {
  if (!vcl::FileExists(optionsFile)) return;  // no options: the server cache stays off
  core::TStringMap map("\r\n", "=");
  map.loadFromFile(optionsFile);
  conditionHzExp_ = map.getValueDef("code.conditionhzexp", "");
  condition_ = map.getValueDef("code.condition", "");
  topCodeHzExp_ = map.getValueDef("code.topcodehzexp", "");
  topCode_ = map.getValueDef("code.topcode", "");
  notShowTopCode_ = map.getBool("code.notshowtopcode", false);
  sumConditionHzExp_ = core::UnescapeAttrValue(map.getValueDef("code.sumconditionhzexp", ""));
  sumCondition_ = map.getValueDef("code.sumcondition", "");
  codeSumConditionHzExp_ =
      core::UnescapeAttrValue(map.getValueDef("code.codesumconditionhzexp", ""));
  codeSumCondition_ = map.getValueDef("code.codesumcondition", "");
  sumToParentHzExp_ =
      core::UnescapeAttrValue(map.getValueDef("code.codesumtoparentconditionhzexp", ""));
  sumToParentCondition_ = map.getValueDef("code.codesumtoparentcondition", "");
  // With an options file the cache is on unless the key turns it off; without the file it stays
  // off.
  allowServerCodeCache_ = map.getBool("code.allowServerCodeCache", true);
}

void TCode::LoadLevelWidthLines(std::vector<std::string_view>& lines) {
  // The first line is taken as the widths whatever it holds, and codes are read from the second
  // line on.
  if (!lines.empty()) widths_ = ReadLevelWidths(lines.front());
  levels_ = static_cast<int>(widths_.size());
  // At most kMaxLevels widths, each capped at kMaxLevelWidth, keep this sum within an int.
  for (int w : widths_) length_ += w;

  struct Line {
    std::string_view code;
    std::string_view text;
  };
  std::vector<Line> sorted;
  sorted.reserve(lines.size());
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view text = TrimCodeText(lines[i]);
    if (text.empty()) continue;
    sorted.push_back({TrimCodeText(text.substr(0, text.find('\t'))), text});
  }
  // Equal codes keep one order whatever the file's order: the whole line decides.
  std::sort(sorted.begin(), sorted.end(), [](const Line& a, const Line& b) {
    const int c = CompareCodeText(a.code, b.code);
    return c != 0 ? c < 0 : a.text < b.text;
  });

  entries_.resize(sorted.size());
  const int n = count();
  for (int i = 0; i < n; ++i) {
    TCodeProperty& e = entries_[i];
    SplitCodeLine(sorted[i].text, e);
    // First links all entries as one chain of siblings without parents. A flat group keeps these
    // links; for a tree LinkLevel replaces them.
    e.parent = -1;
    e.prev = i - 1;
    e.next = i + 1 < n ? i + 1 : -1;
  }
  if (IsTreeCode()) {
    size_t pos = 0;
    // Depends on the sort above: LinkLevel makes one forward pass and finds children only directly
    // behind their parent.
    LinkLevel(pos, "", 0, 0, -1);
  }
}

// Links the run of entries from pos whose first prefixLen characters equal prefix as siblings
// under parent, and each one's following entries as its children. A child is longer than its
// parent: a code equal to the parent but for letter case is its sibling.
void TCode::LinkLevel(size_t& pos, std::string_view prefix, int prefixLen, int level, int parent) {
  // With widths 2 and 2 and the codes 01, 0101, 0102, 02, the entry 01 opens a call with prefix
  // "01" that takes 0101 and 0102 as its children. 02 fails that prefix, the call returns, and 02
  // becomes the next sibling of 01. pos is shared by all the nested calls, so an entry is linked
  // once.
  const size_t parentLen = parent < 0 ? 0 : entries_[parent].code.size();
  int prev = -1;
  while (pos < entries_.size() && entries_[pos].code.size() > parentLen &&
         PrefixMatches(entries_[pos].code, prefix, prefixLen)) {
    const int i = static_cast<int>(pos);
    TCodeProperty& e = entries_[pos];
    e.parent = parent;
    e.prev = prev;
    e.next = -1;
    if (prev >= 0) entries_[prev].next = i;
    prev = i;
    ++pos;
    // Codes longer than all widths together still get a parent here but open no further level,
    // which bounds the recursion: with widths 2 and 2, 010101 hangs under 0101.
    if (level < levels_) {
      const int childLen = prefixLen + widths_[level];
      // A view into the entry's own code; it stays good because entries_ is not resized while
      // linking.
      const std::string_view childPrefix =
          std::string_view(entries_[i].code).substr(0, static_cast<size_t>(childLen));
      LinkLevel(pos, childPrefix, childLen, level + 1, i);
    }
  }
}

void TCode::LoadIndentedLines(const std::vector<std::string_view>& lines) {
  struct Open {
    size_t tabs;
    int index;
  };
  std::vector<Open> path;                 // the open ancestors of the next line
  std::vector<int> lastChild;             // per entry: its last child so far
  int lastTop = -1;
  int deepest = -1;
  for (std::string_view line : lines) {
    size_t tabs = 0;
    while (tabs < line.size() && line[tabs] == '\t') ++tabs;
    const std::string_view text = TrimCodeText(line.substr(tabs));
    if (text.empty()) continue;
    // A line deeper than the one before is its child however many TABs deeper it is.
    while (!path.empty() && path.back().tabs >= tabs) path.pop_back();
    const int i = count();
    TCodeProperty& e = entries_.emplace_back();
    SplitCodeLine(text, e);
    // After the pops, the back of path is the nearest earlier line with fewer TABs. For lines with
    // 0, 2 and 1 TABs, the second is a child of the first, and the third closes the second and
    // becomes its sibling.
    e.parent = path.empty() ? -1 : path.back().index;
    int& last = e.parent < 0 ? lastTop : lastChild[e.parent];
    e.prev = last;
    if (last >= 0) entries_[last].next = i;
    // Has to be stored before the push_back below: last may refer into lastChild, whose elements
    // that call can move.
    last = i;
    lastChild.push_back(-1);
    // The path does not hold this entry yet, so its size is the entry's depth.
    deepest = std::max(deepest, static_cast<int>(path.size()));
    length_ = std::max(length_, static_cast<int>(e.code.size()));
    path.push_back({tabs, i});
  }
  // An empty file leaves deepest at -1 and so gives 0 levels.
  levels_ = deepest + 1;
  BuildSortedIndex();
}

// Sorts positions and leaves the entries alone, since their file order carries the tree. The
// stable sort keeps repeated codes in file order, so a lookup finds the first of them.
void TCode::BuildSortedIndex() {
  sorted_.resize(entries_.size());
  for (size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = static_cast<int>(i);
  std::stable_sort(sorted_.begin(), sorted_.end(), [this](int a, int b) {
    return CompareCodeText(entries_[a].code, entries_[b].code) < 0;
  });
}

int TCode::getLevelLen(int level) const {
  return level >= 0 && level < static_cast<int>(widths_.size()) ? widths_[level] : 0;
}

const TCodeProperty* TCode::Entry(int i) const { return IsValidIndex(i) ? &entries_[i] : nullptr; }

std::string TCode::getCode(int i) const { return IsValidIndex(i) ? entries_[i].code : ""; }

int TCode::FindCodeIndex(std::string_view code) const {
  const int n = count();
  auto at = [&](int k) -> const std::string& {
    return entries_[indented_ ? sorted_[k] : k].code;
  };
  // Finds the first position whose code is not below the wanted one. With AB and ab both present,
  // a search for ab stops at AB and the loop after it steps on to ab.
  int lo = 0, hi = n;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (CompareCodeText(at(mid), code) < 0) lo = mid + 1;
    else hi = mid;
  }
  // Codes that differ only in letter case sit together; the exact one is the answer.
  for (int k = lo; k < n && SameCodeText(at(k), code); ++k) {
    if (at(k) == code) return indented_ ? sorted_[k] : k;
  }
  return -1;
}

std::string TCode::GetCodeTextByindex(int i, int field) const {
  if (!IsValidIndex(i) || field < 0) return "";
  const auto& columns = entries_[i].columns;
  return field < static_cast<int>(columns.size()) ? columns[field] : "";
}

std::string TCode::GetCodeTextByname(std::string_view code, int index) const {
  // An absent code passes -1 on, which GetCodeTextByindex answers with ''.
  return GetCodeTextByindex(FindCodeIndex(code), index);
}

std::string TCode::GetCodeByText(std::string_view text, int index) const {
  if (index < 0) return "";
  // Scans in entry order, so of several codes with the same text the first entry wins.
  for (const TCodeProperty& e : entries_) {
    if (index < static_cast<int>(e.columns.size()) && e.columns[index] == text) return e.code;
  }
  return "";
}

bool TCode::SetCodeText(int i, int column, std::string_view text) {
  if (!IsValidIndex(i) || column < 0) return false;
  auto& columns = entries_[i].columns;
  if (column >= static_cast<int>(columns.size())) return false;
  // Only column texts can change here, never the code, so the order, the links and sorted_ stay
  // valid.
  columns[column] = std::string(text);
  queryCached_ = false;  // a cached query may have matched the old text
  return true;
}

int TCode::getParent(int i) const { return IsValidIndex(i) ? entries_[i].parent : -1; }
int TCode::getNextSilbing(int i) const { return IsValidIndex(i) ? entries_[i].next : -1; }
int TCode::getPrevSilbing(int i) const { return IsValidIndex(i) ? entries_[i].prev : -1; }

int TCode::getFirstChild(int i) const {
  // Looks only at the following entry, because a first child stands directly behind its parent.
  return IsValidIndex(i) && IsValidIndex(i + 1) && entries_[i + 1].parent == i ? i + 1 : -1;
}

std::string TCode::getCodeParent(std::string_view code) const {
  if (!IsTreeCode()) return "";
  // An absent code or a top code runs through as -1 and ends as ''.
  return getCode(getParent(FindCodeIndex(code)));
}

bool TCode::isrootCode(std::string_view code) const {
  const int i = FindCodeIndex(code);
  return i >= 0 && entries_[i].parent < 0;
}

bool TCode::IsLeafNode(std::string_view code) const {
  if (!IsTreeCode()) return true;
  const int i = FindCodeIndex(code);
  return i >= 0 && getFirstChild(i) < 0;
}

bool TCode::IsLeafIndex(int index) const {
  return !IsTreeCode() || getFirstChild(index) < 0;
}

bool TCode::IsAncestor(int ancestor, int index) const {
  // An entry does not count as its own ancestor. The walk ends because a parent's index is lower
  // than its child's.
  for (int p = getParent(index); p >= 0; p = entries_[p].parent) {
    if (p == ancestor) return true;
  }
  return false;
}

bool TCode::IsParentCode(std::string_view parentCode, std::string_view code, bool deep) const {
  const int i = FindCodeIndex(code);
  // An absent code gives no parent, so the loop is skipped and the answer is false.
  for (int p = getParent(i); p >= 0; p = entries_[p].parent) {
    if (entries_[p].code == parentCode) return true;
    if (!deep) break;
  }
  return false;
}

int TCode::GetDepthOfIndex(int index) const {
  if (!IsValidIndex(index)) return -1;
  if (!IsTreeCode()) return 0;
  int depth = 0;
  for (int p = entries_[index].parent; p >= 0; p = entries_[p].parent) ++depth;
  return depth;
}

int TCode::GetCodeDepth(std::string_view code) const {
  return GetDepthOfIndex(FindCodeIndex(code));
}

void TCode::getRootNodes(std::vector<std::string>& items) const {
  // Entry 0 is a top code in both layouts, so following its next links reaches the other top
  // codes.
  int i = 0;
  do {
    items.push_back(getCode(i));
    i = getNextSilbing(i);
  } while (i >= 0);
}

void TCode::getChildren(std::string_view code, std::vector<std::string>& children) const {
  // For an absent code getFirstChild gets -1 and answers -1, so nothing is appended.
  for (int c = getFirstChild(FindCodeIndex(code)); c >= 0; c = entries_[c].next) {
    children.push_back(entries_[c].code);
  }
}

void TCode::GetsubTreeNodes(std::string_view topCode, std::vector<std::string>& subNodes,
                            bool includeTop) const {
  if (topCode.empty()) {
    for (const TCodeProperty& e : entries_) subNodes.push_back(e.code);
    return;
  }
  const int top = FindCodeIndex(topCode);
  // An unknown top code appends nothing, unlike an empty one, which stands for the whole group.
  if (top < 0) return;
  if (includeTop) subNodes.push_back(entries_[top].code);
  // A subtree is contiguous: it ends at the first entry that does not descend from the top.
  for (int i = top + 1; i < count() && IsAncestor(top, i); ++i) subNodes.push_back(entries_[i].code);
}

}  // namespace tw::model
