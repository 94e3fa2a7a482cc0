#pragma once
// TTaskSaver: the task file writer bound to a TTask — identity and period kind, calculation
// items, related tasks, the option map, every report entry in file order, the kept blocks and
// the report parameters. A file it writes, read into a task and written again, is the same.
#include "model/task/file/task_file_content.h"

namespace tw::model {

class TTask;

class TTaskSaver : public TTaskContentSaver {
 protected:
  // Takes the task's values; raises "no task to save" for anything but a TTask.
  void BindTask(vcl::TObject* task) override;

 private:
  TTaskFileContent Values_;
};

// The task's values as the task file holds them.
TTaskFileContent TaskFileContentOf(TTask& task);

// Writes the task's folder\Task.TSK (backup "Task.TSK~.bak", atomic replace); a failure keeps
// the old file and raises.
void SaveTaskFile(TTask& task);

}  // namespace tw::model
