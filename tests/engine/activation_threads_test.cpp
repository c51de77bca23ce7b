// Activation while another thread frees unused modules: a module is never
// unloaded while a caller is inside its DllGetClassObject, so every class
// object asked for arrives.
#include <gtest/gtest.h>

#include <atomic>
#include <shared_mutex>
#include <thread>

#include "engine_contract/engine_ids.h"
#include "platform/activation.h"
#include "platform/com_ptr.h"
#include "tests/support/engine_setup.h"
#include "tests/support/machine_fixture.h"

namespace zx::test {
namespace {

using ActivationThreadsTest = MachineTest;

TEST_F(ActivationThreadsTest, FreeingUnusedModulesNeverUnloadsOneInUse) {
  platform::Apartment apartment;
  ASSERT_TRUE(SUCCEEDED(apartment.Status()));
  ASSERT_EQ(RegisterEngine(), S_OK);
  std::atomic<bool> done{false};
  // The last Release of a module's object returns through the module's code
  // after its count reached zero: a window that no unloading rule of the
  // caller can close (the platform itself closes it by an unload delay or by
  // apartment rules), so the freeing threads pause while it is open. Getting
  // a class object, the window this checks, runs beside them. The lock
  // prefers its shared holders, so the freeing threads step aside while a
  // Release waits for it: three threads taking it again and again can
  // otherwise keep the releasing thread waiting for minutes.
  std::shared_mutex releasing;
  std::atomic<bool> release_waiting{false};
  std::thread freeing[3];
  for (std::thread& thread : freeing)
    thread = std::thread([&] {
      while (!done) {
        if (release_waiting) {
          std::this_thread::yield();
          continue;
        }
        std::shared_lock<std::shared_mutex> paused(releasing);
        platform::FreeUnusedLibraries();
      }
    });
  int arrived = 0;
  constexpr int kCalls = 3000;
  for (int i = 0; i < kCalls; ++i) {
    ComPtr<IUnknown> opener;
    if (platform::GetClassObject(engine::kEngineClass, CLSCTX_INPROC_SERVER, engine::kOpenerInterface,
                                 opener.PutVoid()) == S_OK &&
        opener)
      ++arrived;
    release_waiting = true;
    std::unique_lock<std::shared_mutex> exclusive(releasing);
    release_waiting = false;
    opener.Reset();
  }
  done = true;
  for (std::thread& thread : freeing) thread.join();
  EXPECT_EQ(arrived, kCalls);
  platform::FreeUnusedLibraries();
  EXPECT_EQ(UnregisterEngine(), S_OK);
}

}  // namespace
}  // namespace zx::test
