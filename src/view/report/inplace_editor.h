#pragma once
// IInplaceEditor: the editor a view puts over one report cell while the user types into it
// (an edit box, a drop-down, a file or object dialog); it hands the value back as text.
// ICellEditorCreator: makes editors for the cell kinds it knows; the factory asks creators in
// turn (cell_editor_factory.h).
//
// The owner's cycle: SetValue, SetBounds, SetOnValidate (and SetOnCodeLookup when the editor may
// end editing by itself), SetFlag / SetInputFlag; then SendFirstChar for a typed character or
// Show; to finish GetValue (which may raise: the owner refocuses GetHandle and keeps editing),
// then Hide; to cancel only Hide.
#include <cstdint>
#include <functional>
#include <string>

#include "core/ref.h"
#include "platform/win/types.h"
#include "ui/draw/draw_types.h"

namespace tw::model {
class TContextCell;
class TCellCodeMRUMgr;
}  // namespace tw::model

namespace tw::view {

// The owner's check of an entered text: accept starts true; setting it false refuses the text.
using TValidateEvent = std::function<void(const std::string& text, bool& accept)>;
// Called by an editor that finished on its own (cancel false): the owner ends editing and keeps
// the value.
using TCodeLookupEvent = std::function<void(bool cancel)>;

// An editor hands a key on to its view as a posted key-down without a repeat count. The
// display's later keys may be read before it (Shift's key-up after Shift+Tab), so the editor
// marks whether Shift was down when it read the key.
constexpr win::LPARAM kHandedKeyShift = win::LPARAM{1} << 24;

class IInplaceEditor : public virtual core::IInterface {
 public:
  // Both answer the editor itself, so that calls can be chained.
  virtual IInplaceEditor* SetOnValidate(TValidateEvent handler) = 0;
  // Places the editor over the cell (parent's client coordinates); editors without a window
  // of their own ignore it.
  virtual void SetBounds(const TRect& rect) = 0;
  // Starts editing without a typed character.
  virtual void Show() = 0;
  // Starts editing with a typed character (one GBK byte; the rest of the character waits in
  // the message queue).
  virtual void SendFirstChar(char ch) = 0;
  // Ends the visible part of editing (window and any drop-down).
  virtual void Hide() = 0;
  // Hides the editor's window only.
  virtual void HideWindow() = 0;
  // The edited value; raises core::Exception with the message when it is not acceptable.
  virtual std::string GetValue() = 0;
  // The value editing starts from.
  virtual void SetValue(const std::string& value) = 0;
  // Background colour (0x00BBGGRR) of the edit box or picker.
  virtual void SetInputFlag(uint32_t color) = 0;
  virtual IInplaceEditor* SetOnCodeLookup(TCodeLookupEvent handler) = 0;
  // The window that holds the keyboard focus while editing.
  virtual win::HWND GetHandle() = 0;
  // False: the cell may only be looked at.
  virtual void SetFlag(bool editable) = 0;
};

class ICellEditorCreator : public virtual core::IInterface {
 public:
  // An editor for the cell, or none when this creator does not handle it. mru: the task's
  // recently used codes, or none.
  virtual core::Ref<IInplaceEditor> CreateEditor(win::HWND parent, model::TContextCell& cell,
                                                 model::TCellCodeMRUMgr* mru) = 0;
};

}  // namespace tw::view
