// Inside the bases lock: how long a wait goes before its notice, and the
// call that gives it.
#pragma once

namespace zx::platform {

inline constexpr unsigned kBasesLockNoticeMilliseconds = 1000;

// Calls the wait notice set for the process, if any.
void TellBasesLockWait();

}  // namespace zx::platform
