#pragma once
// The data package text (".NDT"; ".SDT" is the same text wholly compressed): the head block
// with the task's identity, the structure block with each report's hash and cells, and the
// data block with one element per unit. Lines end with CR LF; tag lines carry blank-separated
// attributes; values in a values line are escaped and quoted so that each line stays one line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/zlib_stream.h"

namespace tw::server {

inline constexpr std::string_view kDataPackageId = "{8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}";
inline constexpr std::string_view kDataPackageVersion = "3.0";
inline constexpr const char* kBadPackageMessage = "非法数据包格式!";
// A package cut short (its head never closed, its text ending before its data block does, its
// compressed body before the stream's end) or whose compressed body is damaged.
inline constexpr const char* kPackageNotWholeMessage = "数据包不完整或已损坏!";

// True when the upper-cased name ends in ".SDT".
bool IsStructureFileName(std::string_view fileName);

// "key=value" + CR LF; a value holding CR LF or "=" or beginning with a double quote is quoted.
std::string PackageKeyLine(std::string_view key, std::string_view value);
// Appends " name=value" to a tag's attribute text (quoted when it holds a blank or "=").
void AddPackageAttr(std::string* attrs, std::string_view name, std::string_view value);

// A file cell's stored value ("key=value" items separated by ";") as tag attributes, each
// with its blank in front, and back: the attribute text's items joined by ";" again. Values
// holding blanks are quoted on the way out and unquoted on the way in.
std::string StoredValueToAttrs(std::string_view stored);
std::string AttrsToStoredValue(std::string_view attrs);

// One value of a values line: escaped, then quoted when it holds a double quote or ",".
void AppendPackageValue(std::string* line, std::string_view value);
// The fields of a values line (quotes honoured, escapes undone); a trailing "," gives no
// further field.
void SplitPackageValues(std::string_view line, std::vector<std::string>* fields);

// zlib (RFC 1950) at the default level, and back. Inflating damaged data raises
// kBadPackageMessage; data that ends early inflates to what was there. Data that would
// inflate to more than maxBytes raises kBadPackageMessage too.
std::string DeflatePackageBytes(std::string_view bytes);
// *pastLimit (when given) tells whether that was the reason.
std::string InflatePackageBytes(std::string_view bytes,
                                size_t maxBytes = core::kMaxInflatedBytes, bool* pastLimit = nullptr);
// As InflatePackageBytes, for a body that must be whole: data that end before the zlib stream's
// end (its checksum) or are damaged raise kPackageNotWholeMessage.
std::string InflateWholePackageBytes(std::string_view bytes, size_t maxBytes = core::kMaxInflatedBytes);

// The head key of a package a report server built from a unit's stored packages: the identity
// (MD5) of the unit's latest stored package, which the built package stands for; a client
// names that package as the one it saw.
inline constexpr const char* kLatestPackageKey = "latestmd5";

// The head values a reader keeps.
struct TDataPackageHead {
  bool valid = false;  // a head block with the format identifier was read
  bool zip = false;
  std::string guid, majorVersion, caption, userid, username, upid, bbq;
  std::string text;  // the head's key lines as read
};

// A read cursor over package text held in memory.
class TPackageText {
 public:
  explicit TPackageText(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  size_t Position() const { return pos_; }
  void SetPosition(size_t pos) { pos_ = pos; }
  size_t Size() const { return text_.size(); }
  // A line up to LF, a CR before it dropped; false at the end of the text.
  bool ReadLine(std::string* line);
  // A line up to CR LF (a lone LF stays in the line); false at the end of the text.
  bool ReadLineCrLf(std::string* line);
  // Exactly count bytes; false (nothing taken) when fewer remain.
  bool ReadBytes(size_t count, std::string* bytes);
  // Skips lines up to and including the line equal to endLine; false when there is none.
  bool SkipTo(std::string_view endLine);
  std::string_view Rest() const { return text_.substr(pos_); }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Reads the head at the cursor. A head block with the identifier fills *head (version other
// than 3.0 raises "数据包版本不正确!"); one that opens and never closes is cut
// (kPackageNotWholeMessage). Without one the next line must be "<data>" (else
// kBadPackageMessage) and the cursor goes back to where it started, head->valid false.
void ReadPackageHead(TPackageText& text, TDataPackageHead* head);

// One uncompressed package with the units of several packages of one task: the first one's head
// (format "txt", "bbhcount" the number of units; of several packages, without kLatestPackageKey,
// which names one unit's), its structure block, then every package's unit elements in order.
// Packages are added one at a time, so that none need be held once added. A package that cannot
// be read raises kBadPackageMessage.
class TDataPackageMerger {
 public:
  // maxBytes bounds the unit data merged (a compressed package is inflated no further than
  // what is left of it); past it Add raises kMergedTooLargeMessage.
  explicit TDataPackageMerger(size_t maxBytes = core::kMaxInflatedBytes) : maxBytes_(maxBytes) {}
  void Add(std::string_view package);
  // "" when nothing was added.
  std::string Finish() const;

 private:
  size_t maxBytes_;
  int added_ = 0;
  std::string head_, structure_, units_;
  int count_ = 0;
};

inline constexpr const char* kMergedTooLargeMessage = "合并的数据过大!";

// InflatePackageBytes for packages put together: past maxBytes it raises kMergedTooLargeMessage.
// whole: as InflateWholePackageBytes, a body cut or damaged raises kPackageNotWholeMessage.
std::string InflateForMerge(std::string_view bytes, size_t maxBytes, bool whole = false);

std::string MergeDataPackages(const std::vector<std::string>& packages);

}  // namespace tw::server
