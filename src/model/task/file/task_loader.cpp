/*
 * Walks a task file once from front to back and turns it into hook calls. The head comes first and
 * yields the task object; after it each non-empty line is taken as a start tag, and the branch for
 * it reads on through the end of that block. The stream position is what links these steps, so
 * each block reader must stop exactly behind its end tag. Plain text is taken from a memory
 * stream's bytes, and the general line functions handle the rest.
 */
#include "model/task/file/task_loader.h"

#include <exception>

#include "core/exception.h"
#include "core/task_head.h"
#include "core/key_value.h"
#include "core/stream_funcs.h"
#include "core/text_loader.h"
#include "model/file/plain_lines.h"
#include "platform/text/gbk.h"
#include "platform/vcl/memory_stream.h"

namespace tw::model {
namespace {

constexpr const char* kBadTaskFormat = "非法任务格式！";

// The next line as readLine gives it; straight from a memory stream's bytes where it is plain.
std::string NextLine(vcl::TStream& stream) {
  std::string_view plain;
  // A refusal must leave the position where it was, because readLine then reads the same line from
  // there.
  if (ReadPlainLine(stream, &plain)) return std::string(plain);
  return core::readLine(stream);
}

// One line of a block; "Eof" (as the block reader says it) when the stream has ended.
std::string NextBlockLine(vcl::TStream& stream) {
  // The item loops run until they meet their end line, so the end of the stream has to stop them
  // when that line is absent.
  if (stream.Position() >= stream.Size()) throw core::Exception("Eof");
  return NextLine(stream);
}

// The lines up to endText as readLineUtil(stream, endText, false) gives them; straight from a
// memory stream's bytes where they are plain.
std::string ReadUntil(vcl::TStream& stream, std::string_view endText) {
  std::string out;
  // The fallback assigns to out instead of appending, so anything the first attempt left in it is
  // dropped.
  if (!ReadPlainBlockUntil(stream, endText, &out)) out = core::readLineUtil(stream, endText, false);
  return out;
}

// ReadUntil's text as a view: of a memory stream's bytes where they are plain, else of *owned.
std::string_view UntilView(vcl::TStream& stream, std::string_view endTag, std::string* owned) {
  std::string_view block;
  if (ReadPlainBlockView(stream, endTag, &block)) return block;
  *owned = ReadUntil(stream, endTag);
  // The view lasts only as long as *owned is unchanged. ReadReports passes the same buffer for
  // every report, so it must finish with one view before asking for the next.
  return *owned;
}

std::string ValueOf(const std::string& text, const char* name) { return core::TaskHeadValue(text, name); }

}  // namespace

TAbstractTaskLoader::TAbstractTaskLoader() = default;
TAbstractTaskLoader::~TAbstractTaskLoader() = default;

void TAbstractTaskLoader::OnCalcItem(const std::string&, const std::string&, const std::string&,
                                     const std::string&, const std::string&) {}
void TAbstractTaskLoader::OnHead(const std::string&, const std::string&, const std::string&,
                                 const std::string&, const std::string&, const std::string&) {}
void TAbstractTaskLoader::OnRelationTask(const std::string&, const std::string&,
                                         const std::string&, const std::string&,
                                         const std::string&) {}
void TAbstractTaskLoader::OnReport(const std::string&, const std::string&, const std::string&,
                                   const std::string&, const std::string&, const std::string&) {}
void TAbstractTaskLoader::OnOption(const std::string&) {}
void TAbstractTaskLoader::OnLoaded() {}
void TAbstractTaskLoader::OnExtraBlock(const std::string&, const std::string&) {}

vcl::TObject* TAbstractTaskLoader::LoadFromFile(const std::string& fileName) {
  // Loading into memory is what lets the reading helpers take plain text directly from the bytes.
  vcl::TMemoryStream stream;
  stream.LoadFromFile(fileName);
  stream.SetPosition(0);
  return LoadFromStream(stream);
}

vcl::TObject* TAbstractTaskLoader::LoadFromStream(vcl::TStream& stream) {
  // Must come first: it supplies the object the block hooks write to and stops a file with a wrong
  // head before any block is handed out.
  vcl::TObject* task = ReadHead(stream);
  while (stream.Position() < stream.Size()) {
    const std::string line = NextLine(stream);
    // An empty line would otherwise reach the last branch of DispatchLine and be treated as the
    // start of an unknown block.
    if (!line.empty()) DispatchLine(stream, line);
  }
  // Reached only when every block was read without an exception, so a hook may rely on having seen
  // the whole file.
  OnLoaded();
  return task;
}

vcl::TObject* TAbstractTaskLoader::ReadHead(vcl::TStream& stream) {
  try {
    // Read as the report server reads it when the task is published.
    std::string head;
    if (!core::ReadTaskHead(stream, &head)) throw core::Exception(std::string("\r\n") + kBadTaskFormat);
    // Checked before MakeTask, so that a file of another kind does not create a task.
    if (ValueOf(head, "ID") != kTaskFileId)
      throw core::Exception(std::string("\r\n") + kBadTaskFormat);
    vcl::TObject* task = MakeTask();
    if (!task) throw core::Exception("不能创建任务对象！");
    // The whole head goes along with the single values so that an override can look up further
    // pairs, as the task loader does for "valid" and "bbqType".
    OnHead(ValueOf(head, "guid"), ValueOf(head, "majorVersion"), ValueOf(head, "minorVersion"),
           ValueOf(head, "name"), ValueOf(head, "caption"), head);
    return task;
  } catch (const std::exception& e) {
    // Also catches what MakeTask and OnHead raise, so a hook's refusal gets the same ending. A
    // wrong "ID" arrives here with a leading CR LF and the format text, and leaves with that text
    // twice, on two lines.
    throw core::Exception(std::string(e.what()) + "\r\n" + kBadTaskFormat);
  }
}

void TAbstractTaskLoader::DispatchLine(vcl::TStream& stream, const std::string& line) {
  using core::TTextLoader;
  if (TTextLoader::IsTag(line, "<calcItem>")) {
    ReadCalcItems(stream);
  } else if (TTextLoader::IsTag(line, "<relationTask>")) {
    ReadRelationTasks(stream);
  } else if (TTextLoader::IsTag(line, "<option>")) {
    OnOption(ReadUntil(stream, "</option>"));
  } else if (TTextLoader::IsTag(line, "<reports>")) {
    ReadReports(stream);
  } else {
    // The end tag is derived from the start line, "</rptparams>" for "<rptparams>". The block is
    // consumed even if OnExtraBlock does nothing with it, so its inner lines are not mistaken for
    // start tags.
    const std::string body = ReadUntil(stream, TTextLoader::MakeEndTag(line));
    OnExtraBlock(line, body);
  }
}

// Blank lines inside the item blocks carry nothing and are passed over.
void TAbstractTaskLoader::ReadCalcItems(vcl::TStream& stream) {
  // The end line is compared byte for byte, so it has to stand alone on its line in exactly this
  // spelling; any other non-empty line is handed on as an item.
  for (std::string line = NextBlockLine(stream); line != "</calcItem>";
       line = NextBlockLine(stream)) {
    if (line.empty()) continue;
    OnCalcItem(core::GetParam(line, "nm"), core::GetParam(line, "zz"),
               core::UnescapeAttrValue(core::GetParam(line, "hz")), core::GetParam(line, "md"),
               core::GetParam(line, "grp"));
  }
}

void TAbstractTaskLoader::ReadRelationTasks(vcl::TStream& stream) {
  for (std::string line = NextBlockLine(stream); line != "</relationTask>";
       line = NextBlockLine(stream)) {
    if (line.empty()) continue;
    // No value is unescaped here, unlike "hz" of a calculation item; the hook gets what GetParam
    // returned.
    OnRelationTask(core::GetParam(line, "guid"), core::GetParam(line, "majorVersion"),
                   core::GetParam(line, "alias"), core::GetParam(line, "caption"),
                   core::GetParam(line, "bbqtype"));
  }
}

void TAbstractTaskLoader::ReadReports(vcl::TStream& stream) {
  // A name's position here is also its index in found and values and its place among OnReport's
  // arguments, so a change to the order or the count must be made in all of them.
  static const core::KeyValueIndex::NameTable kNames = {"name",  "type", "caption",
                                                        "alias", "grp",  "fn"};
  std::string owned, values[6];
  for (std::string line = NextBlockLine(stream); line != "</reports>";
       line = NextBlockLine(stream)) {
    // Whatever stands between two reports, blank lines included, is skipped.
    if (!core::TTextLoader::IsTag(line, "<report>")) continue;
    const std::string_view report = UntilView(stream, "</report>", &owned);
    // Each value as ValueOf finds it: the items walked once, each given to its name.
    const core::KeyValueIndex items(report);
    int found[6];
    items.Classify(kNames, found);
    for (size_t k = 0; k < 6; ++k) {
      // The strings are reused from report to report: without the clearing, a report with no "grp"
      // would inherit the group of the one before it.
      values[k].clear();
      // A negative index means the report has no such item, and the value stays empty.
      if (found[k] >= 0) items.ReadItem(found[k], &values[k]);
    }
    OnReport(text::AnsiUpperCase(values[0]), values[1], values[2], values[3], values[4],
             values[5]);
  }
}

}  // namespace tw::model
