// Registry and disk failures in the middle of AddBase and RemoveBase: the
// call answers the failure, and what it leaves is harmless: never a
// registered base whose folder is missing, never a folder deleted under a
// base that stays listed.
#include <gtest/gtest.h>

#include <functional>

#include "platform/bstr.h"
#include "tests/support/edit_machine.h"
#include "tests/support/faulty_files.h"
#include "tests/support/faulty_registry.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"

namespace zx::test {
namespace {

constexpr LONG kDiskFull = 112;  // ERROR_DISK_FULL
const std::string kNewUuid = "{12345678-9ABC-4DEF-8123-456789ABCDEF}";

// Every new base gets the same identifier, so that a test can look for what
// a failed call may have left.
HRESULT FixedGuid(GUID* guid) {
  *guid = {0x12345678, 0x9ABC, 0x4DEF, {0x81, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  return S_OK;
}

class EditFaultsTest : public EditMachine {
 protected:
  // AddBase of a base named "New" through the faulty platform; the faults
  // are set once the catalogue is loaded.
  HRESULT AddThrough(FaultyRegistry& registry, FaultyFiles& files, LONG isPublic,
                     const std::function<void()>& faults) {
    catalogue::Environment environment{&registry, &files};
    environment.newGuid = &FixedGuid;
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue(environment);
    EnterEditMode(*catalogue);
    faults();
    Bstr name("New");
    ComPtr<IUnknown> base;
    const HRESULT status = catalogue->AddBase(name.Get(), isPublic, base.Put());
    EXPECT_EQ(catalogue->State().bases.size(), SUCCEEDED(status) ? 2u : 1u);
    EXPECT_EQ(bool(base), SUCCEEDED(status));
    // Out of edit mode before the release, which would otherwise write the
    // edit user's entry of "Users.dat" into the bases folder.
    Bstr user("editor");
    catalogue->SetEditMode(user.Get(), 0);
    return status;
  }
  std::string BaseKey(const std::string& uuid) const { return kBasesKey + "\\" + uuid; }
  // Nothing of the new base anywhere: no key under either root, no folder,
  // and the next catalogue lists only the system base.
  void ExpectNothingLeft(const std::string& what) {
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, BaseKey(kNewUuid))) << what;
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, BaseKey(kNewUuid))) << what;
    EXPECT_FALSE(FolderExists(FolderOf(kNewUuid))) << what;
    EXPECT_EQ(NewCatalogue()->State().bases.size(), 1u) << what;
  }
};

TEST_F(EditFaultsTest, ARegistryFailureAtAnyWriteOfAddBaseIsAnsweredAndTakenBack) {
  // The writes one AddBase makes on this machine, counted once.
  int writes[2] = {0, 0};
  {
    FaultyRegistry counting;
    FaultyFiles files;
    ASSERT_EQ(AddThrough(counting, files, 1, [] {}), S_OK);
    writes[0] = counting.Calls(RegistryCall::CreateKey);
    writes[1] = counting.Calls(RegistryCall::SetValue);
    ASSERT_GT(writes[0], 1);
    ASSERT_GT(writes[1], 3);
  }
  const RegistryCall kinds[2] = {RegistryCall::CreateKey, RegistryCall::SetValue};
  for (int kind = 0; kind < 2; ++kind) {
    for (int nth = 1; nth <= writes[kind]; ++nth) {
      for (const LONG failure : {ERROR_ACCESS_DENIED, kDiskFull}) {
        SetUp();
        const std::string what = "write " + std::to_string(kind) + "/" + std::to_string(nth) + " fails with " +
                                 std::to_string(failure);
        FaultyRegistry registry;
        FaultyFiles files;
        EXPECT_EQ(AddThrough(registry, files, 1, [&] { registry.FailCall(kinds[kind], nth, failure); }),
                  HRESULT_FROM_WIN32(failure))
            << what;
        EXPECT_EQ(registry.InjectedFailures(), 1) << what;
        ExpectNothingLeft(what);
      }
    }
  }
}

