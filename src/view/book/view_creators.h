#pragma once
// The makers of the task book's views: one per kind of view (fixed or variable-length, full view
// or in-place editor inside another view's link cell). An editor module registers its maker at
// start-up; a kind nobody registered gets the plain editor of its report kind (TReportEditor2 for
// variable-length reports, TReportEditor for the others).
#include <functional>
#include <memory>

#include "platform/win/types.h"

namespace tw::view {

class TAbstractReportEditor;

enum class TViewKind { Fixed, Planar, InplaceFixed, InplacePlanar };

// Makes the view as a child window of parent; none when it cannot.
using TReportViewCreator = std::function<std::unique_ptr<TAbstractReportEditor>(win::HWND parent)>;

// Replaces the maker of the kind (an empty maker restores the fallback).
void RegisterViewCreator(TViewKind kind, TReportViewCreator creator);
// The kind's maker, else the fallback's view.
std::unique_ptr<TAbstractReportEditor> CreateReportView(TViewKind kind, win::HWND parent);
// The kind for a report: planar or not, in place or not.
TViewKind ViewKindFor(bool planar, bool inplace);

}  // namespace tw::view
