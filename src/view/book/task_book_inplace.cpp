// The in-place editors of the task book: linked reports shown inside a link cell of a host view,
// listed under "HOST.CELL.LINKED" (upper case).
#include <algorithm>

#include "model/cells/context_cell.h"
#include "model/cells/special_cells.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/report/abstract_report_editor.h"

namespace tw::view {

namespace {

// Builds the key prefix of one host cell: report "Main" and cell "B2" give "MAIN.B2.". The closing
// dot matters, as ShowInplaceEditor matches by prefix and "MAIN.B2" would also catch the editors
// of cell B21.
std::string HostCellPart(TAbstractReportEditor& host, const std::string& cellName) {
  const model::TReport* report = host.Report();
  return text::AnsiUpperCase((report ? report->Name : std::string()) + "." + cellName + ".");
}

}  // namespace

// The match is exact, so the key must already be in upper case. The result points into the vector:
// a later push_back or clear can leave it dangling.
TRpTaskBook::TInplaceEntry* TRpTaskBook::FindInplaceEntry(const std::string& key) {
  for (TInplaceEntry& entry : inplace_)
    if (entry.Key == key) return &entry;
  return nullptr;
}

// The caller must have found no entry under this key, since duplicates are not checked here. When
// NewView gives nothing, nothing is listed and the next request tries again.
TAbstractReportEditor* TRpTaskBook::MakeInplaceEditor(TAbstractReportEditor& host, const std::string& key,
                                                      model::TReportProxy& proxy) {
  std::unique_ptr<TAbstractReportEditor> editor = NewView(host.Handle(), proxy, true);
  if (!editor) return nullptr;
  // The raw pointer outlives the move into the list: growing the vector moves the owning entry,
  // not the editor itself.
  TAbstractReportEditor* made = editor.get();
  inplace_.push_back(TInplaceEntry{key, std::move(editor), proxy.IsPlanar()});
  PrepareView(*made, *proxy.GetReport(), true);
  return made;
}

TAbstractReportEditor* TRpTaskBook::GetInplaceEditor(TAbstractReportEditor& host, const std::string& cellName,
                                                     const std::string& reportName) {
  const std::string key = HostCellPart(host, cellName) + text::AnsiUpperCase(reportName);
  // The entry may be one listed as none, so a found key can still return null.
  if (TInplaceEntry* entry = FindInplaceEntry(key)) return entry->Editor.get();
  model::TReportProxy* proxy = task_ ? task_->FindReportProxy(reportName) : nullptr;
  if (!proxy) {
    // Listed as none: the next ask does not look the report up again.
    inplace_.push_back(TInplaceEntry{key, nullptr, false});
    return nullptr;
  }
  return MakeInplaceEditor(host, key, *proxy);
}

TAbstractReportEditor* TRpTaskBook::ShowInplaceEditor(TAbstractReportEditor& host, model::TContextCell& cell,
                                                      const std::string& reportName) {
  const std::string part = HostCellPart(host, cell.GetName());
  const std::string key = part + text::AnsiUpperCase(reportName);
  // Only the cell's other editors hide: hiding the shown one at every paint would repaint the
  // host again and again.
  for (TInplaceEntry& entry : inplace_)
    if (entry.Editor && entry.Key.starts_with(part) && entry.Key != key) entry.Editor->SetVisible(false);
  TAbstractReportEditor* editor = nullptr;
  // An entry listed as none by GetInplaceEditor leaves the editor null here too. An unknown report
  // met first by this method is not listed, so it is looked up again on the next call.
  if (TInplaceEntry* entry = FindInplaceEntry(key)) {
    editor = entry->Editor.get();
  } else if (model::TReportProxy* proxy = task_ ? task_->FindReportProxy(reportName) : nullptr) {
    editor = MakeInplaceEditor(host, key, *proxy);
    // A planar report shown in a link cell keeps the host's column widths when the cell says so.
    auto* link = dynamic_cast<model::TLinkRptCell*>(cell.GetCell());
    if (auto* planar = dynamic_cast<TReportEditor2*>(editor); planar && link) planar->CopyParColWidth = link->CopyParColWidth();
  }
  if (editor) editor->SetVisible(true);
  return editor;
}

// The search covers all cells inside the window, so when two cells link the same report the entry
// listed first wins.
TAbstractReportEditor* TRpTaskBook::FindInplaceEditor(win::HWND window, const std::string& reportName) const {
  for (const TInplaceEntry& entry : inplace_) {
    TAbstractReportEditor* editor = entry.Editor.get();
    if (!editor || !LiesInside(editor->Handle(), window) || !editor->Report()) continue;
    if (text::AnsiSameText(editor->Report()->Name, reportName)) return editor;
  }
  return nullptr;
}

int TRpTaskBook::CountInplaceEditors(win::HWND window) const {
  // Entries listed as none are left out, so the count can be lower than GetInplaceEditorCount.
  return static_cast<int>(std::count_if(inplace_.begin(), inplace_.end(), [&](const TInplaceEntry& e) {
    return e.Editor && LiesInside(e.Editor->Handle(), window);
  }));
}

void TRpTaskBook::ReportValueStored(model::TReport& report) {
  if (events_.OnReportValueStored) events_.OnReportValueStored(this, report.Name);
}

// The pointers are borrowed from the list and are dead once FreeInplaceEditors has run.
std::vector<TAbstractReportEditor*> TRpTaskBook::InplaceEditorsIn(win::HWND window) {
  std::vector<TAbstractReportEditor*> inside;
  for (const TInplaceEntry& entry : inplace_)
    if (entry.Editor && LiesInside(entry.Editor->Handle(), window)) inside.push_back(entry.Editor.get());
  return inside;
}

// Indexes also count the entries listed as none, so a loop over them must expect null for an index
// in range.
TAbstractReportEditor* TRpTaskBook::GetInplaceEditorAt(int index) const {
  return index >= 0 && index < GetInplaceEditorCount() ? inplace_[index].Editor.get() : nullptr;
}

void TRpTaskBook::FreeInplaceEditors() {
  if (inplace_.empty()) return;
  // This also drops the entries listed as none, so those reports are looked up afresh.
  inplace_.clear();
  // The editors are already destroyed when this fires: the handler may only forget its pointers,
  // not use them.
  if (OnViewsFreed) OnViewsFreed();
}

}  // namespace tw::view
