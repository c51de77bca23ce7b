// RemoveBase on a base whose registered folder is not its own, as a crash
// or another program can leave it: the base's keys go, and the folder stays
// whenever it is a drive's root, the system's, the bases folder, or one that
// another base still names.
#include <gtest/gtest.h>

#include <functional>

#include "catalogue/folder_guard.h"
#include "catalogue/removing.h"
#include "objects/clone_direction.h"
#include "platform/bstr.h"
#include "tests/support/edit_machine.h"
#include "tests/support/faulty_files.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"

namespace zx::test {
namespace {

const std::string kRogue = "{5555AAAA-0000-0000-0000-000000000001}";
const std::string kOther = "{5555BBBB-0000-0000-0000-000000000002}";

class FolderGuardTest : public EditMachine {
 protected:
  void SetUp() override {
    EditMachine::SetUp();
    platform::SystemFileSystem().MakeFolder(BasesFolder());
    platform::SystemFileSystem().MakeFolder(kernel_ + "\\System");
    for (const std::string& folder : {SystemFolder(), kernel_ + "\\System", BasesFolder()})
      WriteFile(folder + "\\keep.dat", "system file");
    platform::SystemFileSystem().MakeFolder(SystemFolder() + "\\er");
    WriteFile(SystemFolder() + "\\er\\gendict.er", "system dictionary");
  }
  // Removes the base named Rogue and checks that it went from the catalogue
  // and the registry.
  void RemoveRogue(component::CatalogueObject& catalogue, bool isPublic, const std::string& what) {
    EXPECT_EQ(catalogue.RemoveBase(*Variant::AdoptBstr(platform::ToBstr("Rogue"))), S_OK) << what;
    EXPECT_EQ(catalogue.State().IndexOfName("Rogue"), -1) << what;
    EXPECT_FALSE(KeyExists(isPublic ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kBasesKey + "\\" + kRogue)) << what;
  }
  void ExpectSystemWhole(const std::string& what) {
    EXPECT_TRUE(FileExists(SystemFolder() + "\\keep.dat")) << what;
    EXPECT_TRUE(FileExists(SystemFolder() + "\\er\\gendict.er")) << what;
    EXPECT_TRUE(FileExists(kernel_ + "\\System\\keep.dat")) << what;
    EXPECT_TRUE(FileExists(BasesFolder() + "\\keep.dat")) << what;
  }
};

TEST_F(FolderGuardTest, FoldersOfTheSystemAndAboveItStay) {
  struct Case {
    const char* what;
    std::function<std::string()> folder;
  };
  const Case cases[] = {
      // What a killed registration used to leave: a copy of the system base's keys.
      {"the system base's folder", [&] { return SystemFolder(); }},
      {"the same, spelt otherwise", [&] { return SystemFolder() + "\\.\\"; }},
      {"climbing back to it", [&] { return BasesFolder() + "\\{X}\\..\\..\\EDBase"; }},
      {"with a trailing dot", [&] { return SystemFolder() + "."; }},
      {"inside it", [&] { return SystemFolder() + "\\er"; }},
      {"above it", [&] { return kernel_; }},
      {"the system files' folder", [&] { return kernel_ + "\\System"; }},
      {"the bases folder", [&] { return BasesFolder(); }},
      {"the bases folder with a separator", [&] { return BasesFolder() + "\\"; }},
      {"a relative path", [] { return std::string("Bases\\{X}"); }},
  };
  for (const Case& c : cases) {
    SetUp();
    SeedBase(true, kRogue, "Rogue", c.folder(), {{"EngRus", "English-Russian", "er", "1A", "General", -1}});
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    EnterEditMode(*catalogue);
    RemoveRogue(*catalogue, true, c.what);
    ExpectSystemWhole(c.what);
  }
}

TEST_F(FolderGuardTest, DriveRootsAndPathsWithoutAPlaceAreNeverDeleted) {
  // Asked of the guard alone: nothing is deleted if it fails.
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  for (const char* folder : {"C:\\", "C:", "c:/", "Z:\\", "Z:\\tmp\\..", "\\\\server\\share\\", "\\Bases", "Bases",
                             "C:Bases", ""})
    EXPECT_FALSE(catalogue::MayDeleteFolder(catalogue->State(), folder, std::string())) << folder;
  EXPECT_TRUE(catalogue::MayDeleteFolder(catalogue->State(), BasesFolder() + "\\{X}", std::string()));

  // Nor are they emptied by the deleting steps themselves, whoever calls
  // them; every call below them is refused here, so nothing goes either way.
  for (const char* folder : {"C:\\", "Z:\\", "\\\\server\\share", "Bases", ""}) {
    FaultyFiles refusing;
    refusing.RefusePath("");
    EXPECT_EQ(catalogue::DeleteFolderTree(refusing, folder), ERROR_ACCESS_DENIED) << folder;
    EXPECT_EQ(objects::EmptyFolder(refusing, folder), ERROR_ACCESS_DENIED) << folder;
    EXPECT_EQ(refusing.Calls(FileCall::ListFolder) + refusing.Calls(FileCall::RemoveFile) +
                  refusing.Calls(FileCall::RemoveFolder),
              0)
        << folder;
  }
}

TEST_F(FolderGuardTest, AFolderAnotherBaseNamesStays) {
  struct Case {
    const char* what;
    std::string rogue;  // below the bases folder
    std::string other;
  };
  const Case cases[] = {
      {"the same folder", "\\Shared", "\\Shared"},
      {"a folder holding the other's", "\\Outer", "\\Outer\\Inner"},
      {"a folder inside the other's", "\\Owner\\er", "\\Owner"},
  };
  for (const Case& c : cases) {
    SetUp();
    platform::FileSystem& files = platform::SystemFileSystem();
    const std::string rogue = BasesFolder() + c.rogue;
    const std::string other = BasesFolder() + c.other;
    files.MakeFolder(BasesFolder() + c.rogue.substr(0, c.rogue.find('\\', 1)));
    files.MakeFolder(rogue);
    files.MakeFolder(other);
    WriteFile(other + "\\other.dat", "another base's file");
    SeedBase(false, kRogue, "Rogue", rogue, {});
    SeedBase(true, kOther, "Other", other, {});
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    EnterEditMode(*catalogue);
    RemoveRogue(*catalogue, false, c.what);
    EXPECT_TRUE(FileExists(other + "\\other.dat")) << c.what;
    ExpectSystemWhole(c.what);
  }
}

TEST_F(FolderGuardTest, ABaseRegisteredByAnotherProgramAfterLoadingKeepsItsFolder) {
  const std::string shared = BasesFolder() + "\\Shared";
  platform::SystemFileSystem().MakeFolder(shared);
  WriteFile(shared + "\\other.dat", "another base's file");
  SeedBase(true, kRogue, "Rogue", shared, {});
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  SeedBase(false, kOther, "Other", shared, {});
  RemoveRogue(*catalogue, true, "registered later");
  EXPECT_TRUE(FileExists(shared + "\\other.dat"));
}

TEST_F(FolderGuardTest, ABaseListedUnderBothRootsKeepsItsFolderUntilTheLastGoes) {
  // What a move killed between its copy and its deletions leaves.
  SeedBaseWithFolder(true, kRogue, "Rogue");
  SeedBaseWithFolder(false, kRogue, "Rogue");
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  // Listed once, under HKEY_LOCAL_MACHINE.
  ASSERT_EQ(catalogue->State().bases.size(), 2u);
  EXPECT_EQ(catalogue->State().bases[1].isPublic, 1);
  EXPECT_EQ(catalogue->RemoveBase(*Variant::I4(1)), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + kRogue));
  EXPECT_TRUE(FileExists(FolderOf(kRogue) + "\\er\\gendict.er")) << "the private registration still names it";

  ComPtr<component::CatalogueObject> next = NewCatalogue();
  EnterEditMode(*next);
  ASSERT_EQ(next->State().bases.size(), 2u);
  EXPECT_EQ(next->State().bases[1].basePath, FolderOf(kRogue));
  RemoveRogue(*next, false, "the last listing");
  EXPECT_FALSE(FolderExists(FolderOf(kRogue)));
  ExpectSystemWhole("both removed");
}

}  // namespace
}  // namespace zx::test
