// The count of live objects and server locks that keeps the module loaded.
#pragma once

#include <atomic>

namespace zx {

class ModuleCount {
 public:
  static void Lock() { count_.fetch_add(1, std::memory_order_relaxed); }
  static void Unlock() { count_.fetch_sub(1, std::memory_order_acq_rel); }
  static long Current() { return count_.load(std::memory_order_acquire); }

 private:
  static inline std::atomic<long> count_{0};
};

}  // namespace zx
