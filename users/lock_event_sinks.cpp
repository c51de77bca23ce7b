#include "users/lock_event_sinks.h"

#include <algorithm>
#include <utility>

namespace zx::locks {

DWORD LockEventSinks::Add(ComPtr<DZexEDBasesEvents> sink) {
  const DWORD cookie = nextCookie_;
  entries_.push_back({cookie, std::move(sink)});
  nextCookie_ = nextCookie_ == 0xFFFFFFFFu ? 1 : nextCookie_ + 1;
  return cookie;
}

bool LockEventSinks::Remove(DWORD cookie) {
  for (Connection& entry : entries_) {
    if (entry.cookie != cookie || !entry.sink) continue;
    // Released after the list is in order again: the sink's release may call
    // back into the catalogue.
    ComPtr<DZexEDBasesEvents> leaving = std::move(entry.sink);
    if (firing_ == 0) DropEmptyEntries();
    return true;
  }
  return false;
}

std::vector<LockEventSinks::Connection> LockEventSinks::Connections() const {
  std::vector<Connection> connected;
  for (const Connection& entry : entries_)
    if (entry.sink) connected.push_back(entry);
  return connected;
}

template <class Call>
void LockEventSinks::Fire(Call call) {
  // The count is read once: sinks connected meanwhile are not called this
  // time, and an entry emptied meanwhile is skipped.
  const std::size_t count = entries_.size();
  // The firing ends however the loop is left, a throw among the ways.
  struct Firing {
    LockEventSinks& sinks;
    explicit Firing(LockEventSinks& s) : sinks(s) { ++sinks.firing_; }
    ~Firing() {
      if (--sinks.firing_ == 0) sinks.DropEmptyEntries();
    }
  } firing(*this);
  for (std::size_t i = 0; i < count; ++i) {
    if (i >= entries_.size() || !entries_[i].sink) continue;
    const ComPtr<DZexEDBasesEvents> sink = entries_[i].sink;  // alive for its own call
    call(sink.Get());
  }
}

void LockEventSinks::FireLockBase(SHORT base, SHORT lock) {
  Fire([&](DZexEDBasesEvents* sink) { sink->LockBase(base, lock); });
}

void LockEventSinks::FireUnlockBase(SHORT base) {
  Fire([&](DZexEDBasesEvents* sink) { sink->UnlockBase(base); });
}

void LockEventSinks::DropEmptyEntries() {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Connection& c) { return !c.sink; }),
                 entries_.end());
}

}  // namespace zx::locks
