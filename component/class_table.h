// The component's creatable classes, in the order they are registered:
// ZexEDBases, EDBase, EDBaseDirection.
#pragma once

#include <span>

#include "platform/com.h"

namespace zx::component {

struct ClassEntry {
  const CLSID* clsid;
  const char* progId;             // "ZexEDBase.EDBase.1"
  const char* independentProgId;  // "ZexEDBase.EDBase"
  const char* description;        // "EDBase Class"
  // A new instance: plain, or aggregated by outer (then riid must be
  // IUnknown and *object is the inner unknown).
  HRESULT (*create)(IUnknown* outer, REFIID riid, void** object);
};

std::span<const ClassEntry> ClassTable();
// The entry of the class; null for any other identifier.
const ClassEntry* FindClass(REFCLSID clsid);

// The class object of a class of the table: CLASS_E_CLASSNOTAVAILABLE for
// any other identifier.
HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object);

}  // namespace zx::component
