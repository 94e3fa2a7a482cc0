/*
 * Tests reference counting through Ref, the way from an interface back to its object, a list that
 * holds interfaces, and a re-entrant lock. Objects built as counted delete themselves on the last
 * release, while uncounted ones belong to someone else. Thing counts its living instances, so the
 * tests can see exactly when a destructor runs.
 */
#include "core/interfaced_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "core/critical_section.h"
#include "core/str_interface_list.h"

namespace tw::core {
namespace interfaced_test {

// Virtual inheritance lets a class that reaches IInterface by several virtual paths hold just one
// copy of it.
class IThing : public virtual IInterface {
 public:
  virtual int Value() = 0;
};
class IThing2 : public IThing {
 public:
  virtual int Value2() = 0;
};

class Thing : public TMyInterfacedObject, public IThing2 {
 public:
  Thing(bool counted, int* alive) : TMyInterfacedObject(counted), alive_(alive) { ++*alive_; }
  ~Thing() override { --*alive_; }
  int Value() override { return 1; }
  int Value2() override { return 2; }

 private:
  int* alive_;
};

// An implementation that does not derive from the base object.
class Foreign : public IThing {
 public:
  // Kept out of line: GCC otherwise devirtualizes AddRef speculatively into calls on other
  // classes and warns about bounds that are never read.
  [[gnu::noinline]] int AddRef() override { return ++count; }
  // Release only lowers the count and never deletes, so a Foreign needs a separate owner.
  [[gnu::noinline]] int Release() override { return --count; }
  int Value() override { return 7; }
  int count = 0;
};

}  // namespace interfaced_test

namespace {
using namespace interfaced_test;

TEST(InterfacedObject, CountedObjectIsFreedByItsLastReference) {
  int alive = 0;
  {
    Ref<IThing> a(new Thing(true, &alive));
    Ref<IThing> b = a;
    EXPECT_EQ(InterfaceToObject(a.get())->RefCount(), 2);
    a = nullptr;
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST(InterfacedObject, UncountedObjectSurvivesItsLastReference) {
  int alive = 0;
  // The unique_ptr is the real owner; if the count also deleted the object, it would be freed
  // twice.
  auto owned = std::make_unique<Thing>(false, &alive);
  {
    Ref<IThing> r(owned.get());
    EXPECT_EQ(r->Value(), 1);
  }
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(owned->RefCount(), 0);
  owned.reset();
  EXPECT_EQ(alive, 0);
}

TEST(InterfacedObject, InterfaceToObjectAndCheckedQuery) {
  int alive = 0;
  Ref<IThing> thing(new Thing(true, &alive));
  TMyInterfacedObject* obj = InterfaceToObject(thing.get());
  ASSERT_NE(obj, nullptr);
  EXPECT_NE(dynamic_cast<Thing*>(obj), nullptr);
  EXPECT_EQ(InterfaceToObject(nullptr), nullptr);
  // Declared before the Ref that points to it below, so that Ref is released while the object
  // still exists.
  auto foreign = std::make_unique<Foreign>();
  EXPECT_EQ(InterfaceToObject(foreign.get()), nullptr);

  Ref<IThing2> second = RefQuery<IThing2>(thing);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Value2(), 2);
  Ref<IThing> plain(foreign.get());
  EXPECT_FALSE(RefQuery<IThing2>(plain));
  // One count belongs to "plain"; the failed query left none behind.
  EXPECT_EQ(foreign->count, 1);
}

TEST(InterfacedObject, RefMovesAndAdoptsWithoutExtraCounts) {
  int alive = 0;
  auto* raw = new Thing(true, &alive);
  // Adopt takes over a count that the caller already holds, so one is taken by hand first and the
  // total stays 1.
  raw->AddRef();
  Ref<IThing> adopted = Ref<IThing>::Adopt(raw);
  EXPECT_EQ(raw->RefCount(), 1);
  Ref<IThing> moved = std::move(adopted);
  EXPECT_FALSE(adopted);
  EXPECT_EQ(raw->RefCount(), 1);
  Ref<IInterface> base = moved;  // upcast shares the object
  EXPECT_EQ(raw->RefCount(), 2);
  moved.reset();
  base.reset();
  EXPECT_EQ(alive, 0);
}

TEST(StrInterfaceList, HoldsOneCountPerEntry) {
  int alive = 0;
  Ref<IThing> a(new Thing(true, &alive));
  {
    TStrInterfaceList list;
    list.AddInterface("a", a);
    // The temporary Ref is gone after this statement, leaving the list as the only holder, so
    // Delete below frees the object.
    list.AddInterface("b", Ref<IInterface>(new Thing(true, &alive)));
    EXPECT_EQ(alive, 2);
    // One count is held by "a" and one by the list.
    EXPECT_EQ(InterfaceToObject(a.get())->RefCount(), 2);
    EXPECT_EQ(list.IndexOf("B"), 1);
    EXPECT_EQ(list.GetInterface(0), a);
    list.Delete(1);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(InterfaceToObject(a.get())->RefCount(), 1);
}

TEST(CriticalSection, MayBeEnteredAgainByItsHolderAndIsFreeAfterTheLastLeave) {
  TCriticalSection cs;
  // The attempt runs in a second thread because the holder itself would always get in. The join
  // ends that thread before its result is read.
  const auto otherEnters = [&cs] {
    bool entered = false;
    std::thread([&] {
      entered = cs.TryEnter();
      if (entered) cs.Leave();
    }).join();
    return entered;
  };
  cs.Enter();
  cs.Enter();
  // A successful TryEnter counts as a further entry and needs its own Leave.
  EXPECT_TRUE(cs.TryEnter());
  cs.Leave();
  cs.Leave();
  EXPECT_FALSE(otherEnters());  // entered three times, left twice
  cs.Leave();
  EXPECT_TRUE(otherEnters());
  {
    std::lock_guard<TCriticalSection> guard(cs);
    EXPECT_FALSE(otherEnters());
  }
  EXPECT_TRUE(otherEnters());
}

}  // namespace
}  // namespace tw::core