TEST_F(EditFaultsTest, OnADiskThatStaysFullAnAddBaseLeavesNothingListed) {
  // The disk refuses the taking back too: what is left is never listed.
  for (const RegistryCall kind : {RegistryCall::CreateKey, RegistryCall::SetValue}) {
    for (int nth = 1;; ++nth) {
      SetUp();
      const std::string what = "from write " + std::to_string(static_cast<int>(kind)) + "/" + std::to_string(nth);
      FaultyRegistry registry;
      FaultyFiles files;
      const HRESULT status = AddThrough(registry, files, 0, [&] {
        registry.FailCall(kind, nth, kDiskFull, FaultyRegistry::kEveryCall);
        // Nor can anything be deleted any more.
        registry.FailCall(RegistryCall::DeleteKey, 1, kDiskFull, FaultyRegistry::kEveryCall);
        registry.FailCall(RegistryCall::DeleteValue, 1, kDiskFull, FaultyRegistry::kEveryCall);
      });
      if (SUCCEEDED(status)) break;
      EXPECT_EQ(status, HRESULT_FROM_WIN32(kDiskFull)) << what;
      EXPECT_EQ(NewCatalogue()->State().bases.size(), 1u) << what;
    }
  }
}

TEST_F(EditFaultsTest, AStoreThatRefusesTheRootRegistersNothing) {
  // A user who may not write below HKEY_LOCAL_MACHINE adds a public base.
  FaultyRegistry registry;
  FaultyFiles files;
  EXPECT_EQ(AddThrough(registry, files, 1,
                       [&] { registry.RefusePath("HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\ZEXT6"); }),
            HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  ExpectNothingLeft("refused root");
  EXPECT_TRUE(FolderExists(SystemFolder()));
}

TEST_F(EditFaultsTest, DiskFailuresInAddBase) {
  struct Case {
    const char* what;
    std::function<void(FaultyFiles&)> fault;
    HRESULT status;
  };
  const Case cases[] = {
      {"the base folder cannot be made", [](FaultyFiles& f) { f.RefusePath("\\Bases\\{"); },
       HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
      {"a full disk", [](FaultyFiles& f) { f.RefusePath("\\Bases\\{", kDiskFull); }, HRESULT_FROM_WIN32(kDiskFull)},
      // The base folder then has no parent.
      {"the bases folder cannot be made",
       [](FaultyFiles& f) { f.FailCall(FileCall::MakeFolder, 1, ERROR_ACCESS_DENIED); },
       HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
  };
  for (const Case& c : cases) {
    SetUp();
    FaultyRegistry registry;
    FaultyFiles files;
    EXPECT_EQ(AddThrough(registry, files, 0, [&] { c.fault(files); }), c.status) << c.what;
    EXPECT_GT(files.InjectedFailures(), 0) << c.what;
    // Nothing registered: a base without its folder is never listed.
    ExpectNothingLeft(c.what);
  }
}

TEST_F(EditFaultsTest, FailuresInRemoveBase) {
  const std::string uuid = "{99999999-0000-0000-0000-000000000009}";
  struct Case {
    const char* what;
    std::function<void(FaultyRegistry&, FaultyFiles&)> fault;
    HRESULT status;
    bool stays;        // the base keeps its keys and its place in the catalogue
    bool fileLeft;     // the direction's file survives, with its folders
    bool folderWhole;  // nothing in the folder was deleted
    std::size_t directions = 1;  // listed next time, when the base stays
  };
  const Case cases[] = {
      {"a file cannot be deleted", [](FaultyRegistry&, FaultyFiles& f) { f.RefusePath("gendict.er"); },
       HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), false, true, false},
      {"the folder cannot be listed", [&](FaultyRegistry&, FaultyFiles& f) { f.RefusePath(uuid + "\\*.*"); },
       HRESULT_FROM_WIN32(ERROR_DIR_NOT_EMPTY), false, true, true},
      // The keys go first: while they cannot, the folder is not touched.
      {"the base's keys are refused", [&](FaultyRegistry& r, FaultyFiles&) { r.RefusePath(uuid); },
       HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), true, true, true},
      {"the first direction key cannot be deleted",
       [](FaultyRegistry& r, FaultyFiles&) { r.FailCall(RegistryCall::DeleteKey, 1, ERROR_ACCESS_DENIED); },
       HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), true, true, true},
      {"the base key cannot be deleted on a full disk",
       [](FaultyRegistry& r, FaultyFiles&) { r.FailCall(RegistryCall::DeleteKey, 2, kDiskFull, FaultyRegistry::kEveryCall); },
       HRESULT_FROM_WIN32(kDiskFull), true, true, true, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    SeedBaseWithFolder(true, uuid, "Doomed");
    WriteFile(FolderOf(uuid) + "\\top.dat", "bytes");
    FaultyRegistry registry;
    FaultyFiles files;
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue({&registry, &files});
    EnterEditMode(*catalogue);
    c.fault(registry, files);
    EXPECT_EQ(catalogue->RemoveBase(*Variant::AdoptBstr(platform::ToBstr("Doomed"))), c.status) << c.what;
    EXPECT_GT(registry.InjectedFailures() + files.InjectedFailures(), 0) << c.what;
    EXPECT_EQ(catalogue->State().IndexOfName("Doomed") != -1, c.stays) << c.what;
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, BaseKey(uuid)), c.stays) << c.what;
    EXPECT_EQ(FileExists(FolderOf(uuid) + "\\er\\gendict.er"), c.fileLeft) << c.what;
    EXPECT_EQ(FolderExists(FolderOf(uuid)), c.fileLeft) << c.what;
    EXPECT_EQ(FileExists(FolderOf(uuid) + "\\top.dat"), c.folderWhole) << c.what;
    // A base listed next time has all its files.
    ComPtr<component::CatalogueObject> next = NewCatalogue();
    const long again = next->State().IndexOfName("Doomed");
    EXPECT_EQ(again != -1, c.stays) << c.what;
    if (again > 0) {
      EXPECT_EQ(next->State().bases[static_cast<std::size_t>(again)].directions.size(), c.directions) << c.what;
    }
  }
}

