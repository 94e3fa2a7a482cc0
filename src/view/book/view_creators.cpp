/*
 * Keeps one optional maker per view kind in a table indexed by the enum's value, and builds report
 * views from it. Creation tries the registered maker first and falls back to a plain editor when
 * the slot is empty or the maker returns null.
 */
#include "view/book/view_creators.h"

#include <array>

#include "ui/window.h"
#include "view/planar/report_editor2.h"
#include "view/report/report_editor.h"

namespace tw::view {

namespace {

// Being a function-local static, the table is constructed on first use, so registration during
// another module's static initialisation still finds it ready. Its size must cover every TViewKind
// value, because the index is not checked.
std::array<TReportViewCreator, 4>& Creators() {
  static std::array<TReportViewCreator, 4> creators;
  return creators;
}

}  // namespace

void RegisterViewCreator(TViewKind kind, TReportViewCreator creator) {
  Creators()[static_cast<size_t>(kind)] = std::move(creator);
}

std::unique_ptr<TAbstractReportEditor> CreateReportView(TViewKind kind, win::HWND parent) {
  if (const TReportViewCreator& make = Creators()[static_cast<size_t>(kind)])
    if (std::unique_ptr<TAbstractReportEditor> view = make(parent)) return view;
  if (kind == TViewKind::Planar || kind == TViewKind::InplacePlanar) return ui::TWindow::Make<TReportEditor2>(parent);
  return ui::TWindow::Make<TReportEditor>(parent);
}

TViewKind ViewKindFor(bool planar, bool inplace) {
  if (inplace) return planar ? TViewKind::InplacePlanar : TViewKind::InplaceFixed;
  return planar ? TViewKind::Planar : TViewKind::Fixed;
}

}  // namespace tw::view
