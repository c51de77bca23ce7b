// Registry and disk failures in the middle of AddBase and RemoveBase: the
// call goes on, nothing is undone, and exactly the steps reached are left.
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

class EditFaultsTest : public EditMachine {
 protected:
  // AddBase of a public base named "New" through the faulty platform.
  HRESULT AddThrough(FaultyRegistry& registry, FaultyFiles& files, catalogue::BaseRecord& added,
                     LONG isPublic = 1) {
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue({&registry, &files});
    EnterEditMode(*catalogue);
    Bstr name("New");
    ComPtr<IUnknown> base;
    const HRESULT status = catalogue->AddBase(name.Get(), isPublic, base.Put());
    EXPECT_TRUE(base);
    EXPECT_EQ(catalogue->State().bases.size(), 2u) << "the base is in the catalogue whatever failed";
    if (catalogue->State().bases.size() == 2) added = catalogue->State().bases[1];
    return status;
  }
  // What the next catalogue object loads of the base, by its identifier.
  const catalogue::BaseRecord* Reloaded(const std::string& uuid) {
    next_ = NewCatalogue();
    for (const catalogue::BaseRecord& base : next_->State().bases)
      if (base.uuid == uuid) return &base;
    return nullptr;
  }
  std::string BaseKey(const std::string& uuid) const { return kBasesKey + "\\" + uuid; }

  ComPtr<component::CatalogueObject> next_;
};

TEST_F(EditFaultsTest, RegistryFailuresInAddBase) {
  // The SetValue calls one AddBase makes on this machine, counted once: the
  // last of them writes "NAME".
  int setValues = 0;
  {
    FaultyRegistry counting;
    FaultyFiles files;
    catalogue::BaseRecord added;
    ASSERT_EQ(AddThrough(counting, files, added), S_OK);
    setValues = counting.Calls(RegistryCall::SetValue);
    ASSERT_GT(setValues, 3);
  }
  struct Case {
    const char* what;
    std::function<void(FaultyRegistry&)> fault;
    bool registered;          // the base key exists afterwards
    std::size_t directions;   // direction subkeys left under its "Directions" key
    const char* name;         // "NAME" as the next catalogue reads it
  };
  const Case cases[] = {
      {"bases key refused under HKEY_LOCAL_MACHINE",
       [](FaultyRegistry& r) { r.RefusePath("HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\ZEXT6"); }, false, 0, ""},
      {"the copy cannot create the base key",
       [](FaultyRegistry& r) { r.FailCall(RegistryCall::CreateKey, 1, ERROR_ACCESS_DENIED); }, false, 0, ""},
      {"the copied direction subkeys cannot be deleted",
       [](FaultyRegistry& r) { r.FailCall(RegistryCall::DeleteKey, 1, ERROR_ACCESS_DENIED); }, true, 2, "New"},
      {"the name cannot be written",
       [&](FaultyRegistry& r) { r.FailCall(RegistryCall::SetValue, setValues, ERROR_ACCESS_DENIED); }, true, 0,
       "Kernel"},  // the system base's own, copied along
  };
  for (const Case& c : cases) {
    SetUp();
    FaultyRegistry registry;
    FaultyFiles files;
    c.fault(registry);
    catalogue::BaseRecord added;
    EXPECT_EQ(AddThrough(registry, files, added), S_OK) << c.what;
    EXPECT_GT(registry.InjectedFailures(), 0) << c.what;
    EXPECT_EQ(added.regKey, BaseKey(added.uuid) + "\\Directions") << c.what;
    EXPECT_TRUE(FolderExists(FolderOf(added.uuid))) << c.what;
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, BaseKey(added.uuid)), c.registered) << c.what;
    const catalogue::BaseRecord* reloaded = Reloaded(added.uuid);
    EXPECT_EQ(reloaded != nullptr, c.registered) << c.what;
    if (!reloaded) continue;
    EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE, added.regKey).size(), c.directions) << c.what;
    EXPECT_EQ(reloaded->directions.size(), c.directions) << c.what;
    EXPECT_EQ(reloaded->basePath, FolderOf(added.uuid)) << c.what;
    EXPECT_EQ(reloaded->name, c.name) << c.what;
  }
}

