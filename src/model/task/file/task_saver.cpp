/*
 * Builds a task file as one string in memory and hands it to a stream or a file. The section order
 * and tags are fixed here, while the contents come from virtual hooks. BindTask runs before the
 * other hooks, so they can rely on the bound task. The ForEach hooks are given a lambda that turns
 * one item into a line or block at the end of the shared output string.
 */
#include "model/task/file/task_saver.h"

#include "core/file_funcs.h"
#include "core/key_value.h"
#include "core/text_loader.h"
#include "model/task/file/task_loader.h"
#include "platform/vcl/stream.h"

namespace tw::model {

TAbstractTaskSaver::TAbstractTaskSaver() = default;
TAbstractTaskSaver::~TAbstractTaskSaver() = default;

void TAbstractTaskSaver::BindTask(vcl::TObject* /*task*/) {}

void TAbstractTaskSaver::AppendLine(std::string* out, const std::string& text) {
  out->append(text);
  out->append("\r\n");
}

// Only "\" counts as a separator: "D:\T1\R1.rpt" and plain "R1.rpt" both give "_Reports\R1.rpt".
// An empty name, or one ending in "\", gives just "_Reports\".
std::string StoredReportFileName(const std::string& fileName) {
  const size_t slash = fileName.rfind('\\');
  return "_Reports\\" + (slash == std::string::npos ? fileName : fileName.substr(slash + 1));
}

std::string TAbstractTaskSaver::SaveToText(vcl::TObject* task) {
  BindTask(task);
  std::string out;

  std::string head;
  core::setValue(&head, "ID", kTaskFileId);
  core::setValue(&head, "version", "3.0");
  TTaskHeadValues values;
  GetHeadValues(&values, &head);
  core::setValue(&head, "guid", values.guid);
  core::setValue(&head, "majorVersion", values.majorVersion);
  core::setValue(&head, "minorVersion", values.minorVersion);
  core::setValue(&head, "name", values.name);
  core::setValue(&head, "caption", values.caption);
  AppendLine(&out, "<head>");
  AppendLine(&out, head);
  AppendLine(&out, "</head>");
  AppendLine(&out, "");

  AppendLine(&out, "<calcItem>");
  // The writer lambdas here and below hold the local output string by reference, so a hook may
  // call them only until it returns and must not keep them.
  ForEachCalcItem([&out](const std::string& nm, const std::string& zz, const std::string& hz,
                         const std::string& md, const std::string& grp) {
    std::string line;
    core::PutParam(&line, "nm", nm);
    core::PutParam(&line, "zz", zz);
    // Stored escaped, so a reader of this line has to unescape hz.
    core::PutParam(&line, "hz", core::EscapeAttrValue(hz));
    core::PutParam(&line, "md", md);
    core::PutParam(&line, "grp", grp);
    AppendLine(&out, line);
  });
  AppendLine(&out, "</calcItem>");
  AppendLine(&out, "");

  AppendLine(&out, "<relationTask>");
  ForEachRelation([&out](const std::string& guid, const std::string& majorVersion,
                         const std::string& alias, const std::string& caption,
                         const std::string& bbqtype) {
    std::string line;
    core::PutParam(&line, "guid", guid);
    core::PutParam(&line, "alias", alias);
    core::PutParam(&line, "majorVersion", majorVersion);
    core::PutParam(&line, "caption", caption);
    core::PutParam(&line, "bbqtype", bbqtype);
    AppendLine(&out, line);
  });
  AppendLine(&out, "</relationTask>");
  AppendLine(&out, "");

  const std::string options = GetOptionText();
  if (!options.empty()) {
    AppendLine(&out, "<option>");
    AppendLine(&out, options);
    AppendLine(&out, "</option>");
  }
  // Written with or without an option block, so the reports section is preceded by an empty line
  // in both cases.
  AppendLine(&out, "");

  AppendLine(&out, "<reports>");
  ForEachReport([&out](const std::string& name, const std::string& type,
                       const std::string& caption, const std::string& alias,
                       const std::string& grp, const std::string& fileName) {
    std::string entry;
    core::setValue(&entry, "name", name);
    core::setValue(&entry, "type", type);
    core::setValue(&entry, "caption", caption);
    core::setValue(&entry, "alias", alias);
    core::setValue(&entry, "grp", grp);
    core::setValue(&entry, "fn", StoredReportFileName(fileName));
    AppendLine(&out, "<report>");
    AppendLine(&out, entry);
    AppendLine(&out, "</report>");
  });
  AppendLine(&out, "</reports>");
  AppendLine(&out, "");

  // This hook appends straight to the output and supplies its own line breaks; it has to stay last
  // to keep the section order.
  WriteKeptSections(&out);
  return out;
}

void TAbstractTaskSaver::SaveToStream(vcl::TStream& stream, vcl::TObject* task) {
  const std::string text = SaveToText(task);
  // The bytes go out without a length prefix or a closing zero.
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TAbstractTaskSaver::SaveToFile(const std::string& fileName, vcl::TObject* task) {
  // The text is complete before the disk is touched, so a hook that throws leaves both the backup
  // and the old file as they were.
  const std::string text = SaveToText(task);
  core::BackupFileCopy(fileName);
  core::str2file(text, fileName);
}

}  // namespace tw::model
