#pragma once
// A task file as plain values: what the loader's hooks deliver, in file order, and what the
// saver writes back. Reading a file into it and saving it again gives the same bytes for every
// file the saver wrote. Tools that rewrite a task file without opening the task use it.
#include <string>
#include <vector>

#include "model/task/file/task_loader.h"
#include "model/task/file/task_saver.h"
#include "platform/vcl/object.h"

namespace tw::model {

struct TTaskFileCalcItem {
  std::string nm, zz, hz, md, grp;
};

struct TTaskFileRelation {
  std::string guid, majorVersion, alias, caption, bbqtype;
};

struct TTaskFileReport {
  std::string name, type, caption, alias, grp, fn;
};

struct TTaskFileContent : public vcl::TObject {
  TTaskHeadValues Head;
  int BbqType = 0;
  std::vector<TTaskFileCalcItem> CalcItems;
  std::vector<TTaskFileRelation> Relations;
  // The option block's lines joined by CR LF ("<TaskOption>" blocks are added to it).
  std::string OptionText;
  std::vector<TTaskFileReport> Reports;
  // Blocks the reader does not interpret: start line, body and end tag, each with CR LF.
  std::string ExtraSections;
  // The "<rptparams>" block as read, '' for none.
  std::string RptParamsText;
};

// Reads a task file into a TTaskFileContent; the head is checked as every task's is.
class TTaskContentLoader : public TAbstractTaskLoader {
 public:
  explicit TTaskContentLoader(TTaskFileContent& content) : Content_(&content) {}

 protected:
  void OnCalcItem(const std::string& nm, const std::string& zz, const std::string& hz,
                  const std::string& md, const std::string& grp) override;
  // Raises "任务不合法,请重新编辑任务!" unless "valid" is "true"; "bbqType" must be an integer.
  void OnHead(const std::string& guid, const std::string& majorVersion,
              const std::string& minorVersion, const std::string& name,
              const std::string& caption, const std::string& headText) override;
  void OnRelationTask(const std::string& guid, const std::string& majorVersion,
                      const std::string& alias, const std::string& caption,
                      const std::string& bbqtype) override;
  void OnReport(const std::string& name, const std::string& type, const std::string& caption,
                const std::string& alias, const std::string& grp,
                const std::string& fn) override;
  void OnOption(const std::string& optionText) override;
  void OnExtraBlock(const std::string& startLine, const std::string& body) override;
  vcl::TObject* MakeTask() override { return Content_; }

 private:
  TTaskFileContent* Content_;
};

// Writes a TTaskFileContent (handed to SaveTo... as the task).
class TTaskContentSaver : public TAbstractTaskSaver {
 protected:
  void BindTask(vcl::TObject* task) override;
  std::string GetOptionText() override;
  // Adds "valid" = "true" and "bbqType".
  void GetHeadValues(TTaskHeadValues* values, std::string* headText) override;
  void ForEachCalcItem(const CalcItemWriter& write) override;
  void ForEachRelation(const RelationWriter& write) override;
  void ForEachReport(const ReportWriter& write) override;
  void WriteKeptSections(std::string* out) override;

 private:
  const TTaskFileContent& Content() const;
  TTaskFileContent* Content_ = nullptr;
};

// The two lines every task writes after its reports: the kept blocks, then the report
// parameter block ('' for none), each followed by CR LF.
void AppendTaskTail(std::string* out, const std::string& extraSections,
                    const std::string& rptParamsText);
// The head pairs a task adds after "ID" and "version".
void AppendTaskHeadPairs(std::string* headText, int bbqType);
// Raises "任务不合法,请重新编辑任务!" unless the head's "valid" is exactly "true".
void CheckTaskHeadValid(const std::string& headText);
// The head's "bbqType" as an integer; raises the conversion error when it is none.
int ReadTaskHeadBbqType(const std::string& headText);
// How a task keeps an extra block it does not interpret.
std::string KeptBlockText(const std::string& startLine, const std::string& body);

}  // namespace tw::model
