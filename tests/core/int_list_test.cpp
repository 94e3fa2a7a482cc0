/*
 * Tests an integer list and a record map. The list is driven through its unsorted and sorted
 * modes, its duplicate policies, its bounds messages, its growth and its change events. The map
 * owns records made and freed by the two callbacks it is given, and the tests count the frees to
 * check that ownership.
 */
#include "core/int_list.h"

#include <gtest/gtest.h>

#include <climits>

#include "core/exception.h"
#include "core/record_map.h"

namespace tw::core {
namespace {

std::string Items(const TIntList& l) {
  std::string s;
  for (int i = 0; i < l.Count(); ++i) s += (i ? "," : "") + std::to_string(l[i]);
  return s;
}

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  // Returned when nothing was raised, so a missing exception shows up as a plain text mismatch.
  return "(nothing raised)";
}

TEST(IntList, UnsortedAddInsertDeleteIndexOf) {
  TIntList l;
  EXPECT_EQ(l.Add(5), 0);
  EXPECT_EQ(l.Add(3), 1);
  l.Insert(0, 9);
  EXPECT_EQ(Items(l), "9,5,3");
  EXPECT_EQ(l.IndexOf(3), 2);
  EXPECT_EQ(l.IndexOf(4), -1);
  l.Delete(1);
  EXPECT_EQ(Items(l), "9,3");
}

TEST(IntList, SortedDuplicatePolicies) {
  TIntList ignore;
  ignore.SetSorted(true);
  for (int v : {5, 1, 3}) ignore.Add(v);
  EXPECT_EQ(Items(ignore), "1,3,5");
  // Under the default policy a repeated value is not added, and Add returns the index of the
  // existing one.
  EXPECT_EQ(ignore.Add(3), 1);
  EXPECT_EQ(ignore.Count(), 3);

  TIntList error;
  error.SetSorted(true);
  error.SetDuplicates(vcl::TDuplicates::dupError);
  error.Add(4);
  EXPECT_EQ(MessageOf([&] { error.Add(4); }), "list does not allow duplicates");

  TIntList accept;
  accept.SetSorted(true);
  accept.SetDuplicates(vcl::TDuplicates::dupAccept);
  for (int v : {2, 2, 1, 2}) accept.Add(v);
  EXPECT_EQ(Items(accept), "1,2,2,2");
  int index = -1;
  EXPECT_TRUE(accept.Find(2, &index));
  EXPECT_EQ(index, 1);  // the first equal one
  // On a miss Find still sets the index, to the place where the value would be inserted: 3 belongs
  // after all four items.
  EXPECT_FALSE(accept.Find(3, &index));
  EXPECT_EQ(index, 4);
}

// Comparing by subtraction would overflow here, for example in INT_MAX - (-1), and could give the
// wrong order.
TEST(IntList, SortingComparesWithoutOverflow) {
  TIntList l;
  for (int v : {1, INT_MIN, INT_MAX, -1}) l.Add(v);
  l.SetSorted(true);
  EXPECT_EQ(Items(l), std::to_string(INT_MIN) + ",-1,1," + std::to_string(INT_MAX));
  EXPECT_EQ(l.IndexOf(INT_MAX), 3);
}

TEST(IntList, BoundErrorsNameTheValue) {
  TIntList l;
  for (int i = 0; i < 5; ++i) l.Add(i);
  EXPECT_EQ(MessageOf([&] { l.Get(5); }), "List index out of bounds (5)");
  EXPECT_EQ(MessageOf([&] { l.Put(-1, 0); }), "List index out of bounds (-1)");
  EXPECT_EQ(MessageOf([&] { l.Insert(6, 0); }), "List index out of bounds (6)");
  // The capacity may not drop below the five items already held.
  EXPECT_EQ(MessageOf([&] { l.SetCapacity(4); }), "List capacity out of bounds (4)");
  EXPECT_EQ(MessageOf([&] { l.SetCount(134217728); }), "List count out of bounds (134217728)");
  EXPECT_EQ(MessageOf([&] { l.SetCount(-1); }), "List count out of bounds (-1)");
}

TEST(IntList, GrowthCountAndClear) {
  TIntList l;
  // Records the capacity after each Add: a full list of 4 or 8 grows by 4, and one of 12 grows by
  // 16 to 28.
  std::vector<int> capacities;
  for (int i = 0; i < 14; ++i) {
    l.Add(i == 0 ? 1 : 0);
    capacities.push_back(l.Capacity());
  }
  // 4 at a time up to 8, then 16 at a time.
  EXPECT_EQ(capacities, (std::vector<int>{4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 28, 28}));
  l.SetCount(12);
  EXPECT_EQ(l[11], 0);
  l.SetCount(2);
  EXPECT_EQ(Items(l), "1,0");
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  // Clear gives up the storage as well as the items.
  EXPECT_EQ(l.Capacity(), 0);
}

TEST(IntList, ChangeEventsFollowInsertDeletePutButNotAdd) {
  TIntList l;
  int events = 0;
  l.SetOnChange([&](TIntList* sender) {
    EXPECT_EQ(sender, &l);
    ++events;
  });
  l.Add(1);
  EXPECT_EQ(events, 0);
  l.Insert(0, 2);
  EXPECT_EQ(events, 1);
  // Put reports two changes, so the counter goes from 1 to 3.
  l.Put(0, 3);
  EXPECT_EQ(events, 3);
  l.Delete(0);
  EXPECT_EQ(events, 4);
  l.Add(5);
  // The list holds 1 and 5 at this point, so the counter goes from 4 to 6; the silent Add added
  // nothing.
  l.SetCount(0);  // one delete per item
  EXPECT_EQ(events, 6);
  TIntList other;
  other.Add(7);
  other.Add(8);
  l.AddList(other);
  EXPECT_EQ(Items(l), "7,8");
}

struct Rec {
  int value;
};

TEST(RecordMap, PutFindRemoveAndIterate) {
  // The free callback refers to this counter, so it is declared before the map and outlives it.
  int freed = 0;
  TRecordMap map([](const void* v) -> void* { return new Rec{*static_cast<const int*>(v)}; },
                 [&](void* r) {
                   std::unique_ptr<Rec> owned(static_cast<Rec*>(r));
                   ++freed;
                 },
                 true, true);
  int one = 1, two = 2, three = 3;
  map.Put("abc", &one);
  map.Put("Zed", &two);
  EXPECT_EQ(static_cast<Rec*>(map.Find("ABC"))->value, 1);
  map.Put("ABC", &three);  // replaces, freeing the old record
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(static_cast<Rec*>(map.Find("abc"))->value, 3);
  // Names are stored in upper case, which is how "abc" and "ABC" reach the same record.
  EXPECT_EQ(map.NameAt(1), "ZED");
  EXPECT_EQ(map.Find("none"), nullptr);
  std::string seen;
  for (Ref<IIterator> it = map.GetIterator(); it->HasNext();)
    seen += std::to_string(static_cast<Rec*>(it->Next())->value);
  // Iteration follows the index order: ABC, now 3, comes before ZED with 2.
  EXPECT_EQ(seen, "32");
  map.Remove("zed");
  // Removing an absent name does nothing, so the free count stays at 2.
  map.Remove("zed");
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(map.Count(), 1);
  map.Clear();
  EXPECT_EQ(freed, 3);
}

}  // namespace
}  // namespace tw::core
