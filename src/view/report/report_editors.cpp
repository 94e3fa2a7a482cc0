/*
 * Runs the editor registrations in sequence, with the default creator after the file cells'
 * creators.
 */
#include "view/report/report_editors.h"

#include "view/report/cell_boxes.h"
#include "view/report/def_editor_creator.h"
#include "view/report/file_editors.h"

namespace tw::view {

void RegisterReportEditors() {
  RegisterFileCellEditors();
  RegisterDefaultCellEditor();
  RegisterCellBoxes();
}

}  // namespace tw::view
