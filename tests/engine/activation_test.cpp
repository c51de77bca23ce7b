// In-process activation: registrations that lead to no class object answer
// the platform's status and never a pointer; the engine's own registration
// entry points make it reachable.
#include "platform/activation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine_contract/engine_ids.h"
#include "platform/com_ptr.h"
#include "platform/registry.h"
#include "tests/support/engine_setup.h"
#include "tests/support/machine_fixture.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zx {
namespace {

// A class of the tests alone.
constexpr CLSID kTestClass = {0x5A5E0001, 0x1234, 0x4321, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};

platform::Registry& Reg() { return platform::SystemRegistry(); }

// The subkey goes first, because the registry does not delete a key that still has subkeys. Both
// statuses are ignored, so the call also works when neither key exists, as in the first round of a
// test.
void DeleteClassKey(REFCLSID clsid) {
  const std::string key = platform::ClassKeyPath(clsid);
  Reg().DeleteKey(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str());
  Reg().DeleteKey(HKEY_CLASSES_ROOT, key.c_str());
}

// Writes HKEY_CLASSES_ROOT\path, with its default value unless null.
void WriteClassKey(const std::string& path, const char* defaultValue) {
  // A failed ASSERT here returns from this helper alone; the calling test goes on and fails at its
  // own checks.
  HKEY key = nullptr;
  ASSERT_EQ(Reg().CreateKey(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (defaultValue) {
    // The size counts the terminating zero, as REG_SZ wants: "test class" is stored as 11 bytes
    // and "" as 1. An empty string is thus a value that exists, unlike null, which leaves the
    // default value unset.
    EXPECT_EQ(Reg().SetValue(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(defaultValue),
                             static_cast<DWORD>(std::string(defaultValue).size() + 1)),
              ERROR_SUCCESS);
  }
  Reg().CloseKey(key);
}

// A null name reads the key's default value. The two bracketed answers let a test tell an absent
// key from an absent value by plain string comparison.
std::string ReadClassValue(const std::string& path, const char* name) {
  HKEY key = nullptr;
  if (Reg().OpenKey(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char data[600] = {};
  // One byte of the zeroed buffer is held back, so the text ends in a zero even if the stored data
  // has none. Data longer than 599 bytes fails the query and reads as "<no value>".
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  const LONG status = Reg().QueryValue(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  Reg().CloseKey(key);
  return status == ERROR_SUCCESS ? std::string(data) : "<no value>";
}

// A module that loads but has no DllGetClassObject.
std::string ModuleWithoutEntryPoint() {
#if defined(_WIN32)
  return "C:\\windows\\system32\\kernel32.dll";
#else
  Dl_info info{};
  // dladdr names the module that holds dlopen. Its native path is then respelled on drive Z:, so
  // /lib/x.so becomes Z:\lib\x.so.
  dladdr(reinterpret_cast<void*>(&dlopen), &info);
  std::string path = "Z:";
  for (char c : std::string(info.dli_fname)) path += (c == '/') ? '\\' : c;
  return path;
#endif
}

class ActivationTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(apartment.Status()));
    DeleteClassKey(kTestClass);
  }
  void TearDown() override { DeleteClassKey(kTestClass); }

  // As a member it outlives the test body and TearDown, so the ComPtr locals of a test are
  // released while the apartment still exists.
  platform::Apartment apartment;
};

TEST_F(ActivationTest, BrokenRegistrationsAnswerThePlatformsStatus) {
  const std::string classKey = platform::ClassKeyPath(kTestClass);
  const std::string serverKey = classKey + "\\InprocServer32";
  const std::string junk = test::ScratchFolder() + "\\junk.dll";
  // The same file as junk, under its native path. The unnamed stream closes at the end of the
  // statement, so the text is on disk before anything tries to load it.
  std::ofstream(test::ScratchFolderNative() + "/junk.dll") << "not a module";
  const std::string noEntryPoint = ModuleWithoutEntryPoint();

  // Without a server key, modulePath is just a switch: null writes nothing at all, and "" writes
  // the class key alone. The table borrows the text of junk and noEntryPoint, which must outlive
  // it.
  struct Case {
    const char* what;
    bool withServerKey;
    const char* modulePath;  // null: no default value
    HRESULT expected;
  };
  const Case cases[] = {
      {"no class key", false, nullptr, REGDB_E_CLASSNOTREG},
      {"class key without InprocServer32", false, "", REGDB_E_CLASSNOTREG},
      {"InprocServer32 without a path", true, nullptr, REGDB_E_CLASSNOTREG},
      {"empty path", true, "", E_ACCESSDENIED},
      {"missing module", true, "C:\\no such folder\\engine.dll", E_ACCESSDENIED},
      {"a file that is not a module", true, junk.c_str(), E_ACCESSDENIED},
      {"a module without DllGetClassObject", true, noEntryPoint.c_str(), CO_E_DLLNOTFOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without keys, otherwise the path written by the case before would still be
    // found.
    DeleteClassKey(kTestClass);
    if (c.withServerKey) {
      WriteClassKey(classKey, "test class");
      WriteClassKey(serverKey, c.modulePath);
    } else if (c.modulePath) {
      WriteClassKey(classKey, "test class");
    }
    // A non-null start value makes the null check below meaningful: it passes only if the failing
    // call itself clears the pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(platform::GetClassObject(kTestClass, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), c.expected);
    EXPECT_EQ(object, nullptr);
  }
}

TEST_F(ActivationTest, EngineRegistersItselfAndUnregisters) {
  ASSERT_EQ(test::RegisterEngine(), S_OK);
  const std::string serverKey = platform::ClassKeyPath(engine::kEngineClass) + "\\InprocServer32";
  EXPECT_EQ(ReadClassValue(serverKey, nullptr), test::EngineModulePath());
  EXPECT_EQ(ReadClassValue(serverKey, "ThreadingModel"), "Apartment");

  ComPtr<IUnknown> opener;
  EXPECT_EQ(
      platform::GetClassObject(engine::kEngineClass, CLSCTX_INPROC_SERVER, engine::kOpenerInterface, opener.PutVoid()),
      S_OK);
  EXPECT_TRUE(opener);
  // Emptied before the second request, so that the check after the refusal cannot see the first
  // pointer.
  opener.Reset();

  ASSERT_EQ(test::UnregisterEngine(), S_OK);
  EXPECT_EQ(ReadClassValue(serverKey, nullptr), "<no key>");
  EXPECT_EQ(
      platform::GetClassObject(engine::kEngineClass, CLSCTX_INPROC_SERVER, engine::kOpenerInterface, opener.PutVoid()),
      REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(opener);
  // Puts back the registration this test took away.
  ASSERT_EQ(test::RegisterEngine(), S_OK);
}

TEST_F(ActivationTest, UnusedModulesAreUnloadedOnlyWhenNothingIsAlive) {
  ASSERT_EQ(test::RegisterEngine(), S_OK);
  // Drops a module left loaded by an earlier test, so that the loaded state seen next comes from
  // this test's own request.
  platform::FreeUnusedLibraries();
  ComPtr<IUnknown> opener;
  ASSERT_EQ(
      platform::GetClassObject(engine::kEngineClass, CLSCTX_INPROC_SERVER, engine::kOpenerInterface, opener.PutVoid()),
      S_OK);
  EXPECT_TRUE(test::EngineLoaded());

  // An object of the module is alive: it stays, and the object still answers.
  platform::FreeUnusedLibraries();
  EXPECT_TRUE(test::EngineLoaded());
  ComPtr<IUnknown> again;
  EXPECT_EQ(opener->QueryInterface(IID_IUnknown, again.PutVoid()), S_OK);
  // Both pointers hold references into the module. Either one left set would keep it loaded
  // through the freeing call below.
  again.Reset();

  opener.Reset();
  platform::FreeUnusedLibraries();
  EXPECT_FALSE(test::EngineLoaded());

  // Loaded anew on the next request.
  EXPECT_EQ(
      platform::GetClassObject(engine::kEngineClass, CLSCTX_INPROC_SERVER, engine::kOpenerInterface, opener.PutVoid()),
      S_OK);
  EXPECT_TRUE(test::EngineLoaded());
}

}  // namespace
}  // namespace zx
