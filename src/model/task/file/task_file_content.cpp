/*
 * Carries a task file's content between the reader and writer callbacks and a plain
 * TTaskFileContent. The loader fills the lists in the order the callbacks come, and the saver
 * hands them out in that same order. Blocks it has no field for are kept as text and written back
 * at the tail. The functions at the top fix the form of head, kept blocks and tail for both
 * directions.
 */
#include "model/task/file/task_file_content.h"

#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/text_loader.h"

namespace tw::model {

// ---- shared by every task reader and writer

void AppendTaskHeadPairs(std::string* headText, int bbqType) {
  // Always written, because CheckTaskHeadValid refuses a head without it.
  core::setValue(headText, "valid", "true");
  core::SetIntValue(headText, "bbqType", bbqType);
}

void CheckTaskHeadValid(const std::string& headText) {
  std::string valid;
  core::loadValue(headText, "valid", &valid);
  // The comparison is exact: a missing value or "True" is refused as well.
  if (valid != "true") throw core::Exception("任务不合法,请重新编辑任务!");
}

int ReadTaskHeadBbqType(const std::string& headText) {
  std::string kind;
  core::loadValue(headText, "bbqType", &kind);
  int value = 0;
  // A missing or non-numeric type raises instead of passing as 0; "x" gives "'x' is not a valid
  // integer value".
  if (!core::TryParseInt(kind, &value))
    throw core::Exception("'" + kind + "' is not a valid integer value");
  return value;
}

std::string KeptBlockText(const std::string& startLine, const std::string& body) {
  // The start line is kept whole and the end tag is derived from it. An empty body still leaves an
  // empty line between the two.
  return startLine + "\r\n" + body + "\r\n" + core::TTextLoader::MakeEndTag(startLine) + "\r\n";
}

void AppendTaskTail(std::string* out, const std::string& extraSections,
                    const std::string& rptParamsText) {
  // Both line ends are written even when the texts are empty, so an empty tail is two line ends.
  out->append(extraSections);
  out->append("\r\n");
  out->append(rptParamsText);
  out->append("\r\n");
}

// ---- TTaskContentLoader

void TTaskContentLoader::OnCalcItem(const std::string& nm, const std::string& zz,
                                    const std::string& hz, const std::string& md,
                                    const std::string& grp) {
  Content_->CalcItems.push_back({nm, zz, hz, md, grp});
}

void TTaskContentLoader::OnHead(const std::string& guid, const std::string& majorVersion,
                                const std::string& minorVersion, const std::string& name,
                                const std::string& caption, const std::string& headText) {
  // Checked before anything is stored, so a refused task leaves the content's head as it was.
  CheckTaskHeadValid(headText);
  Content_->Head = {guid, majorVersion, minorVersion, name, caption};
  Content_->BbqType = ReadTaskHeadBbqType(headText);
}

void TTaskContentLoader::OnRelationTask(const std::string& guid, const std::string& majorVersion,
                                        const std::string& alias, const std::string& caption,
                                        const std::string& bbqtype) {
  Content_->Relations.push_back({guid, majorVersion, alias, caption, bbqtype});
}

void TTaskContentLoader::OnReport(const std::string& name, const std::string& type,
                                  const std::string& caption, const std::string& alias,
                                  const std::string& grp, const std::string& fn) {
  Content_->Reports.push_back({name, type, caption, alias, grp, fn});
}

void TTaskContentLoader::OnOption(const std::string& optionText) {
  // The line end goes only between two non-empty texts: "a", "" and "b" give "a", a line end and
  // "b".
  if (!Content_->OptionText.empty() && !optionText.empty()) Content_->OptionText += "\r\n";
  Content_->OptionText += optionText;
}

void TTaskContentLoader::OnExtraBlock(const std::string& startLine, const std::string& body) {
  // Options found in a block of their own join those that come through OnOption.
  if (core::TTextLoader::IsTag(startLine, "<TaskOption>")) {
    OnOption(body);
  } else if (core::TTextLoader::IsTag(startLine, "<rptparams>")) {
    // Assigned, not appended: a later block replaces an earlier one, and an empty one clears it.
    // The text has no final line end because AppendTaskTail adds it.
    Content_->RptParamsText =
        body.empty() ? std::string() : "<rptparams>\r\n" + body + "\r\n</rptparams>";
  } else {
    // Each kept block ends with its own line end, so blocks can be joined directly.
    Content_->ExtraSections += KeptBlockText(startLine, body);
  }
}

// ---- TTaskContentSaver

void TTaskContentSaver::BindTask(vcl::TObject* task) {
  // The cast yields null for a null task and for an object of another type, and both raise.
  Content_ = dynamic_cast<TTaskFileContent*>(task);
  if (!Content_) throw core::Exception("no task to save");
}

// BindTask must have succeeded first, as the pointer is not checked here.
const TTaskFileContent& TTaskContentSaver::Content() const { return *Content_; }

std::string TTaskContentSaver::GetOptionText() { return Content().OptionText; }

void TTaskContentSaver::GetHeadValues(TTaskHeadValues* values, std::string* headText) {
  // These are the same two pairs that OnHead demands when the file is read again.
  AppendTaskHeadPairs(headText, Content().BbqType);
  *values = Content().Head;
}

void TTaskContentSaver::ForEachCalcItem(const CalcItemWriter& write) {
  for (const TTaskFileCalcItem& item : Content().CalcItems)
    write(item.nm, item.zz, item.hz, item.md, item.grp);
}

void TTaskContentSaver::ForEachRelation(const RelationWriter& write) {
  for (const TTaskFileRelation& r : Content().Relations)
    write(r.guid, r.majorVersion, r.alias, r.caption, r.bbqtype);
}

void TTaskContentSaver::ForEachReport(const ReportWriter& write) {
  for (const TTaskFileReport& r : Content().Reports)
    write(r.name, r.type, r.caption, r.alias, r.grp, r.fn);
}

void TTaskContentSaver::WriteKeptSections(std::string* out) {
  AppendTaskTail(out, Content().ExtraSections, Content().RptParamsText);
}

}  // namespace tw::model
