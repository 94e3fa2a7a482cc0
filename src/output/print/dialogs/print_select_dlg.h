#pragma once
// The print dialog ("打印对话框"): the list of reports to print in order, copies, collation,
// page numbers from a start page and the page range; it prints when confirmed.
#include <string>
#include <vector>

#include "core/ref.h"

namespace tw::model {
class ITask;
}

namespace tw::output {

// Shows the dialog with the preset reports (names) in the list; true when confirmed (the
// reports have then been printed). A print failure is shown and the dialog stays open.
bool ShowPrintDialogFor(const core::Ref<model::ITask>& task, const std::vector<std::string>& presetNames);
bool ShowPrintDialog(const core::Ref<model::ITask>& task);

}  // namespace tw::output
