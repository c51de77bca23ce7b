// In-process activation on Linux: the class's "InprocServer32" entry from
// HKEY_CLASSES_ROOT of the registry store, the module loaded with dlopen,
// its entry points found with dlsym. Loaded modules stay until
// FreeUnusedLibraries finds that DllCanUnloadNow answers S_OK.
#include "platform/activation.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/com_ptr.h"
#include "platform/files.h"
#include "platform/module_host.h"
#include "platform/platform_root.h"
#include "platform/registry.h"

namespace zx::platform {
namespace {

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);
using PlainEntryFunction = HRESULT (*)();

// Closes a loaded module when its owner goes.
struct ModuleCloser {
  void operator()(void* handle) const { dlclose(handle); }
};
using ModuleHandle = std::unique_ptr<void, ModuleCloser>;

struct LoadedModule {
  ModuleHandle handle;
  PlainEntryFunction canUnloadNow = nullptr;
  // Callers inside the module's entry points right now: it stays loaded
  // until they are out, whatever DllCanUnloadNow answers meanwhile.
  int users = 0;
};

// Modules loaded through activation, by their native path.
class ModuleTable {
  using Entry = std::map<std::string, LoadedModule>::iterator;

 public:
  // A module held in use: FreeUnused leaves it loaded while this lives.
  class Held {
   public:
    Held() = default;
    Held(ModuleTable* table, Entry entry) : table_(table), entry_(entry) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
      if (table_) table_->Release(entry_);
    }
    void* Handle() const { return table_ ? entry_->second.handle.get() : nullptr; }

   private:
    ModuleTable* table_ = nullptr;
    Entry entry_;
  };

  // The module loaded (or already loaded) from the native path, held for
  // the caller; holding nothing when it cannot be loaded.
  Held Load(const std::string& nativePath) {
    std::lock_guard<std::mutex> guard(lock_);
    // The entry is made before the module is loaded: once loaded, nothing
    // that can fail stands between the handle and its owner.
    auto [found, added] = modules_.try_emplace(nativePath);
    if (added) {
      LoadedModule& module = found->second;
      module.handle.reset(dlopen(nativePath.c_str(), RTLD_NOW | RTLD_LOCAL));
      if (!module.handle) {
        modules_.erase(found);
        return Held();
      }
      module.canUnloadNow = reinterpret_cast<PlainEntryFunction>(dlsym(module.handle.get(), "DllCanUnloadNow"));
      Attach(module.handle.get());
    }
    ++found->second.users;
    return Held(this, found);
  }

  void FreeUnused() {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = modules_.begin(); it != modules_.end();) {
      if (it->second.users == 0 && it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
        it = modules_.erase(it);  // unloads the module
      } else {
        ++it;
      }
    }
  }

  void Release(Entry entry) {
    std::lock_guard<std::mutex> guard(lock_);
    --entry->second.users;
  }

  static void Attach(void* handle) {
    const auto attach = reinterpret_cast<ModuleAttachFunction>(dlsym(handle, kModuleAttachName));
    if (!attach) return;
    static const ModuleHost host = {sizeof(ModuleHost), &SystemRegistry(), &NativePath, &Root};
    attach(&host);
  }

 private:
  std::mutex lock_;
  std::map<std::string, LoadedModule> modules_;
};

ModuleTable& Modules() {
  static ModuleTable* table = new ModuleTable();  // never destroyed: modules stay loaded at exit
  return *table;
}

