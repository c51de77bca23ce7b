// Deleting a base's folder tree: what stays when a file cannot go, and links
// that lead out of the base folder.
#include <gtest/gtest.h>

#include "catalogue/removing.h"
#include "platform/files.h"
#include "tests/support/edit_machine.h"
#include "tests/support/faulty_files.h"
#include "tests/support/registry_seed.h"
#include "tests/support/sandbox.h"
#include "platform/strings.h"
#include "platform/variant.h"

namespace zx::test {
namespace {

// Runs DeleteFolderTree, alone and through RemoveBase, on a real folder tree and checks which
// parts remain. SetUp builds a base folder with nested folders and files, and a second folder
// elsewhere that no deletion may reach. The tests then make one thing resist, such as a read-only
// file, a link or a refused listing, and compare what went with what stayed.
class FolderTreeTest : public EditMachine {
 protected:
  void SetUp() override {
    EditMachine::SetUp();
    files.MakeFolder(BasesFolder());
    base = FolderOf("{77777777-0000-0000-0000-000000000007}");
    files.MakeFolder(base);
    // Parents come before their children, as "\\er" before "\\er\\deep", because a folder cannot
    // be made below a missing one.
    for (const char* folder : {"\\er", "\\er\\deep", "\\re", "\\.hidden"}) files.MakeFolder(base + folder);
    // The listing has to find names with several dots, with no extension and below a folder with a
    // leading dot; one missed would keep its folder from going.
    for (const char* file : {"\\er\\gendict.er", "\\er\\deep\\a.b.c", "\\re\\noext", "\\.hidden\\x", "\\top.dat"})
      WriteFile(base + file, "bytes");
    // Something outside the base folder, reached only through links.
    outside = ScratchFolder() + "\\Outside";
    files.MakeFolder(outside);
    WriteFile(outside + "\\precious.txt", "keep me");
  }

  platform::FileSystem& files = platform::SystemFileSystem();
  std::string base;
  std::string outside;
};

TEST_F(FolderTreeTest, EverythingGoesAndAMissingFolderIsNoError) {
  EXPECT_EQ(catalogue::DeleteFolderTree(files, base), ERROR_SUCCESS);
  EXPECT_FALSE(FolderExists(base));
  EXPECT_TRUE(FolderExists(BasesFolder()));
  EXPECT_EQ(catalogue::DeleteFolderTree(files, base), ERROR_SUCCESS);  // nothing left to delete
  EXPECT_TRUE(FileExists(outside + "\\precious.txt"));
}

TEST_F(FolderTreeTest, ReadOnlyFileStaysWithTheFoldersAboveIt) {
  SetReadOnly(base + "\\er\\deep\\a.b.c", true);
  // The answer is the file's own error, although the folders above it then cannot go either, for
  // not being empty.
  EXPECT_EQ(catalogue::DeleteFolderTree(files, base), ERROR_ACCESS_DENIED);
  const bool stayed = FileExists(base + "\\er\\deep\\a.b.c");
  // The result is noted first and the attribute cleared before the checks, so that a failed check
  // cannot leave behind a file that refuses deletion.
  SetReadOnly(base + "\\er\\deep\\a.b.c", false);
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(FolderExists(base + "\\er\\deep"));
  // One refusal does not stop the walk: the file's siblings and the other branches still go.
  EXPECT_FALSE(FileExists(base + "\\er\\gendict.er"));
  EXPECT_FALSE(FolderExists(base + "\\re"));
  EXPECT_FALSE(FolderExists(base + "\\.hidden"));
  EXPECT_FALSE(FileExists(base + "\\top.dat"));
}

TEST_F(FolderTreeTest, ReadOnlyFileLeftInPlaceIsReportedOnceTheBaseHasGone) {
  const std::string uuid = "{77777777-0000-0000-0000-000000000007}";
  SeedBase(true, uuid, "Stubborn", base, {});
  SetReadOnly(base + "\\top.dat", true);
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  const HRESULT status = catalogue->RemoveBase(*Variant::AdoptBstr(platform::ToBstr("Stubborn")));
  const bool stayed = FileExists(base + "\\top.dat");
  SetReadOnly(base + "\\top.dat", false);
  // The Win32 code 5 arrives as the HRESULT 0x80070005. It reports only the leftover file, since
  // the base has already left the catalogue and the registry.
  EXPECT_EQ(status, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(FolderExists(base));
  EXPECT_FALSE(FolderExists(base + "\\er"));
  EXPECT_EQ(catalogue->State().IndexOfName("Stubborn"), -1);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + uuid));
}

TEST_F(FolderTreeTest, LinkInsideTheBaseFolderIsNotWalkedThrough) {
  if (!MakeFolderLink(base + "\\er\\escape", outside)) GTEST_SKIP() << "this platform makes no folder links here";
  catalogue::DeleteFolderTree(files, base);
  EXPECT_TRUE(FileExists(outside + "\\precious.txt"));
  EXPECT_TRUE(FolderExists(outside));
  EXPECT_FALSE(FolderExists(base)) << "the link went as itself, and the folders with it";
}

TEST_F(FolderTreeTest, BaseFolderThatIsALinkIsNotEmptied) {
  const std::string linked = FolderOf("{88888888-0000-0000-0000-000000000008}");
  if (!MakeFolderLink(linked, outside)) GTEST_SKIP() << "this platform makes no folder links here";
  // The path itself is the link here, so it must be removed without listing what lies behind it.
  catalogue::DeleteFolderTree(files, linked);
  EXPECT_TRUE(FileExists(outside + "\\precious.txt"));
  EXPECT_FALSE(FolderExists(linked));
}

TEST_F(FolderTreeTest, ListingFailureLeavesTheTree) {
  FaultyFiles faulty;
  // This matches the listing of "er" but not that of "er\\deep", whose pattern has "deep\\" before
  // the "*.*". With "er" unlisted, its contents stay, and so do "er" and the base folder above it.
  faulty.RefusePath("\\er\\*.*");
  EXPECT_NE(catalogue::DeleteFolderTree(faulty, base), ERROR_SUCCESS);
  EXPECT_TRUE(FileExists(base + "\\er\\gendict.er"));
  EXPECT_TRUE(FolderExists(base));
  EXPECT_FALSE(FolderExists(base + "\\re"));
  EXPECT_FALSE(FileExists(base + "\\top.dat"));
}

}  // namespace
}  // namespace zx::test