TEST_F(EditFaultsTest, DiskFailuresInAddBase) {
  struct Case {
    const char* what;
    std::function<void(FaultyFiles&)> fault;
    bool basesFolder;
  };
  const Case cases[] = {
      {"the base folder cannot be made", [](FaultyFiles& f) { f.RefusePath("\\Bases\\{"); }, true},
      {"the bases folder cannot be made", [](FaultyFiles& f) { f.FailCall(FileCall::MakeFolder, 1, ERROR_ACCESS_DENIED); },
       false},
  };
  for (const Case& c : cases) {
    SetUp();
    FaultyRegistry registry;
    FaultyFiles files;
    c.fault(files);
    catalogue::BaseRecord added;
    EXPECT_EQ(AddThrough(registry, files, added, 0), S_OK) << c.what;
    EXPECT_GT(files.InjectedFailures(), 0) << c.what;
    EXPECT_EQ(FolderExists(BasesFolder()), c.basesFolder) << c.what;
    EXPECT_FALSE(FolderExists(FolderOf(added.uuid))) << c.what;
    // Registered all the same, with a folder that is not there.
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, added.regKey, "EdBasePath"), FolderOf(added.uuid)) << c.what;
    const catalogue::BaseRecord* reloaded = Reloaded(added.uuid);
    ASSERT_TRUE(reloaded) << c.what;
    EXPECT_EQ(reloaded->name, "New") << c.what;
  }
}

TEST_F(EditFaultsTest, FailuresInRemoveBase) {
  const std::string uuid = "{99999999-0000-0000-0000-000000000009}";
  struct Case {
    const char* what;
    std::function<void(FaultyRegistry&, FaultyFiles&)> fault;
    bool keysLeft;     // the base key survives, and the base comes back next time
    bool fileLeft;     // the direction's file survives, with its folders
    bool folderWhole;  // nothing in the folder was deleted
  };
  const Case cases[] = {
      {"a file cannot be deleted", [](FaultyRegistry&, FaultyFiles& f) { f.RefusePath("gendict.er"); }, false, true,
       false},
      {"the folder cannot be listed", [&](FaultyRegistry&, FaultyFiles& f) { f.RefusePath(uuid + "\\*.*"); }, false,
       true, true},
      {"the base's keys are refused", [&](FaultyRegistry& r, FaultyFiles&) { r.RefusePath(uuid); }, true, false,
       false},
      {"the first direction key cannot be deleted",
       [](FaultyRegistry& r, FaultyFiles&) { r.FailCall(RegistryCall::DeleteKey, 1, ERROR_ACCESS_DENIED); }, false,
       false, false},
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
    EXPECT_EQ(catalogue->RemoveBase(*Variant::AdoptBstr(platform::ToBstr("Doomed"))), S_OK) << c.what;
    EXPECT_GT(registry.InjectedFailures() + files.InjectedFailures(), 0) << c.what;
    EXPECT_EQ(catalogue->State().IndexOfName("Doomed"), -1) << c.what;
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, BaseKey(uuid)), c.keysLeft) << c.what;
    EXPECT_EQ(FileExists(FolderOf(uuid) + "\\er\\gendict.er"), c.fileLeft) << c.what;
    EXPECT_EQ(FolderExists(FolderOf(uuid)), c.fileLeft) << c.what;
    EXPECT_EQ(FileExists(FolderOf(uuid) + "\\top.dat"), c.folderWhole) << c.what;
    const catalogue::BaseRecord* reloaded = Reloaded(uuid);
    EXPECT_EQ(reloaded != nullptr, c.keysLeft) << c.what;
  }
}

}  // namespace
}  // namespace zx::test
