// Registry failures below the catalogue: loading goes on where it can; a
// change answers the failure and leaves the record as the registry has it.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "catalogue/registry_key.h"
#include "component/catalogue_object.h"
#include "tests/support/faulty_registry.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"

namespace zx::catalogue {
namespace {

using test::FaultyRegistry;
using test::RegistryCall;

const char* kUuid = "{DDDDDDDD-0000-0000-0000-000000000004}";
const std::string kBaseKey = std::string("SOFTWARE\\Corvane\\ZEXT6\\Zext ED\\Bases\\") + kUuid;

// The faults act only on code that is handed the faulty registry. The seeding and checking helpers
// are not given it, so they show what the registry really holds even while a path is refused.
class RegistryFaultsTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Gives every test the system base at index 0 and one public base at index 1 with the
    // directions "a" and "b".
    test::SeedSystemBase("System", "C:\\S", "C:\\S\\F", {{"1", "One", "on", "1", "g1", -1}});
    test::SeedBase(true, kUuid, "Base", "C:\\B", {{"a", "A", "pa", "A", "ga", 1}, {"b", "B", "pb", "B", "gb", 2}});
  }
  // Only the registry is replaced; the file system is the real one. The environment points at the
  // fixture's member, so a catalogue made from it must not be used after the fixture is gone.
  Environment WithFaults() { return {&faulty, &platform::SystemFileSystem()}; }

  FaultyRegistry faulty;
};

TEST_F(RegistryFaultsTest, AnUnreadableDirectionIsLeftOutAndTheFailureKept) {
  faulty.RefusePath(kBaseKey + "\\Directions\\a", ERROR_ACCESS_DENIED);
  Catalogue catalogue(WithFaults());
  catalogue.Load();
  ASSERT_EQ(catalogue.bases.size(), 2u);
  const BaseRecord& base = catalogue.bases[1];
  // Without its "Prefix" read there is no telling whether it is whole.
  ASSERT_EQ(base.directions.size(), 1u);
  // "b" is enumerated after the refused "a", so its presence shows that loading went on.
  EXPECT_EQ(base.directions[0].name, "B");
  EXPECT_EQ(catalogue.Failure().status, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_GT(faulty.InjectedFailures(), 0);
}

TEST_F(RegistryFaultsTest, AFailedRenameIsReportedAndKeepsTheOldName) {
  // A store that refuses writes, and a full disk.
  for (const LONG failure : {ERROR_ACCESS_DENIED, LONG{112}}) {
    // The fixture's registry serves both turns, so the fault of the first must not linger while
    // the second loads its catalogue.
    faulty.ClearFaults();
    ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue(WithFaults());
    ComPtr<IEDBase> base = test::BaseAt(*catalogue, Variant::I4(1));
    ASSERT_TRUE(base);
    // Armed only once the catalogue is loaded and the base fetched, so that the failure meets the
    // rename.
    faulty.FailCall(RegistryCall::SetValue, 1, failure);
    Bstr name(std::string("Renamed"));
    EXPECT_EQ(base->put_Name(name.Get()), HRESULT_FROM_WIN32(failure));
    // The old name must survive in the base object, the catalogue's state and the registry alike;
    // a record changed before its write succeeded would fail here.
    EXPECT_EQ(test::Text(base.Get(), &IEDBase::get_Name), "Base") << failure;
    EXPECT_EQ(catalogue->State().IndexOfName("Renamed"), -1) << failure;
    EXPECT_EQ(test::GetString(HKEY_LOCAL_MACHINE, kBaseKey, "NAME"), "Base") << failure;
  }
}

TEST_F(RegistryFaultsTest, DeleteKeyStopsAtASubkeyItCannotDelete) {
  test::CreateKey(HKEY_CURRENT_USER, "Software\\ZexedTest\\Tree\\first\\inner");
  test::CreateKey(HKEY_CURRENT_USER, "Software\\ZexedTest\\Tree\\second");
  faulty.RefusePath("Tree\\first\\inner", ERROR_ACCESS_DENIED);
  RegistryKey key(faulty);
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, "Software\\ZexedTest\\Tree", KEY_ALL_ACCESS));
  EXPECT_FALSE(key.DeleteKey(true));
  // It tried once, then gave up on the key itself instead of looping.
  EXPECT_LT(faulty.Calls(RegistryCall::DeleteKey), 5);
  EXPECT_TRUE(test::KeyExists(HKEY_CURRENT_USER, "Software\\ZexedTest\\Tree\\first\\inner"));
  // "second" could have been deleted but comes after "first" in the enumeration, where the
  // deletion stopped.
  EXPECT_TRUE(test::KeyExists(HKEY_CURRENT_USER, "Software\\ZexedTest\\Tree\\second"));
}

TEST_F(RegistryFaultsTest, CopyKeyTreeGoesOnAfterAFailedSubtree) {
  const std::string source = "Software\\ZexedTest\\Source";
  const std::string target = "Software\\ZexedTest\\Target";
  test::SetString(HKEY_CURRENT_USER, source + "\\bad", "v", "1");
  test::SetString(HKEY_CURRENT_USER, source + "\\good", "v", "2");
  // The refusal concerns the target alone: the source stays readable, and "bad" comes before
  // "good", so the copy has to get past the failure.
  faulty.RefusePath("Target\\bad", ERROR_ACCESS_DENIED);
  // The answer is 1 although a subtree is missing, so it does not tell a caller that the copy is
  // complete.
  EXPECT_EQ(CopyKeyTree(source, HKEY_CURRENT_USER, &target, HKEY_CURRENT_USER, faulty), 1);
  EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, target + "\\bad"));
  EXPECT_EQ(test::GetString(HKEY_CURRENT_USER, target + "\\good", "v"), "2");
}

}  // namespace
}  // namespace zx::catalogue
