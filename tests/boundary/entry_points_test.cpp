// Running out of memory inside the module's entry points: registering and
// handing out a class object answer that memory ran out, and then work;
// unregistering, with every attempt, leaves the module registrable again. The module is loaded as the Linux loader loads it; its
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

namespace zx::test {
namespace {

class EntryPointTest : public MachineTest {};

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
  // Unregistering reads the registry before it deletes, and a read that
  // fails is taken for an entry not there (S_OK): here it is only run with
  // its allocations failing, and must neither throw nor stop the module
  // from registering again.
  CountAllocations();
  ASSERT_EQ(unregisterServer(), S_OK);
  const long count = Counted();
  // Each attempt writes durably: fifteen evenly spread ones, as the sweep.
  for (long n = 1; n <= count; n += count > 100 ? count / 15 : 1) {
    ASSERT_EQ(registerServer(), S_OK);
    FailAllocation(n);
    const HRESULT status = unregisterServer();
    Disarm();
    EXPECT_TRUE(SUCCEEDED(status) || IsOutOfMemory(status)) << "allocation " << n << " answered 0x" << std::hex
                                                             << status;
  }
  EXPECT_EQ(registerServer(), S_OK);
  dlclose(module);
#endif
}

}  // namespace
}  // namespace zx::test
