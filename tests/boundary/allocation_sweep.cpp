#include "tests/boundary/allocation_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zx::test {

bool IsOutOfMemory(HRESULT status) {
  return status == E_OUTOFMEMORY || status == HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
}

void SweepAllocations(const Member& member) {
  SCOPED_TRACE(member.what);
  if (member.prepare) member.prepare();
  CountAllocations();
  ASSERT_EQ(member.call(), S_OK) << "the plain run";
  const long count = Counted();
  if (member.undo) member.undo();
  // A member that allocates nothing proves nothing here.
  ASSERT_GT(count, 0) << "no allocation";
  const long step = count > 100 ? count / 15 : 1;
  for (long n = 1; n <= count; n += step) {
    if (member.prepare) member.prepare();
    FailAllocation(n);
    const HRESULT status = member.call();
    if (!Disarm()) {
      // Fewer allocations than in the first run (a list that had grown
      // already): this is a plain run.
      EXPECT_EQ(status, S_OK) << "the plain run";
      if (member.undo) member.undo();
      return;
    }
    const std::vector<HRESULT>& also = member.alsoOnFailure;
    const bool answered = IsOutOfMemory(status) || std::find(also.begin(), also.end(), status) != also.end();
    EXPECT_TRUE(answered) << "allocation " << n << " answered 0x" << std::hex << status;
    const HRESULT again = member.again ? member.again() : member.call();
    EXPECT_EQ(again, S_OK) << "after failing allocation " << n;
    if (member.undo) member.undo();
    if (!answered || again != S_OK) return;  // one attempt's report is enough
  }
}

}  // namespace zx::test
