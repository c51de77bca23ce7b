// The enumerators of connection points and of connections. Every element
// handed out carries a reference for the caller.
#pragma once

#include "component/connection_boundaries.h"
#include "component/connection_interfaces.h"
#include "platform/com_ptr.h"
#include "platform/list_enumerator.h"

namespace zx::component {

// One connection as the enumerator keeps it.
struct HeldConnection {
  ComPtr<IUnknown> sink;
  DWORD cookie;
};

// What the two enumerators share: COM's plain statuses, and a count of
// fetched elements wanted whenever more or fewer than one are asked for.
struct ConnectionListTraits {
  static constexpr HRESULT kBadPointer = E_POINTER;
  static constexpr HRESULT kNoMemory = E_OUTOFMEMORY;
  static constexpr bool NeedsFetched(ULONG count) { return count != 1; }
};

struct PointListTraits : ConnectionListTraits {
  using Item = ComPtr<IConnectionPoint>;
  using Element = IConnectionPoint*;
  static HRESULT HandOut(const Item& point, Element& out) {
    point->AddRef();
    out = point.Get();
    return S_OK;
  }
  static void TakeBack(Element& out) { out->Release(); }
};

struct ConnectionTraits : ConnectionListTraits {
  using Item = HeldConnection;
  using Element = CONNECTDATA;
  static HRESULT HandOut(const Item& connection, Element& out) {
    connection.sink->AddRef();
    out = {connection.sink.Get(), connection.cookie};
    return S_OK;
  }
  static void TakeBack(Element& out) { out.pUnk->Release(); }
};

using PointEnumerator = ListEnumerator<IEnumConnectionPoints, PointListTraits>;
using ConnectionEnumerator = ListEnumerator<IEnumConnections, ConnectionTraits>;

}  // namespace zx::component
