// A client's progress sink: notes every call and asks to stop at the n-th.
#pragma once

#include <string>
#include <vector>

#include "objects/interface_boundaries.h"
#include "objects/interfaces.h"
#include "platform/com_object.h"

namespace zx::test {

class ProgressSink : public ComObject<ProgressSink, IZexEDProgress> {
 public:
  struct Call {
    LONG progress;
    LONG maxProgress;
    LONG stopOnEntry;  // what Stop held when the call came
  };
  std::vector<Call> calls;
  int stopAt = 0;           // 1: stop at the first call; 0: never
  LONG stopValue = 1;       // what Stop is set to
  HRESULT answer = S_OK;    // not looked at by the component

  HRESULT STDMETHODCALLTYPE OnProgress(LONG Progress, LONG MaxProgress, LONG* Stop) override {
    calls.push_back({Progress, MaxProgress, *Stop});
    if (stopAt > 0 && static_cast<int>(calls.size()) == stopAt) *Stop = stopValue;
    return answer;
  }
};

}  // namespace zx::test
