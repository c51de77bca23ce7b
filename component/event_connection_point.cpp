#include "component/event_connection_point.h"

#include <memory>

#include "component/enumerator.h"

namespace zx::component {

HRESULT EventConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The point has its own COM identity and does not answer for the container's interfaces;
  // GetConnectionPointContainer leads there.
  if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IConnectionPoint)) return E_NOINTERFACE;
  *ppv = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

HRESULT EventConnectionPoint::GetConnectionInterface(IID* pIID) {
  if (!pIID) return E_POINTER;
  *pIID = IID_DZexEDBasesEvents;
  return S_OK;
}

HRESULT EventConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
  if (!ppCPC) return E_POINTER;
  container_.AddRef();
  *ppCPC = &container_;
  return S_OK;
}

HRESULT EventConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  // Zeroed before the checks, so a refused Advise leaves no stale cookie.
  if (pdwCookie) *pdwCookie = 0;
  if (!pUnkSink || !pdwCookie) return E_POINTER;
  // Events are called through the interface's own members, so a sink that
  // only dispatches by name is of no use.
  ComPtr<DZexEDBasesEvents> sink;
  if (FAILED(pUnkSink->QueryInterface(IID_DZexEDBasesEvents, sink.PutVoid())) || !sink)
    return CONNECT_E_CANNOTCONNECT;
  *pdwCookie = sinks_.Add(std::move(sink));
  return S_OK;
}

HRESULT EventConnectionPoint::Unadvise(DWORD dwCookie) {
  return sinks_.Remove(dwCookie) ? S_OK : CONNECT_E_NOCONNECTION;
}

HRESULT EventConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  auto held = std::make_shared<std::vector<HeldConnection>>();
  for (const locks::LockEventSinks::Connection& connection : sinks_.Connections()) {
    ComPtr<IUnknown> unknown;
    connection.sink->QueryInterface(IID_IUnknown, unknown.PutVoid());
    if (unknown) held->push_back({std::move(unknown), connection.cookie});
  }
  *ppEnum = ConnectionEnumerator::Make(std::shared_ptr<const std::vector<HeldConnection>>(held)).Detach();
  return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

}  // namespace zx::component
