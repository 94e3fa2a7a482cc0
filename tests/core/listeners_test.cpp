/*
 * Checks which listeners a manager calls for a key, what happens when listeners throw or change
 * the list during a call, and how posted notices wait and merge. TListenerMgr calls its listeners
 * directly from Notify. TAsynListenerMgr queues notices in PostNotify and delivers them when the
 * window messages are pumped, so these tests look at the log both before and after pumping.
 * Notices carry a text, by which equal ones are recognised, and a serial number that shows which
 * of them arrived.
 */
#include "core/listeners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exception.h"
#include "core/interfaced_object.h"
#include "platform/win/messages.h"

namespace tw::core {
namespace {

class TextNotice : public TMyInterfacedObject, public IAsynNotifyInfo {
 public:
  TextNotice(std::string text, int serial, bool merge = true)
      : TMyInterfacedObject(true), text_(std::move(text)), serial_(serial), merge_(merge) {}
  // Both bases declare the counting methods, so these overrides send calls through the interface
  // to the one count in TMyInterfacedObject.
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  std::string GetText() override { return text_; }
  bool CanMerge() override { return merge_; }
  int serial() const { return serial_; }

 private:
  std::string text_;
  int serial_;
  bool merge_;
};

Ref<IAsynNotifyInfo> Notice(const std::string& text, int serial, bool merge = true) {
  return Ref<IAsynNotifyInfo>(new TextNotice(text, serial, merge));
}

struct Log {
  std::vector<std::string> seen;
  void OnNotice(INotifyInfo* n) {
    // A notice of another class is logged as "?" instead of being dereferenced as null.
    auto* t = dynamic_cast<TextNotice*>(n);
    seen.push_back(t ? t->GetText() + "#" + std::to_string(t->serial()) : "?");
  }
  // Does the same under another name, so that one object can supply two listeners that differ only
  // in their method.
  void Other(INotifyInfo* n) { OnNotice(n); }
};

TEST(Listeners, TheSameMethodIsKeptOncePerMatchingKey) {
  TListenerMgr mgr;
  Log log;
  TListener l = MakeListener(&log, &Log::OnNotice);
  mgr.AddListener(5, l);
  mgr.AddListener(5, l);
  EXPECT_EQ(mgr.Count(), 1);
  mgr.AddListener(6, l);
  EXPECT_EQ(mgr.Count(), 2);
  mgr.AddListener(-1, l);  // registered under 5 already: -1 matches it
  EXPECT_EQ(mgr.Count(), 2);
  mgr.AddListener(5, MakeListener(&log, &Log::Other));
  EXPECT_EQ(mgr.Count(), 3);
  // The entries are now key 5, key 6 and key 5 with the other method, so the one for key 6 is at
  // index 1.
  EXPECT_EQ(mgr.IndexOfListener(6, l), 1);
  mgr.RemoveListener(6, l);
  EXPECT_EQ(mgr.IndexOfListener(6, l), -1);
  mgr.RemoveListener(6, l);  // nothing to remove
  EXPECT_EQ(mgr.Count(), 2);
}

TEST(Listeners, KeysSelectTheListenersAndFailuresStayWithTheListener) {
  TListenerMgr mgr;
  std::vector<std::string> calls;
  mgr.AddListener(3, MakeListener(&calls, [&](INotifyInfo*) { calls.push_back("three"); }));
  mgr.AddListener(-1, MakeListener(&mgr, [&](INotifyInfo*) {
    calls.push_back("any");
    throw Exception("listener failed");
  }));
  // The address one past calls is just a value different from the other two, which keeps the
  // listeners apart.
  mgr.AddListener(4, MakeListener(&calls + 1, [&](INotifyInfo*) { calls.push_back("four"); }));
  // Registering with -1 does not subscribe to other keys: the second listener is not called for 3.
  mgr.Notify(3, Notice("x", 1));
  EXPECT_EQ(calls, std::vector<std::string>{"three"});
  calls.clear();
  // Notifying with -1 reaches the listeners of any key, and the exception from the second does not
  // keep the third from being called.
  mgr.Notify(-1, Notice("x", 1));
  EXPECT_EQ(calls, (std::vector<std::string>{"three", "any", "four"}));
}

TEST(Listeners, ListenersRemovedDuringTheWalkDoNotBreakIt) {
  TListenerMgr mgr;
  std::vector<std::string> calls;
  TListener second = MakeListener(&calls, [&](INotifyInfo*) { calls.push_back("second"); });
  TListener third = MakeListener(&mgr, [&](INotifyInfo*) { calls.push_back("third"); });
  // Declared before it is assigned, because the lambda has to refer to its own listener to remove
  // it.
  TListener first;
  first = MakeListener(&first, [&](INotifyInfo*) {
    calls.push_back("first");
    mgr.RemoveListener(1, first);   // itself
    mgr.RemoveListener(1, second);  // one not yet called
    mgr.AddListener(1, MakeListener(&second + 1, [&](INotifyInfo*) { calls.push_back("late"); }));
  });
  mgr.AddListener(1, first);
  mgr.AddListener(1, second);
  mgr.AddListener(1, third);
  mgr.Notify(1, Notice("x", 1));
  // "late" was added during the walk and has to wait for the next Notify.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
  calls.clear();
  mgr.Notify(1, Notice("x", 2));
  EXPECT_EQ(calls, (std::vector<std::string>{"third", "late"}));
}

TEST(AsynListeners, EqualNoticesMergeAndArriveOnceAfterOnePump) {
  // Handles messages left over from earlier tests, so they cannot disturb the counts below.
  win::PumpMessages();
  TAsynListenerMgr mgr;
  Log log;
  // A record's own key -1 is no wildcard: these listeners take keys 7 and 1.
  mgr.AddListener(7, MakeListener(&log, &Log::OnNotice));
  // Would log a second "A1#3" if the merged notice went out under -1, the key of the last post,
  // instead of the waiting 7.
  mgr.AddListener(1, MakeListener(&log, &Log::Other));
  mgr.PostNotify(Notice("A1", 1), 7);
  mgr.PostNotify(Notice("A1", 2), 7);
  mgr.PostNotify(Notice("A1", 3), -1);
  mgr.PostNotify(Notice("B2", 4), 7);
  // The three A1 notices share one place in the queue, and B2 has the other.
  EXPECT_EQ(mgr.QueueLength(), 2);
  EXPECT_TRUE(log.seen.empty());
  win::PumpMessages();
  // The last equal notice, under the key of the waiting one, in the order posted.
  EXPECT_EQ(log.seen, (std::vector<std::string>{"A1#3", "B2#4"}));
  EXPECT_EQ(mgr.QueueLength(), 0);
  // A notice that may not merge is dropped while an equal one waits.
  log.seen.clear();
  mgr.PostNotify(Notice("C", 5), 1);
  mgr.PostNotify(Notice("C", 6, false), 1);
  win::PumpMessages();
  EXPECT_EQ(log.seen, std::vector<std::string>{"C#5"});
}

TEST(AsynListeners, DestroyingTheManagerDropsWaitingNotices) {
  Log log;
  {
    TAsynListenerMgr mgr;
    mgr.AddListener(1, MakeListener(&log, &Log::OnNotice));
    mgr.PostNotify(Notice("A", 1), 1);
    EXPECT_NE(mgr.WindowHandle(), nullptr);
  }
  // The notice was posted but not yet delivered; pumping now shows that nothing still reaches the
  // listener after the manager is gone.
  win::PumpMessages();
  EXPECT_TRUE(log.seen.empty());
}

}  // namespace
}  // namespace tw::core
