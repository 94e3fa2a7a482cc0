#pragma once
// TTaskSaver: the task file writer bound to a TTask. Options as the task holds them, the head
// with "valid" and the period kind, the calculation items, related tasks and every report
// entry in file order, then the kept blocks and the report parameters.
#include <string>

#include "model/task/task_saver.h"

namespace tw::model {

class TTask;

class TTaskSaver : public TAbstractTaskSaver {
 protected:
  void BindTask(vcl::TObject* task) override;
  std::string GetOptionText() override;
  void GetHeadValues(TTaskHeadValues* values, std::string* headText) override;
  void ForEachCalcItem(const CalcItemWriter& write) override;
  void ForEachRelation(const RelationWriter& write) override;
  void ForEachReport(const ReportWriter& write) override;
  void WriteKeptSections(std::string* out) override;

 private:
  TTask* Task_ = nullptr;
};

}  // namespace tw::model