// The default value of HKEY_CLASSES_ROOT\path; false when the key or the
// value is missing.
bool ReadDefaultValue(const std::string& path, std::string* text) {
  Registry& registry = SystemRegistry();
  KeyHandle key(registry);
  if (registry.OpenKey(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = 0;
  LONG status = registry.QueryValue(key.Get(), nullptr, nullptr, &type, nullptr, &size);
  std::string data(size, '\0');
  if (status == ERROR_SUCCESS && size > 0)
    status = registry.QueryValue(key.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  if (status != ERROR_SUCCESS) return false;
  data.resize(size);
  *text = data.substr(0, data.find('\0'));
  return true;
}

bool HexDigit(char c, unsigned* value) {
  if (c >= '0' && c <= '9') {
    *value = static_cast<unsigned>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    *value = static_cast<unsigned>(c - 'a' + 10);
  } else if (c >= 'A' && c <= 'F') {
    *value = static_cast<unsigned>(c - 'A' + 10);
  } else {
    return false;
  }
  return true;
}

// A GUID in registry form, braces included ("{XXXXXXXX-XXXX-...}").
bool ParseGuidText(const std::string& text, GUID* guid) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  unsigned char bytes[16];
  std::size_t at = 1;
  for (int i = 0; i < 16; ++i) {
    if (at == 9 || at == 14 || at == 19 || at == 24) {
      if (text[at] != '-') return false;
      ++at;
    }
    unsigned high = 0;
    unsigned low = 0;
    if (!HexDigit(text[at], &high) || !HexDigit(text[at + 1], &low)) return false;
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
    at += 2;
  }
  guid->Data1 = (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
                (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
  guid->Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  guid->Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
  return true;
}

}  // namespace

HRESULT GetClassObject(REFCLSID clsid, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::string modulePath;
  if (!ReadDefaultValue(ClassKeyPath(clsid) + "\\InprocServer32", &modulePath)) return REGDB_E_CLASSNOTREG;
  // An empty path, or a module that does not load, is what the platform
  // answers with E_ACCESSDENIED.
  if (modulePath.empty()) return E_ACCESSDENIED;
  // Held until its DllGetClassObject has returned: another thread's
  // FreeUnusedLibraries (or the module's own call to it) must not unload
  // the code that runs.
  const ModuleTable::Held module = Modules().Load(NativePath(modulePath));
  if (!module.Handle()) return E_ACCESSDENIED;
  const auto entry = reinterpret_cast<GetClassObjectFunction>(dlsym(module.Handle(), "DllGetClassObject"));
  if (!entry) return CO_E_DLLNOTFOUND;
  const HRESULT status = entry(clsid, iid, object);
  if (FAILED(status)) *object = nullptr;
  return status;
}

HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT status = GetClassObject(clsid, context, IID_IClassFactory, factory.PutVoid());
  if (FAILED(status)) return status;
  status = factory->CreateInstance(outer, iid, object);
  if (FAILED(status)) *object = nullptr;
  return status;
}

HRESULT ClassIdFromProgId(const std::string& progId, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  *clsid = GUID_NULL;
  std::string text;
  if (progId.empty() || !ReadDefaultValue(progId + "\\CLSID", &text)) return CO_E_CLASSSTRING;
  return ParseGuidText(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

void FreeUnusedLibraries() { Modules().FreeUnused(); }

bool ModuleIsLoaded(const std::string& modulePath) {
  // RTLD_NOLOAD loads nothing: a handle only when the module is loaded
  // already, given back at once.
  const ModuleHandle handle(dlopen(NativePath(modulePath).c_str(), RTLD_NOW | RTLD_NOLOAD));
  return handle != nullptr;
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  // The folder made absolute, the file's own name as it was loaded: a
  // module registered through its versioned link (libzexedbase.so.0) stays
  // registered when a newer file of the same interface replaces the old one.
  std::string native = info.dli_fname;
  const std::string::size_type slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
  char resolved[PATH_MAX];
  if (realpath(folder.c_str(), resolved)) {
    const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    native = std::string(resolved) + (std::string(resolved) == "/" ? "" : "/") + name;
  }
  std::string path = "Z:";
  for (char c : native) path += (c == '/') ? '\\' : c;
  return path;
}

HRESULT RegisterServerModule(const std::string& modulePath, bool unregister) {
  const ModuleHandle module(dlopen(NativePath(modulePath).c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!module) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  ModuleTable::Attach(module.get());
  const auto entry = reinterpret_cast<PlainEntryFunction>(
      dlsym(module.get(), unregister ? "DllUnregisterServer" : "DllRegisterServer"));
  return entry ? entry() : HRESULT_FROM_WIN32(127);  // ERROR_PROC_NOT_FOUND
}

Apartment::Apartment() : status_(S_OK) {}

Apartment::~Apartment() = default;

// The store has one view of HKEY_CLASSES_ROOT.
HRESULT ServerOfOtherBitness(REFCLSID, std::string* server) {
  server->clear();
  return S_OK;
}

}  // namespace zx::platform
