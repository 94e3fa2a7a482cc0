/*
 * Copies one native object's state into another when both script classes descend from the same
 * unit class. AssignPersistent takes the nearest host class of each side, tries string lists,
 * bitmaps and then the canvas states, and raises if no pair fits or the source has no live native.
 */
#include "script/units/persistent_assign.h"

#include "platform/text/gbk.h"
#include "platform/vcl/string_list.h"
#include "script/units/classes_unit.h"
#include "script/units/native_access.h"
#include "script/units/script_graphic.h"
#include "ui/canvas.h"

namespace tw::script {
namespace {

// Climbs the parents, so descendants count too; case is ignored and a null class gives false.
bool IsA(const se::ClassInfo* cls, const char* name) {
  for (; cls; cls = cls->parent)
    if (text::AnsiSameText(cls->name, name)) return true;
  return false;
}

// Both class tests must precede the casts, which check nothing themselves; T has to be the type
// stored for className.
template <typename T>
bool CopyState(se::CallContext& call, const se::ClassInfo* target, const se::ClassInfo* from,
               void* source, const char* className) {
  if (!IsA(target, className) || !IsA(from, className)) return false;
  SelfNative<T>(call) = *static_cast<const T*>(source);
  return true;
}

}  // namespace

void AssignPersistent(se::CallContext& call, const std::string& sourceParam) {
  const se::ClassInfo* target = HostClassOf(call.SelfObject());
  se::ObjectData* sourceObject = call.Param(sourceParam).object();
  void* source = sourceObject ? sourceObject->LiveExternal() : nullptr;
  const se::ClassInfo* from = HostClassOf(sourceObject);
  if (source) {
    if (IsA(target, "TStrings") && IsA(from, "TStrings")) {
      AssignLines(SelfNative<vcl::TStringList>(call), *static_cast<const vcl::TStringList*>(source));
      return;
    }
    if (IsA(target, "TBitmap") && IsA(from, "TBitmap")) {
      // The untyped pointer goes back to TScriptGraphic first; only then can dynamic_cast check
      // for a bitmap, throwing std::bad_cast on another graphic.
      auto& bitmap = dynamic_cast<TScriptBitmap&>(SelfNative<TScriptGraphic>(call));
      bitmap.Assign(dynamic_cast<const TScriptBitmap&>(*static_cast<TScriptGraphic*>(source)));
      return;
    }
    if (CopyState<ui::TFontState>(call, target, from, source, "TFont") ||
        CopyState<ui::TPenState>(call, target, from, source, "TPen") ||
        CopyState<ui::TBrushState>(call, target, from, source, "TBrush"))
      return;
  }
  throw se::ScriptException("Cannot assign a " + (from ? from->name : std::string("nil")) + " to a " +
                            (target ? target->name : std::string("nil")));
}

}  // namespace tw::script
