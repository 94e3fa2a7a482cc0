/*
 * Reads the tagged package text into a tree of units, reports and formulas, and passes one unit's
 * values on to the host. Each level walks its text with a BlockReader, cuts out a nested block
 * whole and gives it to the parser of the next level, so a parser meets only the tags of its own
 * level. LoadUnitBalanceData runs the whole path: it loads the file, finds the unit by its
 * three-part key, writes the unit's raw data to a temporary file and has the host load that.
 */
#include "model/task/data/balance_package.h"

#include <utility>

#include "core/commander.h"
#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/key_value.h"
#include "core/stream_funcs.h"
#include "core/text_loader.h"
#include "core/work_folders.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_stream.h"

namespace tw::model {
namespace {

using core::TTextLoader;

// Walks the lines of a block's text; a nested block is taken whole, up to its closing tag.
class BlockReader {
 public:
  explicit BlockReader(const std::string& text) : stream_(text) {}
  // The next line that is not blank, trimmed; false at the end.
  bool NextLine(std::string& line) {
    while (stream_.Position() < stream_.Size()) {
      line = TrimText(core::readLine(stream_));
      if (!line.empty()) return true;
    }
    return false;
  }
  // The raw text after the current line up to the closing tag of startLine (consumed).
  std::string ReadBody(const std::string& startLine) {
    // The closing tag is consumed but not returned, so the next NextLine goes on behind the block.
    return core::StreamReadUntil(stream_, TTextLoader::MakeEndTag(startLine));
  }
  // The whole block of startLine as its parser reads it.
  std::string ReadBlock(const std::string& startLine) {
    const std::string endTag = TTextLoader::MakeEndTag(startLine);
    // The tag line and the closing tag are put back around the body, because the Parse of a block
    // reads its attributes from its own first line.
    return startLine + "\r\n" + core::StreamReadUntil(stream_, endTag) + endTag;
  }

