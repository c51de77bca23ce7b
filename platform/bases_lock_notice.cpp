// The notice of a wait for the bases lock, shared by both builds.
#include <atomic>

#include "platform/bases_lock.h"
#include "platform/bases_lock_wait.h"

namespace zx::platform {
namespace {

std::atomic<BasesLockWaitNotice> notice{nullptr};

}  // namespace

void SetBasesLockWaitNotice(BasesLockWaitNotice next) { notice.store(next); }

void TellBasesLockWait() {
  if (const BasesLockWaitNotice call = notice.load()) call();
}

}  // namespace zx::platform
