// Running out of memory inside the module's entry points: registering and
// handing out a class object answer that memory ran out, and then work;
// unregistering answers S_OK only with every entry gone, and otherwise that
// memory ran out. The module is loaded as the Linux loader loads it; its
// allocations are this program's there.
#include <gtest/gtest.h>

#include "objects/interfaces.h"
#include "platform/com.h"
#include "platform/com_ptr.h"
#include "tests/boundary/allocation_sweep.h"
#include "tests/support/machine_fixture.h"

#if !defined(_WIN32)
#include <dlfcn.h>

#include "platform/files.h"
#include "platform/module_host.h"
#include "platform/platform_root.h"
#include "platform/registry.h"
#endif

#include <set>
#include <string>

namespace zx::test {
namespace {

class EntryPointTest : public MachineTest {};

#if !defined(_WIN32)
// The paths of every key below the root key.
std::set<std::string> KeysBelow(platform::Registry& registry, HKEY root, const std::string& prefix = {}) {
  std::set<std::string> keys;
  platform::KeyHandle key(registry);
  if (!prefix.empty() && registry.OpenKey(root, prefix.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot open " << prefix;
    return keys;
  }
  for (DWORD index = 0;; ++index) {
    char name[1024];
    DWORD length = sizeof name;
    const LONG status = registry.EnumKey(prefix.empty() ? root : key.Get(), index, name, &length);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) {
      ADD_FAILURE() << "cannot list " << prefix << ": " << status;
      break;
    }
    const std::string path = prefix.empty() ? std::string(name, length) : prefix + "\\" + std::string(name, length);
    keys.insert(path);
    keys.merge(KeysBelow(registry, root, path));
  }
  return keys;
}
#endif

TEST_F(EntryPointTest, TheModulesEntryPointsAnswerOutOfMemoryAndGoOnWorking) {
#if defined(_WIN32)
  GTEST_SKIP() << "skipped on Windows: the DLL allocates with its own runtime, which this program cannot make fail";
#else
  void* module = dlopen(ZX_COMPONENT_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(module) << dlerror();
  const auto attach = reinterpret_cast<platform::ModuleAttachFunction>(dlsym(module, platform::kModuleAttachName));
  using Plain = HRESULT(STDMETHODCALLTYPE*)();
  using GetClassObject = HRESULT(STDMETHODCALLTYPE*)(REFCLSID, REFIID, void**);
  const auto registerServer = reinterpret_cast<Plain>(dlsym(module, "DllRegisterServer"));
  const auto unregisterServer = reinterpret_cast<Plain>(dlsym(module, "DllUnregisterServer"));
  const auto getClassObject = reinterpret_cast<GetClassObject>(dlsym(module, "DllGetClassObject"));
  ASSERT_TRUE(attach && registerServer && unregisterServer && getClassObject);
  static const platform::ModuleHost host = {sizeof(platform::ModuleHost), &platform::SystemRegistry(),
                                            &platform::NativePath, &platform::Root};
  attach(&host);
  ComPtr<IClassFactory> factory;
  const Member members[] = {
      // A registration cut short by a refused registry write is reported
      // as that write's failure.
      {"DllRegisterServer", [&] { return registerServer(); }},
      {"DllGetClassObject", [&] { return getClassObject(CLSID_ZexEDBases, IID_IClassFactory, factory.PutVoid()); },
       {}, nullptr, [&] { factory.Reset(); }},
  };
  for (const Member& member : members) SweepAllocations(member);
  // Unregistering reads the registry before it deletes: a read that ran out
  // of memory is a failure, never taken for an entry that is not there. An
  // attempt that answers S_OK has left nothing of the registration behind,
  // one that fails answers that memory ran out, and the next attempt
  // finishes the removal.
  platform::Registry& registry = platform::SystemRegistry();
  ASSERT_EQ(unregisterServer(), S_OK);
  const std::set<std::string> unregistered = KeysBelow(registry, HKEY_CLASSES_ROOT);
  ASSERT_EQ(registerServer(), S_OK);
  ASSERT_NE(KeysBelow(registry, HKEY_CLASSES_ROOT), unregistered);
  CountAllocations();
  ASSERT_EQ(unregisterServer(), S_OK);
  const long count = Counted();
  ASSERT_EQ(KeysBelow(registry, HKEY_CLASSES_ROOT), unregistered);
  long failed = 0;
  for (long n = 1; n <= count; ++n) {
    ASSERT_EQ(registerServer(), S_OK);
    FailAllocation(n);
    const HRESULT status = unregisterServer();
    ASSERT_TRUE(Disarm()) << "allocation " << n << " was not reached";
    if (SUCCEEDED(status)) {
      ASSERT_EQ(KeysBelow(registry, HKEY_CLASSES_ROOT), unregistered)
          << "allocation " << n << " failed, the answer was S_OK and entries were left";
    } else {
      ++failed;
      ASSERT_TRUE(IsOutOfMemory(status)) << "allocation " << n << " answered 0x" << std::hex << status;
      ASSERT_EQ(unregisterServer(), S_OK) << "after failing allocation " << n;
      ASSERT_EQ(KeysBelow(registry, HKEY_CLASSES_ROOT), unregistered) << "after failing allocation " << n;
    }
  }
  EXPECT_GT(failed, 0) << "no failing allocation reached the module's answer";
  EXPECT_EQ(registerServer(), S_OK);
  dlclose(module);
#endif
}

}  // namespace
}  // namespace zx::test
