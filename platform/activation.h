// In-process activation: the calls of CoGetClassObject and
// CoFreeUnusedLibraries for in-process servers, and the registration of a
// server module through its own DllRegisterServer / DllUnregisterServer.
//
// Windows: the platform's calls. Linux: the class's "InprocServer32" entry
// is read from HKEY_CLASSES_ROOT of the registry store, the module (a
// Windows path, mapped to the file system) is loaded with dlopen and its
// DllGetClassObject called; modules whose DllCanUnloadNow answers S_OK are
// unloaded again.
#pragma once

#include <string>

#include "platform/com.h"

namespace zx::platform {

// CoGetClassObject(clsid, context, no server information, iid, object).
// A missing or broken registration answers the platform's status
// (REGDB_E_CLASSNOTREG, E_ACCESSDENIED for a module that cannot be loaded,
// CO_E_DLLNOTFOUND for one without DllGetClassObject); *object is then null.
HRESULT GetClassObject(REFCLSID clsid, DWORD context, REFIID iid, void** object);

// CoCreateInstance(clsid, outer, context, iid, object) for in-process
// servers: the class object's CreateInstance, the class object released.
HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// CLSIDFromProgID: the class a programmatic identifier names in
// HKEY_CLASSES_ROOT (its "CLSID" subkey); CO_E_CLASSSTRING when it names none.
HRESULT ClassIdFromProgId(const std::string& progId, CLSID* clsid);

// CoFreeUnusedLibraries.
void FreeUnusedLibraries();

// Whether the module (a Windows path) is loaded in this process.
bool ModuleIsLoaded(const std::string& modulePath);

// The file of the module that holds the code at address, as a Windows path
// (on Linux drive Z: is the root of the file system); empty when unknown.
std::string ModulePathOf(const void* address);

// Calls the module's DllRegisterServer (or DllUnregisterServer) in this
// process, as regsvr32 does. The module is a Windows path.
HRESULT RegisterServerModule(const std::string& modulePath, bool unregister = false);

// The registry path of a class's key below HKEY_CLASSES_ROOT:
// "CLSID\{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string ClassKeyPath(REFCLSID clsid);
// A GUID in registry form: braces, upper-case hexadecimal digits.
std::string GuidText(REFGUID guid);

// The module that the other bitness's view of HKEY_CLASSES_ROOT registers
// for the class (its InprocServer32), empty when none (S_OK); a read that
// fails answers its status. On 64-bit Windows
// the 32-bit and the 64-bit programs each have their own class keys while
// the keys of ProgIDs are one for both (measured under Wine's WoW64); Linux
// has one view, where this is always empty.
HRESULT ServerOfOtherBitness(REFCLSID clsid, std::string* server);

// A single-threaded apartment for the calling thread while it lives
// (CoInitializeEx / CoUninitialize on Windows; nothing to do on Linux).
class Apartment {
 public:
  Apartment();
  ~Apartment();
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  HRESULT Status() const { return status_; }

 private:
  HRESULT status_;
};

}  // namespace zx::platform
