// What DllRegisterServer and DllUnregisterServer do: the entries of the
// three classes below HKEY_CLASSES_ROOT, in the order of the class table,
// and the type library's.
#pragma once

#include <string>

#include "platform/com.h"
#include "platform/registry.h"

namespace zx::component {

// Writes the entries of every class (stopping at the first failure, which it
// answers), then registers the type library of the module at modulePath (a
// Windows path).
HRESULT RegisterServer(platform::Registry& registry, const std::string& modulePath);

// Removes the entries of every class, then unregisters the type library.
// Answers the first removal that failed for another reason than a missing
// key, or else the status of loading the module's type library.
HRESULT UnregisterServer(platform::Registry& registry, const std::string& modulePath);

}  // namespace zx::component
