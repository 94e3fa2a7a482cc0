#pragma once
// TToolWin: the floating tool window of the audit list. Its close box only hides it: the list,
// its results and the window stay for the next showing.
#include <functional>

#include "ui/window.h"

namespace tw::view {

class TAuditListView;

class TToolWin : public ui::TWindow {
 public:
  using TCloseHandler =
      std::function<void(TAuditListView* list, win::UINT message, win::WPARAM param)>;

  TToolWin();
  void SetCloseHandler(TCloseHandler handler, TAuditListView* list);
  TAuditListView* List() const { return List_; }

  void WndProc(ui::TMessage& message) override;

 private:
  TCloseHandler OnClose_;
  TAuditListView* List_ = nullptr;
};

}  // namespace tw::view
