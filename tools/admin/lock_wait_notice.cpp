// What the tool says when a change waits for the machine-wide bases lock
// that another program holds: after about a second, once, on the error
// stream, and then it goes on waiting.
#include <cstdio>

#include "platform/bases_lock.h"

namespace zx::tool {
namespace {

void TellOfTheWait() {
  std::fputs("zexedbase: waiting for another program's change to the bases\n", stderr);
  std::fflush(stderr);
}

struct WaitNotice {
  WaitNotice() { platform::SetBasesLockWaitNotice(&TellOfTheWait); }
};
const WaitNotice notice;

}  // namespace
}  // namespace zx::tool