TEST_F(EditFaultsTest, ARemovalOnAFullDiskSaysSoAndLeavesTheBaseWhole) {
  // The disk refuses the first key deletion, below a direction key with a
  // subkey of its own: the answer is the full disk, not the key that still
  // has subkeys, and the base stays listed whole with its folder.
  const std::string uuid = "{99999999-0000-0000-0000-000000000009}";
  SeedBaseWithFolder(true, uuid, "Doomed");
  SetDword(HKEY_LOCAL_MACHINE, BaseKey(uuid) + "\\Directions\\EngRus\\Options", "Level", 3);
  FaultyRegistry registry;
  FaultyFiles files;
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue({&registry, &files});
  EnterEditMode(*catalogue);
  registry.FailCall(RegistryCall::DeleteKey, 1, kDiskFull);
  EXPECT_EQ(catalogue->RemoveBase(*Variant::AdoptBstr(platform::ToBstr("Doomed"))), HRESULT_FROM_WIN32(kDiskFull));
  EXPECT_EQ(registry.InjectedFailures(), 1);
  EXPECT_TRUE(FileExists(FolderOf(uuid) + "\\er\\gendict.er"));
  ComPtr<component::CatalogueObject> next = NewCatalogue();
  const long again = next->State().IndexOfName("Doomed");
  ASSERT_GT(again, 0);
  const catalogue::BaseRecord& listed = next->State().bases[static_cast<std::size_t>(again)];
  EXPECT_EQ(listed.basePath, FolderOf(uuid));
  ASSERT_EQ(listed.directions.size(), 1u);
  EXPECT_EQ(listed.directions[0].prefix, "er");
  Bstr user("editor");
  catalogue->SetEditMode(user.Get(), 0);
}

}  // namespace
}  // namespace zx::test
