// The sinks connected to one catalogue object for its lock events, and the
// firing of those events: synchronously, in list order, each sink called
// through its own table of members.
#pragma once

#include <cstddef>
#include <vector>

#include "objects/interfaces.h"
#include "platform/com_ptr.h"

namespace zx::locks {

class LockEventSinks {
 public:
  struct Connection {
    DWORD cookie;
    ComPtr<DZexEDBasesEvents> sink;
  };

  // Keeps the sink at the end of the list; answers its cookie, never 0.
  DWORD Add(ComPtr<DZexEDBasesEvents> sink);
  // Drops the sink of that cookie; false when no sink has it.
  bool Remove(DWORD cookie);
  // The connected sinks, in list order.
  std::vector<Connection> Connections() const;

  // What each sink returns is ignored; a failing sink does not stop the others.
  void FireLockBase(SHORT base, SHORT lock);
  void FireUnlockBase(SHORT base);

 private:
  template <class Call>
  void Fire(Call call);
  void DropEmptyEntries();

  // An entry keeps its index while events are fired: a sink that goes during
  // an event leaves an empty entry behind, which is dropped afterwards.
  std::vector<Connection> entries_;
  DWORD nextCookie_ = 1;
  int firing_ = 0;
};

}  // namespace zx::locks
