// A catalogue that could not read the registry whole, or that finds no
// installed system, makes nothing: the failure is kept with the root it
// happened under, and the operations that make folders or remove bases
// refuse with it instead of working from a catalogue read in part or
// making folders relative to the current folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/creating.h"
#include "platform/bstr.h"
#include "platform/variant.h"
#include "tests/support/edit_machine.h"
#include "tests/support/faulty_registry.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"
#include "tests/support/sandbox.h"
#include "users/users_list_view.h"

namespace zx::test {
namespace {

namespace fs = std::filesystem;

const std::string kPublic = "{AAAAAAAA-0000-0000-0000-000000000001}";
const std::string kPrivate = "{AAAAAAAA-0000-0000-0000-000000000002}";

std::vector<std::string> Entries(const std::string& nativeFolder) {
  std::vector<std::string> names;
  std::error_code failed;
  for (const auto& entry : fs::directory_iterator(nativeFolder, failed)) names.push_back(entry.path().filename().string());
  return names;
}

class UnloadedCatalogueTest : public EditMachine {
 protected:
  void SetUp() override {
    EditMachine::SetUp();
    SeedBaseWithFolder(true, kPublic, "Public");
    SeedBaseWithFolder(false, kPrivate, "Private");
    previous_ = fs::current_path();
    UseWorkFolder();
  }
  void TearDown() override { fs::current_path(previous_); }

  // The process works in an empty folder of its own, which must stay empty.
  void UseWorkFolder() {
    workFolder_ = ScratchFolderNative() + "/work";
    fs::create_directories(workFolder_);
    fs::current_path(workFolder_);
  }

  catalogue::Environment WithFaults() { return {&faulty_, &platform::SystemFileSystem()}; }

  // Everything a refused operation could have made.
  struct Made {
    std::vector<std::string> publicKeys, privateKeys, basesFolder, workFolder, publicFolder;
    bool operator==(const Made&) const = default;
  };
  Made WhatIsMade() const {
    return {SubkeyNames(HKEY_LOCAL_MACHINE, kBasesKey), SubkeyNames(HKEY_CURRENT_USER, kBasesKey),
            Entries(platform::NativePath(BasesFolder())), Entries(workFolder_),
            Entries(platform::NativePath(FolderOf(kPublic)))};
  }

  // AddBase (public and private), AddDirection, the users-list operations
  // (AddAllBases, LoadUserBases) and, when asked, RemoveBase answer
  // `expected` and leave everything as it was.
  void ExpectNothingMade(component::CatalogueObject& catalogue, HRESULT expected, const std::string& what,
                         bool removeRefused) {
    const Made before = WhatIsMade();
    EnterEditMode(catalogue);
    for (LONG isPublic : {1, 0}) {
      Bstr name(std::string("New"));
      ComPtr<IUnknown> added;
      EXPECT_EQ(expected, catalogue.AddBase(name.Get(), isPublic, added.Put())) << what;
      EXPECT_FALSE(added) << what;
    }
    SHORT count = 0;
    ASSERT_EQ(S_OK, catalogue.get_Count(&count));
    EXPECT_EQ(expected, catalogue.AddAllBases()) << what;
    Bstr user(std::string("anna"));
    EXPECT_EQ(expected, catalogue.LoadUserBases(user.Get())) << what;
    SHORT after = 0;
    ASSERT_EQ(S_OK, catalogue.get_Count(&after));
    EXPECT_EQ(count, after) << what;
    if (count > 1) {
      ComPtr<IEDBase> base = BaseAt(catalogue, Variant::I4(count - 1));
      ASSERT_TRUE(base) << what;
      ComPtr<IUnknown> direction;
      EXPECT_EQ(expected, base->AddDirection(0x1B, nullptr, 0, direction.Put())) << what;
      if (removeRefused) {
        EXPECT_EQ(expected, catalogue.RemoveBase(*Variant::I4(count - 1))) << what;
      }
    }
    EXPECT_TRUE(before == WhatIsMade()) << what;
  }

