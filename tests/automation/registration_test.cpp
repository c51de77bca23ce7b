// Self-registration of the module through its own entry points: the class
// entries below HKEY_CLASSES_ROOT, the type library's entries as the
// platform writes them, and their removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/class_table.h"
#include "objects/interface_tables.h"
#include "platform/activation.h"
#include "tests/automation/component_module.h"
#include "tests/support/registry_seed.h"

#if defined(_WIN32)
#include "platform/strings.h"
#endif

namespace zx {
namespace {

// Checks the registry after the module has registered itself, which the fixture's SetUp has done
// before each test body starts. The first two tests compare the entries for classes, type library
// and interfaces with literal values, so a changed identifier or name in the component shows up
// here. The other two change the registry themselves and call RegisterServerModule again, to see
// that registering replaces old content and that unregistering removes the component's entries but
// leaves a foreign class.
const std::string kLibrary = "{76D710D1-4666-4506-B09F-5ADCA3445E89}";
const std::string kMarshaler = "{00020424-0000-0000-C000-000000000046}";

// Reads a string below HKEY_CLASSES_ROOT; an empty name means the key's default value. A missing
// key gives a marker with its path, so it cannot pass for a key whose value is empty and the
// failure message tells which key was absent.
std::string Value(const std::string& path, const std::string& name = "") {
  if (!test::KeyExists(HKEY_CLASSES_ROOT, path)) return "<no key " + path + ">";
  return test::GetString(HKEY_CLASSES_ROOT, path, name);
}

class RegistrationTest : public test::RegisteredComponentTest {};

TEST_F(RegistrationTest, ClassEntries) {
  struct Expected {
    // The progId carries the version number and the independent one does not; CurVer below the
    // second must lead to the first.
    std::string clsid, progId, independent, description;
  };
  const Expected classes[] = {
      {"{5594913E-28DA-47B3-AD2E-7EF78DF82AB2}", "ZexEDBase.ZexEDBases.1", "ZexEDBase.ZexEDBases",
       "ZexEDBases Class"},
      {"{A1DD44D9-8582-4E46-BF9B-8C0DFBC93EDC}", "ZexEDBase.EDBase.1", "ZexEDBase.EDBase", "EDBase Class"},
      {"{918795F9-7C72-4E35-B35A-B4754CA70D36}", "ZexEDBase.EDBaseDirection.1", "ZexEDBase.EDBaseDirection",
       "EDBaseDirection Class"},
  };
  for (const Expected& c : classes) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(Value(c.progId), c.description);
    EXPECT_EQ(Value(c.progId + "\\CLSID"), c.clsid);
    EXPECT_EQ(Value(c.independent), c.description);
    EXPECT_EQ(Value(c.independent + "\\CLSID"), c.clsid);
    EXPECT_EQ(Value(c.independent + "\\CurVer"), c.progId);
    // The links are checked in both directions: each ProgID leads to the CLSID, and the CLSID key
    // names both ProgIDs.
    const std::string key = "CLSID\\" + c.clsid;
    EXPECT_EQ(Value(key), c.description);
    EXPECT_EQ(Value(key + "\\ProgID"), c.progId);
    EXPECT_EQ(Value(key + "\\VersionIndependentProgID"), c.independent);
    EXPECT_TRUE(test::KeyExists(HKEY_CLASSES_ROOT, key + "\\Programmable"));
    EXPECT_EQ(Value(key + "\\InprocServer32"), test::ComponentModulePath());
    EXPECT_EQ(Value(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(Value(key + "\\TypeLib"), kLibrary);

    // Beyond the raw keys, the platform's own lookup must turn both forms of the name into the
    // same class identifier.
    CLSID found = GUID_NULL;
    EXPECT_EQ(platform::ClassIdFromProgId(c.independent, &found), S_OK);
    EXPECT_EQ(platform::GuidText(found), c.clsid);
    EXPECT_EQ(platform::ClassIdFromProgId(c.progId, &found), S_OK);
    EXPECT_EQ(platform::GuidText(found), c.clsid);
  }
  CLSID none = GUID_NULL;
  EXPECT_EQ(platform::ClassIdFromProgId("ZexEDBase.NoSuchClass", &none), CO_E_CLASSSTRING);
}

TEST_F(RegistrationTest, TypeLibraryEntries) {
  const std::string version = "TypeLib\\" + kLibrary + "\\1.0";
  EXPECT_EQ(Value(version), "ZexEDBase 1.0 Type Library");
  // Under the module's own system kind: the 32-bit and the 64-bit build
  // each register theirs.
  const std::string kind = sizeof(void*) == 8 ? "win64" : "win32";
  EXPECT_EQ(Value(version + "\\409\\" + kind), test::ComponentModulePath());
  EXPECT_EQ(Value(version + "\\FLAGS"), "8");
  const std::string module = test::ComponentModulePath();
  EXPECT_EQ(Value(version + "\\HELPDIR"), module.substr(0, module.find_last_of('\\')));
  const std::pair<const char*, const char*> dual[] = {
      {"{439EA9C9-5EF4-4F6F-800D-754FE33D6EB7}", "IZexEDBases"},
      {"{17B4539A-0420-44C7-BA6B-61DEE37928C3}", "IEDBase"},
      {"{CBAB7CFA-AF98-4999-B5DF-379E6F3314C4}", "IEDBaseDirection"},
      {"{4A90055B-AF99-4CC3-803D-58B0BD92847A}", "DZexEDBasesEvents"},
  };
  for (const auto& [iid, name] : dual) {
    const std::string key = std::string("Interface\\") + iid;
    EXPECT_EQ(Value(key), name);
    EXPECT_EQ(Value(key + "\\ProxyStubClsid"), kMarshaler);
    EXPECT_EQ(Value(key + "\\ProxyStubClsid32"), kMarshaler);
    EXPECT_EQ(Value(key + "\\TypeLib"), kLibrary);
    EXPECT_EQ(Value(key + "\\TypeLib", "Version"), "1.0");
  }
  // The progress interface is not dispatchable: the platform registers no
  // entry for it.
  EXPECT_FALSE(test::KeyExists(HKEY_CLASSES_ROOT, "Interface\\{70255BA9-2682-4DBC-9A9A-3BAF53B857FC}"));
}

TEST_F(RegistrationTest, ClassKeyIsWrittenAfresh) {
  const std::string key = "CLSID\\{A1DD44D9-8582-4E46-BF9B-8C0DFBC93EDC}";
  // Two kinds of leftover are planted: a subkey that registration does not write, and a value
  // inside Programmable, which it does write. The second would survive if registration only added
  // missing keys and did not clear the old ones.
  test::SetString(HKEY_CLASSES_ROOT, key + "\\Stale", "", "left over");
  test::SetString(HKEY_CLASSES_ROOT, key + "\\Programmable", "Stale", "left over");
  // A second registration over the one from SetUp, with no unregistering in between.
  ASSERT_EQ(platform::RegisterServerModule(test::ComponentModulePath()), S_OK);
  EXPECT_FALSE(test::KeyExists(HKEY_CLASSES_ROOT, key + "\\Stale"));
  DWORD type = 0;
  std::vector<std::uint8_t> bytes;
  // The Programmable key itself must exist again, so the check is for the value: GetValue has to
  // find none.
  EXPECT_FALSE(test::GetValue(HKEY_CLASSES_ROOT, key + "\\Programmable", "Stale", type, bytes));
  EXPECT_EQ(Value(key + "\\InprocServer32"), test::ComponentModulePath());
}

TEST_F(RegistrationTest, UnregisteringRemovesEveryEntry) {
  test::SetString(HKEY_CLASSES_ROOT, "CLSID\\{5A5E0002-1234-4321-9ABC-DEF012345678}", "", "another class");
  ASSERT_EQ(platform::RegisterServerModule(test::ComponentModulePath(), true), S_OK);
  for (const component::ClassEntry& entry : component::ClassTable()) {
    EXPECT_FALSE(test::KeyExists(HKEY_CLASSES_ROOT, entry.progId)) << entry.progId;
    EXPECT_FALSE(test::KeyExists(HKEY_CLASSES_ROOT, entry.independentProgId)) << entry.independentProgId;
    EXPECT_FALSE(test::KeyExists(HKEY_CLASSES_ROOT, platform::ClassKeyPath(*entry.clsid))) << entry.description;
  }
  EXPECT_FALSE(test::KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\" + kLibrary));
  EXPECT_FALSE(test::KeyExists(HKEY_CLASSES_ROOT, "Interface\\{17B4539A-0420-44C7-BA6B-61DEE37928C3}"));
  // The classes' common key and other classes stay.
  EXPECT_EQ(Value("CLSID\\{5A5E0002-1234-4321-9ABC-DEF012345678}"), "another class");
  test::DeleteTree(HKEY_CLASSES_ROOT, "CLSID\\{5A5E0002-1234-4321-9ABC-DEF012345678}");

  // Once more: nothing is left to remove, and that is no failure.
  EXPECT_EQ(platform::RegisterServerModule(test::ComponentModulePath(), true), S_OK);
  ASSERT_EQ(platform::RegisterServerModule(test::ComponentModulePath()), S_OK);
  EXPECT_EQ(Value("ZexEDBase.ZexEDBases\\CurVer"), "ZexEDBase.ZexEDBases.1");
}

#if defined(_WIN32)
// The other bitness's view of HKEY_CLASSES_ROOT, 0 when this process has none.
REGSAM OtherView() {
#if defined(_WIN64)
  return KEY_WOW64_32KEY;
#else
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64 ? KEY_WOW64_64KEY : 0;
#endif
}

std::wstring Wide(const std::string& text) {
  const std::u16string wide = platform::ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

// The ProgIDs' keys are one for both bitnesses: unregistering one build
// leaves them while the other's view still names a module for the class,
// however long its path.
TEST_F(RegistrationTest, ProgIdsStayWhileTheOtherBitnessServesTheClass) {
  const REGSAM other = OtherView();
  if (!other) GTEST_SKIP() << "this process has no other bitness's view of the registry";
  const component::ClassEntry& entry = component::ClassTable().front();
  const std::wstring guid = Wide(platform::GuidText(*entry.clsid));
  const std::wstring key = L"CLSID\\" + guid + L"\\InprocServer32";
  HKEY found = nullptr;
  ASSERT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | other, &found))
      << "the other bitness's view of this prefix already registers the class";
  const std::wstring module = L"C:\\" + std::wstring(1500, L'x') + L"\\zexedbase.dll";
  HKEY created = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE | other,
                                           nullptr, &created, nullptr));
  const LONG written = RegSetValueExW(created, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                                      static_cast<DWORD>((module.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(created);
  ASSERT_EQ(ERROR_SUCCESS, written);

  EXPECT_EQ(platform::RegisterServerModule(test::ComponentModulePath(), true), S_OK);
  EXPECT_TRUE(test::KeyExists(HKEY_CLASSES_ROOT, entry.progId));
  EXPECT_TRUE(test::KeyExists(HKEY_CLASSES_ROOT, entry.independentProgId));
  EXPECT_FALSE(test::KeyExists(HKEY_CLASSES_ROOT, platform::ClassKeyPath(*entry.clsid)));

  HKEY classes = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_ALL_ACCESS | other, &classes));
  const LONG deleted = RegDeleteTreeW(classes, guid.c_str());
  RegCloseKey(classes);
  EXPECT_EQ(ERROR_SUCCESS, deleted);
  ASSERT_EQ(platform::RegisterServerModule(test::ComponentModulePath()), S_OK);
}
#endif

}  // namespace
}  // namespace zx
