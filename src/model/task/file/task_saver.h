#pragma once
// TAbstractTaskSaver writes a task file ("Task.TSK"): the exact inverse of TAbstractTaskLoader.
// It owns the layout (head, calculation items, related tasks, options, reports, then the kept
// blocks and the report parameters, each line ending in CR LF) and asks overridable hooks for
// the contents. A file it writes, read back and written again, gives the same bytes.
#include <functional>
#include <string>

namespace vcl {
class TObject;
class TStream;
}  // namespace vcl

namespace tw::model {

// The five head values a saver gives; the writer adds them after the saver's own head pairs.
struct TTaskHeadValues {
  std::string guid, majorVersion, minorVersion, name, caption;
};

class TAbstractTaskSaver {
 public:
  TAbstractTaskSaver();
  virtual ~TAbstractTaskSaver();
  TAbstractTaskSaver(const TAbstractTaskSaver&) = delete;
  TAbstractTaskSaver& operator=(const TAbstractTaskSaver&) = delete;

  // The whole file as text.
  std::string SaveToText(vcl::TObject* task);
  // Writes the file at the stream's position.
  void SaveToStream(vcl::TStream& stream, vcl::TObject* task);
  // Builds the file in memory first; then an existing file is copied to its backup (name +
  // "~.bak") and replaced by the new one, written beside it and renamed. A failure keeps the
  // old file and raises ("can not create file :" + name when a file cannot be written).
  void SaveToFile(const std::string& fileName, vcl::TObject* task);

  using CalcItemWriter =
      std::function<void(const std::string& nm, const std::string& zz, const std::string& hz,
                         const std::string& md, const std::string& grp)>;
  using RelationWriter = std::function<void(
      const std::string& guid, const std::string& majorVersion, const std::string& alias,
      const std::string& caption, const std::string& bbqtype)>;
  // fileName: the entry's stored file path; the writer keeps its last part only.
  using ReportWriter = std::function<void(
      const std::string& name, const std::string& type, const std::string& caption,
      const std::string& alias, const std::string& grp, const std::string& fileName)>;

 protected:
  // The object handed to SaveTo...; called first.
  virtual void BindTask(vcl::TObject* task);
  // The option block's text; an empty text leaves the block out.
  virtual std::string GetOptionText() = 0;
  // The head values. headText holds "ID" and "version" on entry; pairs the saver adds come
  // after them and before the five values.
  virtual void GetHeadValues(TTaskHeadValues* values, std::string* headText) = 0;
  virtual void ForEachCalcItem(const CalcItemWriter& write) = 0;
  virtual void ForEachRelation(const RelationWriter& write) = 0;
  virtual void ForEachReport(const ReportWriter& write) = 0;
  // What follows the reports and their empty line: the kept blocks as one text and a line
  // break, then the report parameter block ('' for none) and a line break.
  virtual void WriteKeptSections(std::string* out) = 0;

  // Appends the text and CR LF.
  static void AppendLine(std::string* out, const std::string& text);
};

// The "fn" a report entry is written with: "_Reports\" and the part of the stored path after
// its last "\" (the whole path when it has none).
std::string StoredReportFileName(const std::string& fileName);

}  // namespace tw::model
