/*
 * Checks LabelRegistry, which maps labels to shared items. add refuses a taken label and keeps the
 * first item, and find gives null for an unknown label. labels lists the labels sorted, and remove
 * takes both label and item, so it drops only that very item. Eight threads adding the same labels
 * show that each label is won once.
 */
#include "host/window/window_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace varu {
namespace {

struct Item {
  int id = 0;
};

using Registry = LabelRegistry<Item>;

std::shared_ptr<Item> item(int id) { return std::make_shared<Item>(Item{id}); }

TEST(LabelRegistry, ATakenLabelIsRefusedAndKeepsItsFirstEntry) {
  Registry registry;
  EXPECT_EQ(registry.add("note-1", item(1)), std::nullopt);
  EXPECT_EQ(registry.add("note-1", item(2)), "a window with label `note-1` already exists");
  ASSERT_NE(registry.find("note-1"), nullptr);
  EXPECT_EQ(registry.find("note-1")->id, 1);
  EXPECT_EQ(registry.find("note-2"), nullptr);
}

TEST(LabelRegistry, ListsItsLabelsInOrder) {
  Registry registry;
  for (const char* label : {"panel", "main", "note-2", "note-10"}) registry.add(label, item(0));
  // Sorted by bytes, so note-10 comes before note-2.
  EXPECT_EQ(registry.labels(), (std::vector<std::string>{"main", "note-10", "note-2", "panel"}));
}

TEST(LabelRegistry, AnEndedEntryLeavesALabelTakenAnewAlone) {
  Registry registry;
  const auto old_one = item(1);
  registry.add("note-1", old_one);
  registry.remove("note-1", old_one.get());
  EXPECT_EQ(registry.find("note-1"), nullptr);

  const auto new_one = item(2);
  registry.add("note-1", new_one);
  // The label now holds new_one, so removing it with old_one's pointer must leave it in place.
  registry.remove("note-1", old_one.get());  // the old window's end, reported late
  ASSERT_NE(registry.find("note-1"), nullptr);
  EXPECT_EQ(registry.find("note-1")->id, 2);
  registry.remove("other", new_one.get());
  EXPECT_EQ(registry.labels(), std::vector<std::string>{"note-1"});
}

TEST(LabelRegistry, OneOfManyThreadsAskingForALabelGetsIt) {
  Registry registry;
  std::atomic<int> won{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&registry, &won, i] {
      for (int n = 0; n < 200; ++n) {
        if (!registry.add("note-" + std::to_string(n), item(i))) ++won;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Eight threads try each of the 200 labels, 1600 adds in all, and exactly one add per label
  // returns no error.
  EXPECT_EQ(won, 200);
  EXPECT_EQ(registry.labels().size(), 200u);
}

}  // namespace
}  // namespace varu
