/*
 * Replaces the global operator new and delete with versions over malloc and free that consult one
 * shared countdown. FailAllocation sets it, each operator new takes one off, and the one that
 * brings it to zero throws; Disarm then tells whether that happened. Counting uses the same
 * countdown, so starting a count or a failure replaces whichever was running.
 */
#include "tests/boundary/failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace zx::test {
namespace {

// Allocations left until the failing one; 0 when disarmed.
std::atomic<long> countdown{0};
std::atomic<bool> failed{false};

bool ThisOneFails() {
  long left = countdown.load();
  while (left > 0) {
    // A lost race reloads left and tries again, so two threads never take the same number. Armed
    // with 2, the first allocation leaves 1 and passes, the second leaves 0 and fails, and later
    // ones see 0 and pass.
    if (countdown.compare_exchange_weak(left, left - 1)) {
      if (left != 1) return false;
      failed = true;
      return true;
    }
  }
  return false;
}

}  // namespace

void FailAllocation(long n) {
  failed = false;
  countdown = n;
}

bool Disarm() {
  countdown = 0;
  return failed.exchange(false);
}

namespace {
constexpr long kNeverReached = std::numeric_limits<long>::max();
}

void CountAllocations() { FailAllocation(kNeverReached); }

long Counted() {
  // Three allocations leave the maximum less 3, so the difference is 3.
  const long counted = kNeverReached - countdown.exchange(0);
  failed = false;
  return counted;
}

}  // namespace zx::test

void* operator new(std::size_t size) {
  if (zx::test::ThisOneFails()) throw std::bad_alloc();
  // malloc(0) may return null, which would look like exhausted memory.
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return ::operator new(size, std::nothrow); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
// Called when a constructor run by a nothrow new throws.
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
