// The catalogue as a connection-point container: one point, for the lock
// events.
#include <memory>

#include "component/catalogue_object.h"
#include "component/enumerator.h"

namespace zx::component {

// Builds a list holding the single point and shares it as const with the enumerator. Make gives an
// empty pointer when it fails, which Detach turns into the null tested at the end.
HRESULT CatalogueObject::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  auto points = std::make_shared<std::vector<ComPtr<IConnectionPoint>>>();
  points->emplace_back(static_cast<IConnectionPoint*>(&events_));
  *ppEnum = PointEnumerator::Make(std::shared_ptr<const std::vector<ComPtr<IConnectionPoint>>>(points)).Detach();
  return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

HRESULT CatalogueObject::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  if (!ppCP) return E_POINTER;
  *ppCP = nullptr;
  // A request for another event interface leaves the caller's pointer null.
  if (!IsEqualGUID(riid, IID_DZexEDBasesEvents)) return CONNECT_E_NOCONNECTION;
  events_.AddRef();
  *ppCP = &events_;
  return S_OK;
}

}  // namespace zx::component
