// This program's operator new, which can be armed to throw std::bad_alloc at
// the n-th allocation from now, once.
#pragma once

namespace zx::test {

// Arms the failure at the n-th allocation from now (1: the next one).
void FailAllocation(long n);
// Disarms it; true when the armed allocation was reached and failed.
bool Disarm();

// Counts the allocations from now until Counted(), failing none.
void CountAllocations();
long Counted();

}  // namespace zx::test
