/*
 * Delivers notices to registered callables, either at once or later through a hidden window's
 * message queue. Immediate delivery walks a copy of the record list whose entries are shared with
 * the live list. Queued delivery stores the notice and posts a message; the window's bound
 * procedure hands that message to DeliverQueue, which passes the waiting entries to the inner
 * immediate manager. Listeners added to the queueing manager are therefore kept in that inner
 * manager.
 */
#include "core/listeners.h"

#include <algorithm>

#include "core/exception.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace tw::core {

TListener MakeListener(const void* id, std::function<void(INotifyInfo*)> call) {
  TListener l;
  l.object = id;
  l.call = std::move(call);
  return l;
}

void TListenerMgr::AddListener(int key, const TListener& listener) {
  // The key -1 matches every record, but a record stored under -1 is matched only by -1. A
  // listener held under 5 is thus refused again for 5 or -1, while one held under -1 can still be
  // added for 5.
  if (IndexOfListener(key, listener) >= 0) return;
  records_.push_back(std::make_shared<Record>(Record{listener, key}));
}

void TListenerMgr::RemoveListener(int key, const TListener& listener) {
  int index = IndexOfListener(key, listener);
  if (index < 0) return;
  // A running Notify may still hold this record in its copy, so erasing alone would not stop the
  // call; the shared flag does.
  records_[index]->removed = true;
  records_.erase(records_.begin() + index);
}

int TListenerMgr::IndexOfListener(int key, const TListener& listener) const {
  for (size_t i = 0; i < records_.size(); ++i)
    if (Matches(key, records_[i]->key) && records_[i]->listener.SameAs(listener)) return static_cast<int>(i);
  return -1;
}

void TListenerMgr::Notify(int key, const Ref<INotifyInfo>& notice) {
  Ref<INotifyInfo> hold = notice;  // alive for the whole delivery
  // The walk goes over the records as they were at its start, so that a listener that adds or
  // removes listeners cannot make it skip or repeat one.
  std::vector<std::shared_ptr<Record>> snapshot = records_;
  for (const auto& record : snapshot) {
    // The flag is read just before each call, because an earlier listener in the same walk may
    // have removed this one.
    if (record->removed || !Matches(key, record->key) || !record->listener.call) continue;
    try {
      record->listener.call(hold.get());
    } catch (...) {
      // A listener's failure stays with the listener.
    }
  }
}

void TListenerMgr::Clear() {
  for (auto& r : records_) r->removed = true;
  records_.clear();
}

namespace {
constexpr const char* kUtilClass = "TPUtilWindow2";
}  // namespace

TUtilWindow::TUtilWindow(Handler handler) : handler_(std::move(handler)) {
  // The procedure captures this, so the object must stay at its address. The handler gets the
  // message with the result already filled in and may change it, since m.Result is returned
  // afterwards.
  entry_ = win::MakeBoundProc([this](win::HWND hwnd, win::UINT msg, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
    win::TMessage m{msg, w, l, 0};
    m.Result = win::CallWindowProc(previous_, hwnd, msg, w, l);
    if (handler_) handler_(m);
    return m.Result;
  });
  win::WNDCLASS existing;
  if (!win::GetClassInfo(win::ModuleInstance(), kUtilClass, &existing)) {
    win::WNDCLASS wc;
    wc.lpfnWndProc = &win::DefWindowProc;
    wc.hInstance = win::ModuleInstance();
    wc.lpszClassName = kUtilClass;
    if (!win::RegisterClass(wc)) win::MessageBox(nullptr, "can not RegisterClass TPUtilWindow2!", nullptr, win::MB_OK);
  }
  handle_ = win::CreateWindowEx(win::WS_EX_TOOLWINDOW, kUtilClass, "", win::WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                win::ModuleInstance(), nullptr);
  if (!handle_) {
    // The destructor does not run when a constructor throws, so the procedure is released here.
    win::FreeBoundProc(entry_);
    throw Exception("can not create window TPUtilWindow2!");
  }
  previous_ = reinterpret_cast<win::WNDPROC>(
      win::SetWindowLongPtr(handle_, win::GWL_WNDPROC, reinterpret_cast<win::LPARAM>(entry_)));
}

TUtilWindow::~TUtilWindow() {
  if (handle_) {
    // The former procedure goes back first, so messages sent during destruction no longer reach
    // the handler, and entry_ is out of use when it is freed.
    win::SetWindowLongPtr(handle_, win::GWL_WNDPROC, reinterpret_cast<win::LPARAM>(previous_));
    win::DestroyWindow(handle_);
  }
  win::FreeBoundProc(entry_);
}

TAsynListenerMgr::TAsynListenerMgr() {
  window_ = std::make_unique<TUtilWindow>([this](win::TMessage& m) { DeliverQueue(m); });
}

TAsynListenerMgr::~TAsynListenerMgr() {
  window_.reset();  // no delivery after this point
  queue_.clear();   // waiting notices are dropped undelivered
  inner_.Clear();
}

void TAsynListenerMgr::AddListener(int key, const TListener& listener) { inner_.AddListener(key, listener); }

void TAsynListenerMgr::RemoveListener(int key, const TListener& listener) { inner_.RemoveListener(key, listener); }

void TAsynListenerMgr::PostNotify(const Ref<IAsynNotifyInfo>& notice, int key) {
  if (!notice) return;
  std::string text = notice->GetText();
  for (auto& pending : queue_) {
    bool keys = pending->key == -1 || key == -1 || pending->key == key;
    if (keys && pending->notice && pending->notice->GetText() == text) {
      // The waiting entry keeps its place and key; without CanMerge it also keeps its old notice,
      // and the new one is dropped.
      if (notice->CanMerge()) pending->notice = notice;
      return;
    }
  }
  queue_.push_back(std::make_shared<Pending>(Pending{notice, key}));
  // The first message to arrive empties the queue, so later ones may find nothing to do.
  win::PostMessage(window_->Handle(), kDeliverNoticesMessage, 0, 0);
}

void TAsynListenerMgr::ClearQueue() { queue_.clear(); }

void TAsynListenerMgr::DeliverQueue(win::TMessage& m) {
  if (m.Msg != kDeliverNoticesMessage) return;
  while (!queue_.empty()) {
    std::shared_ptr<Pending> first = queue_.front();
    inner_.Notify(first->key, Ref<INotifyInfo>(first->notice.get()));
    // A listener may call ClearQueue and post again during delivery. The entry is popped only if
    // it is still the front one, so a newer entry is not lost.
    if (!queue_.empty() && queue_.front() == first) queue_.pop_front();
  }
}

}  // namespace tw::core
