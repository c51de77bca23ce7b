// A client's sink of lock events, implementing the dual event interface
// through its own members. What it does inside an event is up to the test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "objects/dual_interface.h"
#include "objects/interface_boundaries.h"
#include "objects/interfaces.h"
#include "platform/com_object.h"

namespace zx::test {

class EventSink : public ComObject<EventSink, DualInterface<DZexEDBasesEvents>> {
 public:
  // "lock 2 1" for LockBase(2, 1), "unlock 2" for UnlockBase(2).
  std::vector<std::string> events;
  std::function<void()> onEvent;  // runs inside each event, after it is noted
  HRESULT answer = S_OK;

  HRESULT STDMETHODCALLTYPE LockBase(SHORT Base, SHORT sLock) override {
    events.push_back("lock " + std::to_string(Base) + " " + std::to_string(sLock));
    if (onEvent) onEvent();
    return answer;
  }
  HRESULT STDMETHODCALLTYPE UnlockBase(SHORT Base) override {
    events.push_back("unlock " + std::to_string(Base));
    if (onEvent) onEvent();
    return answer;
  }
};

// A sink that answers only IDispatch, as a script's sink would.
class DispatchOnlySink : public ComObject<DispatchOnlySink, IDispatch> {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

}  // namespace zx::test
