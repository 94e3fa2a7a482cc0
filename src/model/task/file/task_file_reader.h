#pragma once
// TTaskLoader: the task file reader bound to a TTask. The head must say "valid" = "true"; the
// identity, period kind, calculation items, related tasks, report entries and options go into
// the task; a "<TaskOption>" block is merged into the options, a "<rptparams>" block is read
// into the report parameters and every other block is kept verbatim in ExtraSections.
#include <memory>
#include <string>

#include "model/task/file/task_loader.h"

namespace tw::model {

class TTask;

class TTaskLoader : public TAbstractTaskLoader {
 public:
  // Binds the task (none: reading makes a new one, which the caller then owns through
  // TakeTask); the task's ExtraSections are emptied.
  explicit TTaskLoader(TTask* task);
  ~TTaskLoader() override;

  TTask* Task() const { return Task_; }
  // The task the loader made itself, handed over; none for a bound task.
  std::unique_ptr<TTask> TakeTask();

 protected:
  void OnCalcItem(const std::string& nm, const std::string& zz, const std::string& hz,
                  const std::string& md, const std::string& grp) override;
  void OnHead(const std::string& guid, const std::string& majorVersion,
              const std::string& minorVersion, const std::string& name,
              const std::string& caption, const std::string& headText) override;
  void OnRelationTask(const std::string& guid, const std::string& majorVersion,
                      const std::string& alias, const std::string& caption,
                      const std::string& bbqtype) override;
  void OnReport(const std::string& name, const std::string& type, const std::string& caption,
                const std::string& alias, const std::string& grp, const std::string& fn) override;
  void OnOption(const std::string& optionText) override;
  void OnExtraBlock(const std::string& startLine, const std::string& body) override;
  vcl::TObject* MakeTask() override;

 private:
  TTask* Task_;
  std::unique_ptr<TTask> Owned_;
};

}  // namespace tw::model
