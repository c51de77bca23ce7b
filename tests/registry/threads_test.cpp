// Two threads using the registry at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

// Two threads run the same work, each filling its own subkey of Test() with 150 keys while also
// listing the parent they share. Failures are counted in an atomic and checked after both joins;
// then the main thread reopens each area and checks the key count and the last number.
TEST_F(RegistryTest, TwoThreadsWriteAndEnumerateTogether) {
  constexpr int kKeys = 150;
  std::atomic<int> failures{0};
  auto work = [&](const std::string& area) {
    Key root;
    if (Create(Test(), area.c_str(), &root) != ERROR_SUCCESS) {
      ++failures;
      return;
    }
    for (int i = 0; i < kKeys; ++i) {
      Key key;
      const std::string name = "k" + std::to_string(i);
      if (Create(root.get(), name.c_str(), &key) != ERROR_SUCCESS) ++failures;
      if (SetDword(key.get(), "n", static_cast<DWORD>(i)) != ERROR_SUCCESS) ++failures;
      // Walk the shared parent while the other thread adds to it.
      char buffer[64];
      DWORD length = sizeof buffer;
      // Index 1 may not exist until the other thread has made its area, so running out of items is
      // accepted; another error counts as a failure.
      const LONG status = Reg().EnumKey(Test(), static_cast<DWORD>(i % 2), buffer, &length);
      if (status != ERROR_SUCCESS && status != ERROR_NO_MORE_ITEMS) ++failures;
    }
  };
  std::thread first(work, "one");
  std::thread second(work, "two");
  first.join();
  second.join();
  EXPECT_EQ(0, failures.load());
  for (const char* area : {"one", "two"}) {
    Key root;
    ASSERT_EQ(ERROR_SUCCESS, Open(Test(), area, &root));
    EXPECT_EQ(static_cast<std::size_t>(kKeys), SubkeyNames(root.get()).size()) << area;
    Key last;
    ASSERT_EQ(ERROR_SUCCESS, Open(root.get(), ("k" + std::to_string(kKeys - 1)).c_str(), &last));
    EXPECT_EQ(static_cast<DWORD>(kKeys - 1), GetDword(last.get(), "n"));
  }
}

}  // namespace
}  // namespace zx::test
