// The catalogue object's one connection point, for DZexEDBasesEvents. It is
// part of the catalogue object: its references are the catalogue's, so a
// client holding the point keeps the catalogue alive.
#pragma once

#include "component/connection_interfaces.h"
#include "objects/interfaces.h"
#include "users/lock_event_sinks.h"

namespace zx::component {

class EventConnectionPoint : public IConnectionPoint {
 public:
  explicit EventConnectionPoint(IConnectionPointContainer& container) : container_(container) {}
  EventConnectionPoint(const EventConnectionPoint&) = delete;
  EventConnectionPoint& operator=(const EventConnectionPoint&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return container_.AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return container_.Release(); }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) override;

  locks::LockEventSinks& Sinks() { return sinks_; }

 private:
  IConnectionPointContainer& container_;
  locks::LockEventSinks sinks_;
};

}  // namespace zx::component
