// Memory running out while the machine-wide lock is being taken: the lock
// answers it as its status and holds nothing, so that the next change, on
// any thread, takes it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <thread>

#include "platform/bases_lock.h"
#include "tests/boundary/failing_allocator.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

using namespace std::chrono_literals;

// Takes the lock on a thread of its own; the status, or nothing when the
// lock stayed held by someone else for half a minute.
bool TakenElsewhere(HRESULT* status) {
  auto promise = std::make_shared<std::promise<HRESULT>>();
  std::future<HRESULT> taken = promise->get_future();
  std::thread([promise] {
    platform::BasesLock lock;
    promise->set_value(lock.Status());
  }).detach();
  if (taken.wait_for(30s) != std::future_status::ready) return false;
  *status = taken.get();
  return true;
}

TEST(BasesLockMemoryTest, AnAllocationFailingWhileTakingItLeavesItFree) {
  FreshMachine();
  for (long n = 1; n < 100; ++n) {
    FailAllocation(n);
    HRESULT status = S_OK;
    try {
      platform::BasesLock lock;
      status = lock.Status();
    } catch (const std::bad_alloc&) {
      status = E_OUTOFMEMORY;
      ADD_FAILURE() << "allocation " << n << ": the lock let std::bad_alloc out";
    }
    if (!Disarm()) {
      EXPECT_EQ(status, S_OK) << "the plain run";
      return;
    }
    EXPECT_EQ(status, E_OUTOFMEMORY) << "allocation " << n;
    HRESULT next = E_FAIL;
    ASSERT_TRUE(TakenElsewhere(&next)) << "allocation " << n << " left the lock held";
    EXPECT_EQ(next, S_OK) << "allocation " << n;
  }
  ADD_FAILURE() << "the lock never completed";
}

}  // namespace
}  // namespace zx::test
