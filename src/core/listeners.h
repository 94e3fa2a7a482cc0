#pragma once
// Notices and listeners. A notice is a counted object passed to every listener registered under
// a matching key. TListenerMgr delivers at once; TAsynListenerMgr queues notices, posts one
// message to a hidden window and delivers the whole queue when the message loop reaches it,
// merging a new notice into an equal one that still waits.
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "platform/win/types.h"

namespace tw::core {

class INotifyInfo : public virtual IInterface {};

class IAsynNotifyInfo : public INotifyInfo {
 public:
  // The notice as a text: its identity for merging.
  virtual std::string GetText() = 0;
  // True lets a newer equal notice replace a waiting one.
  virtual bool CanMerge() = 0;
};

// A listener: a callable with an identity (the object and the method), so that adding the same
// method twice keeps one record and removing finds it.
struct TListener {
  const void* object = nullptr;
  std::array<unsigned char, 16> code{};
  std::function<void(INotifyInfo*)> call;
  bool SameAs(const TListener& other) const { return object == other.object && code == other.code; }
};

// The listener of an object's method taking the notice.
template <class C>
TListener MakeListener(C* object, void (C::*method)(INotifyInfo*)) {
  TListener l;
  l.object = object;
  static_assert(sizeof(method) <= sizeof(l.code));
  std::memcpy(l.code.data(), &method, sizeof(method));
  l.call = [object, method](INotifyInfo* n) { (object->*method)(n); };
  return l;
}
// A listener of any callable, identified by the given id.
TListener MakeListener(const void* id, std::function<void(INotifyInfo*)> call);

class TListenerMgr {
 public:
  TListenerMgr() = default;
  virtual ~TListenerMgr() = default;
  TListenerMgr(const TListenerMgr&) = delete;
  TListenerMgr& operator=(const TListenerMgr&) = delete;

  // Appends unless a record with a matching key (the key, or any when it is -1) and the same
  // method exists.
  virtual void AddListener(int key, const TListener& listener);
  // Removes the first record matching key and method.
  virtual void RemoveListener(int key, const TListener& listener);
  int IndexOfListener(int key, const TListener& listener) const;
  // Calls every listener registered under the key (every listener for -1) with the notice, in
  // registration order; a listener's exception is swallowed. Listeners added meanwhile wait for
  // the next notice; listeners removed meanwhile are not called.
  void Notify(int key, const Ref<INotifyInfo>& notice);
  void Clear();
  int Count() const { return static_cast<int>(records_.size()); }

 private:
  struct Record {
    TListener listener;
    int key;
    bool removed = false;
  };
  static bool Matches(int given, int recorded) { return given == -1 || given == recorded; }
  std::vector<std::shared_ptr<Record>> records_;
};

// A hidden popup window of the class "TPUtilWindow2" whose messages go to a handler after the
// window's own procedure answered them.
class TUtilWindow {
 public:
  using Handler = std::function<void(win::TMessage&)>;
  // Raises "can not create window TPUtilWindow2!" when the window cannot be made.
  explicit TUtilWindow(Handler handler = nullptr);
  ~TUtilWindow();
  TUtilWindow(const TUtilWindow&) = delete;
  TUtilWindow& operator=(const TUtilWindow&) = delete;
  win::HWND Handle() const { return handle_; }
  void SetHandler(Handler handler) { handler_ = std::move(handler); }

 private:
  win::HWND handle_ = nullptr;
  win::WNDPROC previous_ = nullptr;
  win::WNDPROC entry_ = nullptr;
  Handler handler_;
};

// The message that makes a queue deliver (the user message base plus 2000).
inline constexpr win::UINT kDeliverNoticesMessage = 0x400 + 2000;

class TAsynListenerMgr : public TListenerMgr {
 public:
  TAsynListenerMgr();
  ~TAsynListenerMgr() override;

  void AddListener(int key, const TListener& listener) override;
  void RemoveListener(int key, const TListener& listener) override;
  // Queues the notice, or merges it into an equal waiting one (same text, keys matching either
  // way); only a new queue entry posts the delivery message.
  void PostNotify(const Ref<IAsynNotifyInfo>& notice, int key);
  void ClearQueue();
  int QueueLength() const { return static_cast<int>(queue_.size()); }
  win::HWND WindowHandle() const { return window_ ? window_->Handle() : nullptr; }

 private:
  struct Pending {
    Ref<IAsynNotifyInfo> notice;
    int key;
  };
  void DeliverQueue(win::TMessage& message);
  std::unique_ptr<TUtilWindow> window_;
  std::deque<std::shared_ptr<Pending>> queue_;
  TListenerMgr inner_;
};

}  // namespace tw::core
