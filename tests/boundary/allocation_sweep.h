// Running a member with each of its allocations failing in turn
// (failing_allocator.h): every attempt answers that memory ran out, and the
// same member then succeeds on the same objects.
#pragma once

#include <functional>
#include <vector>

#include "platform/com.h"
#include "tests/boundary/failing_allocator.h"

namespace zx::test {

// The two answers for memory running out: the component's own, and the
// registry's, handed on from a registry call that ran out of it.
bool IsOutOfMemory(HRESULT status);

// One member under test and how to put the objects back between attempts.
struct Member {
  const char* what;
  std::function<HRESULT()> call;
  // What an attempt whose allocation failed may answer besides running out
  // of memory.
  std::vector<HRESULT> alsoOnFailure = {};
  // Disarmed, after each attempt: shows the object usable (S_OK).
  std::function<HRESULT()> again = nullptr;
  // Disarmed, after each attempt and its check: undoes what the call did.
  std::function<void()> undo = nullptr;
  // Disarmed, before each attempt.
  std::function<void()> prepare = nullptr;
};

// Sweeps the failing allocation over the allocations of the member's plain
// run: every one of them, or for a member that makes more than a hundred
// (the registry work of a base or direction, where each attempt is slow
// with its durable writes), fifteen evenly spread ones.
void SweepAllocations(const Member& member);

}  // namespace zx::test
