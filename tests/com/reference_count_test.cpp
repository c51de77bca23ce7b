// Reference counting and the module count of the COM template: an object
// lives while it holds references, is deleted exactly once when the last one
// goes, and keeps the module loaded for exactly its lifetime.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/module_count.h"
#include "tests/com/test_objects.h"

namespace zx::test {
namespace {

TEST(ReferenceCount, CountsUpAndDownAndDeletesOnceAtZero) {
  LifeLog log;
  CounterFirst* raw = CounterFirst::Make(&log).Detach();
  ASSERT_NE(raw, nullptr);
  IUnknown* unknown = raw->Unknown();
  // AddRef and Release return the new count, through any interface.
  EXPECT_EQ(unknown->AddRef(), 2u);
  EXPECT_EQ(static_cast<IZxTestLabel*>(raw)->AddRef(), 3u);
  EXPECT_EQ(static_cast<IZxTestCounter*>(raw)->Release(), 2u);
  EXPECT_EQ(static_cast<IZxTestLabel*>(raw)->Release(), 1u);
  EXPECT_EQ(log.destroyed, 0);
  EXPECT_EQ(unknown->Release(), 0u);
  EXPECT_EQ(log.destroyed, 1);
}

TEST(ReferenceCount, MakeHandsOutExactlyOneReference) {
  LifeLog log;
  {
    ComPtr<LabelFirst> object = LabelFirst::Make(&log);
    EXPECT_EQ(RefCount(object->Unknown()), 1u);
  }
  EXPECT_EQ(log.destroyed, 1) << "one Release must free a freshly made object";
}

// Release from many threads at once: a count that is not atomic loses updates
// and either leaks the object or deletes it twice.
TEST(ReferenceCount, ConcurrentAddRefAndReleaseDeleteOnce) {
  LifeLog log;
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  CounterFirst* raw = CounterFirst::Make(&log).Detach();
  IUnknown* unknown = raw->Unknown();
  for (int i = 0; i < kThreads; ++i) unknown->AddRef();
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([unknown] {
      for (int round = 0; round < kRounds; ++round) {
        unknown->AddRef();
        unknown->Release();
      }
      unknown->Release();  // this thread's own reference
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(log.destroyed, 0);
  EXPECT_EQ(RefCount(unknown), 1u);
  unknown->Release();
  EXPECT_EQ(log.destroyed, 1);
}

TEST(ModuleCount, FollowsLiveObjects) {
  const long base = ModuleCount::Current();
  LifeLog log;
  {
    ComPtr<CounterFirst> first = CounterFirst::Make(&log);
    EXPECT_EQ(ModuleCount::Current(), base + 1);
    ComPtr<LabelOnly> second = LabelOnly::Make(&log);
    EXPECT_EQ(ModuleCount::Current(), base + 2);
    // More references on one object do not count again.
    ComPtr<CounterFirst> again = first;
    ComPtr<IZxTestLabel> label;
    ASSERT_EQ(first.As(&label), S_OK);
    EXPECT_EQ(ModuleCount::Current(), base + 2);
    second.Reset();
    EXPECT_EQ(ModuleCount::Current(), base + 1);
  }
  EXPECT_EQ(ModuleCount::Current(), base);
  EXPECT_EQ(log.destroyed, 2);
}

TEST(ModuleCount, ServerLocksCountLikeObjects) {
  const long base = ModuleCount::Current();
  ModuleCount::Lock();
  ModuleCount::Lock();
  EXPECT_EQ(ModuleCount::Current(), base + 2);
  {
    LifeLog log;
    ComPtr<LabelOnly> object = LabelOnly::Make(&log);
    EXPECT_EQ(ModuleCount::Current(), base + 3);
  }
  ModuleCount::Unlock();
  ModuleCount::Unlock();
  EXPECT_EQ(ModuleCount::Current(), base);
}

}  // namespace
}  // namespace zx::test
