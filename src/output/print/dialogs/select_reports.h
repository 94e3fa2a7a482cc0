#pragma once
// The report selection dialog ("报表列表"): the task's reports in a tree grouped by kind, with
// check boxes; the caller gets the names of the checked reports.
#include <string>
#include <vector>

#include "core/ref.h"

namespace tw::model {
class ITask;
}

namespace tw::output {

// Runs the dialog over the task's visible reports of the given kinds (type words; empty: every
// data and analysis kind in the usual order). On OK appends the checked reports' names in tree
// order to result (not cleared first) and answers true; OK with nothing checked says "请选择报表!"
// and keeps the dialog. A non-empty caption titles the dialog; a non-empty prompt labels the tree
// (with "：" added unless it holds one).
bool SelectReports(const core::Ref<model::ITask>& task, std::vector<std::string>& result,
                   const std::vector<std::string>& kinds = {}, const std::string& caption = "",
                   const std::string& prompt = "");

}  // namespace tw::output