 private:
  vcl::TStringStream stream_;
};

std::string Attr(const std::string& line, const char* name) {
  return TTextLoader::GetAttr(TTextLoader::GetTagBody(line), name, "");
}

// Every block of the tag in the text, parsed into a new T, in file order.
template <class T>
void ParseBlocks(const std::string& text, const char* tag, std::vector<std::unique_ptr<T>>& into) {
  BlockReader reader(text);
  std::string line;
  while (reader.NextLine(line)) {
    // Lines that are not the wanted tag are passed over, which is how an enclosing line such as
    // <dbc> is skipped while the blocks inside it are found.
    if (!TTextLoader::IsTag(line, tag)) continue;
    auto block = std::make_unique<T>();
    block->Parse(reader.ReadBlock(line));
    // Stored only after Parse has returned: an exception leaves the earlier blocks in place and no
    // half-read one.
    into.push_back(std::move(block));
  }
}

std::string WithoutTrailingCrlf(std::string text) {
  // Takes off one line break at most: "a\r\n\r\n" becomes "a\r\n", so blank lines that belong to a
  // formula stay.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  return text;
}

}  // namespace

void TBalaceReportInfo::Parse(const std::string& block) {
  BlockReader reader(block);
  std::string line;
  // The block starts with its own <rpt> line, which supplies the name; its closing tag matches no
  // branch and is ignored.
  while (reader.NextLine(line)) {
    if (TTextLoader::IsTag(line, "<rpt>"))
      Name = Attr(line, "name");
    else if (TTextLoader::IsTag(line, "<calcexp>"))
      CalcExp = WithoutTrailingCrlf(reader.ReadBody(line));
    else if (TTextLoader::IsTag(line, "<auditexp>"))
      AuditExp = WithoutTrailingCrlf(reader.ReadBody(line));
  }
}

const TBalaceReportInfo* TBalaceTaskInfo::Find(const std::string& name) const {
  for (const auto& report : reports_)
    if (text::AnsiSameText(report->Name, name)) return report.get();
  return nullptr;
}

// Appends to the reports already held; nothing is cleared first.
void TBalaceTaskInfo::Parse(const std::string& text) { ParseBlocks(text, "<rpt>", reports_); }

void TUserBalaceDataMeta::Parse(const std::string& text) {
  BlockReader reader(text);
  std::string line;
  while (reader.NextLine(line)) {
    if (TTextLoader::IsTag(line, "<surportedItems>")) {
      // ReadBody takes the <rpt> blocks inside along with it, so the supported and the unbalanced
      // reports cannot mix in this loop.
      SupportedItems.Reports.Parse(reader.ReadBody(line));
    } else if (TTextLoader::IsTag(line, "<unBalnceItems>")) {
      // A missing attribute reads as empty text and therefore gives false.
      UnBalanceItems.IsAllOk = text::AnsiUpperCase(Attr(line, "isAllOk")) == "TRUE";
      UnBalanceItems.Reports.Parse(reader.ReadBody(line));
    }
  }
}

void TUserBalanceData::Parse(const std::string& block) {
  BlockReader reader(block);
  std::string line;
  while (reader.NextLine(line)) {
    if (TTextLoader::IsTag(line, "<dbcItem>")) {
      Bbq = Attr(line, "bbq");
      Bbh = Attr(line, "bbh");
      Btype = Attr(line, "btype");
      Ds = Attr(line, "ds");
      TaskId = Attr(line, "taskid");
    } else if (TTextLoader::IsTag(line, "<dbcMeta>")) {
      Meta.Parse(reader.ReadBody(line));
    } else if (TTextLoader::IsTag(line, "<ndtdata>")) {
      // Kept exactly as read, with no trimming, since it is later written to a file as a data
      // package of its own.
      PackageData = reader.ReadBody(line);
    }
  }
}

void TUserBalanceDataS::LoadFromFile(const std::string& fileName) {
  // Cleared before the file is looked for, so a missing file leaves an empty package and not the
  // previous one.
  Clear();
  if (vcl::FileExists(fileName)) Parse(core::file2str(fileName));
}

void TUserBalanceDataS::Parse(const std::string& text) { ParseBlocks(text, "<dbcItem>", items_); }

int TUserBalanceDataS::IndexOf(const std::string& bbq, const std::string& bbh,
                               const std::string& btype) const {
  // Must be joined in the same way as TUserBalanceData::Key: bbq "A", bbh "B" and btype "1" give
  // "A;B;1".
  const std::string key = bbq + ";" + bbh + ";" + btype;
  for (size_t i = 0; i < items_.size(); ++i)
    if (text::AnsiSameText(items_[i]->Key(), key)) return static_cast<int>(i);
  return -1;
}

const TUserBalanceData* TUserBalanceDataS::Find(const std::string& bbq, const std::string& bbh,
                                                const std::string& btype) const {
  const int index = IndexOf(bbq, bbh, btype);
  // The package keeps ownership; the pointer is good until the items are cleared or loaded again.
  return index >= 0 ? items_[index].get() : nullptr;
}

void LoadUnitBalanceData(TUserBalanceDataS& package, const std::string& fileName,
                         const std::string& bbq, const std::string& bbh, const std::string& btype,
                         core::ICommander& host) {
  package.LoadFromFile(fileName);
  const TUserBalanceData* item = package.Find(bbq, bbh, btype);
  if (!item) throw core::Exception(kMsgBadBalancePackage);
  const std::string dataFile = core::getTempFileName(".tmp");
  // The destructor deletes the temporary file on every way out, including an exception from the
  // write or from the host. It holds a reference, so dataFile has to be declared before it.
  struct Remove {
    const std::string& name;
    ~Remove() { vcl::DeleteFile(name); }
  } remove{dataFile};
  core::str2file(item->PackageData, dataFile);
  std::string result;
  // The file name stays one value whatever it holds.
  std::string params;
  core::PutParam(&params, "fn", dataFile);
  core::PutParam(&params, "lockload", "false");
  host.Execute(nullptr, "LoadDataPackage " + params, result);
  // The host reports a failure as text starting with "EXCEPTION"; the search from position 0 tests
  // the start alone. Cutting those 9 characters turns "EXCEPTION no data" into the message "no
  // data".
  if (result.rfind("EXCEPTION", 0) == 0) throw core::Exception(TrimText(result.substr(9)));
}

}  // namespace tw::model
