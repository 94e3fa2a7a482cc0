#pragma once
// TScriptForm: a form that scripts build at run time from line-per-tag markup (a "<frame>" line,
// one line per control, containers that nest, "</frame>"), lay out in pixels or per cent of the
// container, and read through a queue of command texts: a control's "onclick" and "onchange"
// attributes are queued when it is used, and the script fetches them with WaitCmd or PeekCmd.
// Controls never run script code themselves.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "script/units/gui/gui_control.h"

namespace tw::ui {
struct DisabledWindows;
}

namespace tw::script {

// One control made from a markup line, with its attribute texts as written.
struct TControlRecord {
  std::weak_ptr<TGuiControl> Control;
  std::string Top, Left, Height, Width;
  std::string Name, Caption;
  std::weak_ptr<TGuiControl> Parent;
  std::string OnClick, OnChange;
};

class TScriptForm : public TGuiControl {
 public:
  static std::shared_ptr<TScriptForm> Make();
  TScriptForm();
  ~TScriptForm() override;
  std::string ScriptClassName() const override { return "TScriptForm"; }

  // Markup from a text (lines cut at CR LF and trimmed, up to the first empty one) or from a
  // file (lines as stored; "文件不存在!" when there is no such file). A text that does not begin
  // with a "<frame>" line and end with "</frame>" changes nothing. Raises the errors of the
  // first line that cannot be built; the controls made before it stay.
  void LoadFromString(const std::string& text);
  void LoadFromFile(const std::string& fileName);

  // The next command, waiting for one while the form is visible; '' once it is hidden (and,
  // headless, once nothing is left to happen).
  std::string WaitCmd();
  // The next command without blocking longer than timeoutMs (below 1: one round of messages);
  // removeIt takes it off the queue.
  std::string PeekCmd(int timeoutMs, bool removeIt);
  // Disables the thread's other windows and shows the form; returns at once. Raises
  // "Cannot make a visible window modal" for a visible or disabled form.
  void ShowModal();
  void SetVisible(bool visible) override;

  // The first control of the last load with exactly this name; nullptr when none (or gone).
  TGuiControl* FindControl(const std::string& name) const;
  const std::vector<TControlRecord>& Records() const { return records_; }
  const std::deque<std::string>& Commands() const { return commands_; }
  // Recomputes every control's place from its record (done on each resize of the form).
  void Relayout();

  void WndProc(ui::TMessage& message) override;

 protected:
  void AfterCreate() override;

 private:
  friend class TFormMarkupLoader;
  void Load(const std::vector<std::string>& lines);
  void FormHide();
  void QueueCommandOf(win::HWND control, bool change);

  std::deque<std::string> commands_;
  std::vector<TControlRecord> records_;
  std::unique_ptr<ui::DisabledWindows> disabledWindows_;
  bool inRelayout_ = false;
};

}  // namespace tw::script
