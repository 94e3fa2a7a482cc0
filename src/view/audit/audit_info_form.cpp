/*
 * Gives the workspace and the audit code a reference-counted handle on one audit list. The
 * constructor makes the list together with its windows, and from then on calls pass straight
 * through, so rows, marking and docking state live in the list alone. Only the reference count and
 * the sequence in Clear are decided here.
 */
#include "view/audit/audit_info_form.h"

#include "view/audit/audit_list_view.h"

namespace tw::view {

TAuditInfoForm::TAuditInfoForm(IAuditHost* workspace)
    : List_(TAuditListView::Create(workspace)) {}

// Defined here because the header only declares TAuditListView, and the unique_ptr needs the full
// type to delete it.
TAuditInfoForm::~TAuditInfoForm() = default;

// The count starts at 0, so a holder must call AddRef first: AddRef then Release goes 1, 0 and
// deletes the form. A Release without an AddRef gives -1 and deletes nothing.
int TAuditInfoForm::Release() {
  const int left = --Refs_;
  // The result is kept in a local because Refs_ is gone once the object is deleted.
  if (left == 0) delete this;
  return left;
}

void TAuditInfoForm::AddExpResult(model::TAuditItem* item, int subIndex, const std::string& report,
                                  const std::string& left, const std::string& right,
                                  const std::string& difference,
                                  const std::vector<std::string>& cells,
                                  const core::TStringMap& info) {
  List_->AddExpResult(item, subIndex, report, left, right, difference, cells, info);
}
void TAuditInfoForm::AddNotNullResult(const std::string& report,
                                      const std::vector<std::string>& cells,
                                      const core::TStringMap& info) {
  List_->AddNotNullResult(report, cells, info);
}
void TAuditInfoForm::AddPlanarResult(const std::string& report, int failedRows,
                                     engine::TAuditKindSet kinds, const core::TStringMap& info) {
  List_->AddPlanarResult(report, failedRows, kinds, info);
}
void TAuditInfoForm::AddRowResult(const std::string& report, int failedRows,
                                  engine::TAuditKindSet kinds,
                                  const engine::TPlanarAuditAllResultList& rows,
                                  const core::TStringMap& info) {
  List_->AddRowResult(report, failedRows, kinds, rows, info);
}

void TAuditInfoForm::SetMarking(bool on) { List_->SetMarking(on); }
void TAuditInfoForm::Clear() {
  // Emptying comes first, while the list still has its old task and marked cells; BindTask comes
  // last so that the show options and column widths follow the task that is current now.
  List_->Clear();
  List_->refreshPosition(true);
  List_->BindTask();
}
int TAuditInfoForm::GetItemCount() { return List_->GetItemCount(); }
void TAuditInfoForm::Float() { List_->Float(); }
void TAuditInfoForm::DockInto(win::HWND parent) { List_->DockInto(parent); }
win::HWND TAuditInfoForm::GetWindow() { return List_->GetWindow(); }
void TAuditInfoForm::refreshPosition(bool relayout) { List_->refreshPosition(relayout); }
engine::TCheckResultItem* TAuditInfoForm::getErrorAuditInfo(int index) {
  return List_->getErrorAuditInfo(index);
}
std::string TAuditInfoForm::getSelectAuditInfo() { return List_->getSelectAuditInfo(); }
void TAuditInfoForm::setCommander(core::ICommander* commander) { List_->setCommander(commander); }
void TAuditInfoForm::BindTask() { List_->BindTask(); }
void TAuditInfoForm::saveAuditReslut(const std::string& fileName) {
  List_->saveAuditReslut(fileName);
}

void TAuditInfoForm::TakeKeys() { List_->TakeKeys(); }

}  // namespace tw::view
