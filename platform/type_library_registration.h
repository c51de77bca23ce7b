// Registering the type library a module carries, as RegisterTypeLib and
// UnRegisterTypeLib do.
//
// Windows: the library is loaded from the module (resource "TYPELIB" 1) and
// handed to the platform; UnRegisterTypeLib is looked up at run time in
// oleaut32.dll, and when it is missing nothing but the loading happens.
// Linux: the entries the platform writes for the same library are written
// from its description into HKEY_CLASSES_ROOT of the given registry.
#pragma once

#include <span>
#include <string>

#include "platform/dispatch.h"
#include "platform/registry.h"

namespace zx::platform {

HRESULT RegisterTypeLibrary(Registry& registry, const std::string& modulePath, const DispatchLibrary& library,
                            std::span<const DispatchInterface* const> interfaces);

// A library that is not registered is nothing to do (S_OK); a failure to
// load the module's library, to read what is registered or to remove it is
// answered, and a removal cut short is finished by the next call.
HRESULT UnregisterTypeLibrary(Registry& registry, const std::string& modulePath, const DispatchLibrary& library,
                              std::span<const DispatchInterface* const> interfaces);

}  // namespace zx::platform
