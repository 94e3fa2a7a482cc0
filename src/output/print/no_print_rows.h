#pragma once
// A report's no-print rows and columns hidden for the time of one print.
#include "model/api/task_interfaces.h"

namespace tw::output {

// Hides the report's no-print rows and columns for its lifetime; they come back also when the
// print raises.
class TNoPrintRowsHidden {
 public:
  explicit TNoPrintRowsHidden(model::IReport& report) : Report_(report) { Report_.HidePrintRowsCols(); }
  ~TNoPrintRowsHidden() {
    try {
      Report_.RestoreHiddenRowsCols();
    } catch (...) {
      // A destructor never raises; the report's sizes are its own to repair then.
    }
  }
  TNoPrintRowsHidden(const TNoPrintRowsHidden&) = delete;
  TNoPrintRowsHidden& operator=(const TNoPrintRowsHidden&) = delete;

 private:
  model::IReport& Report_;
};

}  // namespace tw::output