  FaultyRegistry faulty_;
  std::string workFolder_;
  fs::path previous_;
};

TEST_F(UnloadedCatalogueTest, RegistryFailureWhileLoadingIsKeptWithItsRoot) {
  struct Case {
    const char* what;
    std::function<void(FaultyRegistry&)> fault;
    LONG error;
    HKEY root;
  };
  const Case cases[] = {
      {"system base's key damaged",
       [](FaultyRegistry& f) { f.RefusePath("HKEY_LOCAL_MACHINE\\" + kSystemKey, ERROR_REGISTRY_CORRUPT); },
       ERROR_REGISTRY_CORRUPT, HKEY_LOCAL_MACHINE},
      {"public bases unreadable",
       [](FaultyRegistry& f) { f.RefusePath("HKEY_LOCAL_MACHINE\\" + kBasesKey, ERROR_REGISTRY_IO_FAILED); },
       ERROR_REGISTRY_IO_FAILED, HKEY_LOCAL_MACHINE},
      {"private bases unreadable",
       [](FaultyRegistry& f) { f.RefusePath("HKEY_CURRENT_USER\\" + kBasesKey, ERROR_REGISTRY_CORRUPT); },
       ERROR_REGISTRY_CORRUPT, HKEY_CURRENT_USER},
      {"one direction's key refused",
       [](FaultyRegistry& f) { f.RefusePath(kBasesKey + "\\" + kPrivate + "\\Directions\\EngRus", ERROR_ACCESS_DENIED); },
       ERROR_ACCESS_DENIED, HKEY_CURRENT_USER},
      {"the first value read fails",
       [](FaultyRegistry& f) { f.FailCall(RegistryCall::QueryValue, 1, ERROR_REGISTRY_IO_FAILED); },
       ERROR_REGISTRY_IO_FAILED, HKEY_LOCAL_MACHINE},
      {"an enumeration fails half way",
       [](FaultyRegistry& f) { f.FailCall(RegistryCall::EnumKey, 2, ERROR_REGISTRY_CORRUPT); },
       ERROR_REGISTRY_CORRUPT, HKEY_LOCAL_MACHINE},
  };
  for (const Case& c : cases) {
    faulty_.ClearFaults();
    c.fault(faulty_);
    catalogue::Catalogue catalogue(WithFaults());
    catalogue.Load();
    EXPECT_EQ(HRESULT_FROM_WIN32(c.error), catalogue.Failure().status) << c.what;
    EXPECT_EQ(c.root, catalogue.Failure().root) << c.what;
    EXPECT_EQ(HRESULT_FROM_WIN32(c.error), catalogue::CheckBasesFolder(catalogue)) << c.what;
  }

  // Read whole, and an empty machine: no failure; keys that are missing
  // read as empty.
  faulty_.ClearFaults();
  catalogue::Catalogue whole(WithFaults());
  whole.Load();
  EXPECT_EQ(S_OK, whole.Failure().status);
  EXPECT_EQ(3u, whole.bases.size());
  fs::current_path(previous_);
  FreshMachine();
  UseWorkFolder();
  catalogue::Catalogue empty(WithFaults());
  empty.Load();
  EXPECT_EQ(S_OK, empty.Failure().status);
  EXPECT_EQ(catalogue::kNoInstalledSystem, catalogue::CheckBasesFolder(empty));
}

TEST_F(UnloadedCatalogueTest, CatalogueReadInPartMakesAndRemovesNothing) {
  // The private bases cannot be read; the system and public bases can.
  faulty_.RefusePath("HKEY_CURRENT_USER\\" + kBasesKey, ERROR_REGISTRY_CORRUPT);
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue(WithFaults());
  ASSERT_TRUE(catalogue);
  faulty_.ClearFaults();  // what the catalogue read stays as it was read
  ExpectNothingMade(*catalogue, HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT), "private bases unreadable", true);
}

TEST_F(UnloadedCatalogueTest, WithoutAnInstalledSystemNoFolderIsMadeAnywhere) {
  struct Case {
    const char* what;
    std::function<void()> uninstall;
  };
  const Case cases[] = {
      {"system base's key missing", [] { DeleteTree(HKEY_LOCAL_MACHINE, kSystemKey); }},
      {"system base's folder empty", [] { SetString(HKEY_LOCAL_MACHINE, kSystemKey + "\\Directions", "EdBasePath", ""); }},
      {"system base's folder relative",
       [] { SetString(HKEY_LOCAL_MACHINE, kSystemKey + "\\Directions", "EdBasePath", "Zexed\\EDBase"); }},
      {"system base's folder a bare name",
       [] { SetString(HKEY_LOCAL_MACHINE, kSystemKey + "\\Directions", "EdBasePath", "EDBase"); }},
  };
  for (const Case& c : cases) {
    fs::current_path(previous_);  // the sandbox is made afresh, the work folder with it
    EditMachine::SetUp();
    SeedBaseWithFolder(true, kPublic, "Public");
    UseWorkFolder();
    c.uninstall();
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(S_OK, catalogue->State().Failure().status) << c.what;
    ExpectNothingMade(*catalogue, catalogue::kNoInstalledSystem, c.what, false);
    EXPECT_EQ(catalogue::kNoInstalledSystem, users::ViewUsersList(catalogue->State(), "Users.dat").opened) << c.what;
    // The final release in edit mode writes no users list anywhere.
    catalogue.Reset();
    EXPECT_TRUE(Entries(workFolder_).empty()) << c.what;
  }
}

}  // namespace
}  // namespace zx::test
