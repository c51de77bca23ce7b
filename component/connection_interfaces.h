// The connection-point interfaces, known to the component's QueryInterface.
#pragma once

#include "platform/com.h"

// These declarations stand outside namespace zx, and the interface types must be complete through
// platform/com.h.
ZX_DECLARE_IID(IConnectionPointContainer, IID_IConnectionPointContainer);
ZX_DECLARE_IID(IConnectionPoint, IID_IConnectionPoint);
ZX_DECLARE_IID(IEnumConnectionPoints, IID_IEnumConnectionPoints);
ZX_DECLARE_IID(IEnumConnections, IID_IEnumConnections);
// Each of the four derives directly from IUnknown, so no further parent needs declaring.
ZX_DECLARE_PARENT(IConnectionPointContainer, IUnknown);
ZX_DECLARE_PARENT(IConnectionPoint, IUnknown);
ZX_DECLARE_PARENT(IEnumConnectionPoints, IUnknown);
ZX_DECLARE_PARENT(IEnumConnections, IUnknown);
