// RemoveDirection and the emptying of a direction's folder.
#include <gtest/gtest.h>

#include <string>

#include "tests/directions/direction_machine.h"

namespace zx::test {
namespace {

// Checks that removing a direction by its identifier takes away its entry in the base, its
// registry key and its folder, and that a refused call leaves the entries as they were. The
// fixture's SetUp runs the shared machine's first, then opens the private base and adds directions
// 1, 2 and 3, so its tests start from a count of three. The test of a shared identifier seeds a
// machine of its own, because it needs two entries under one number.
class RemoveDirectionTest : public DirectionMachine {
 protected:
  void SetUp() override {
    DirectionMachine::SetUp();
    base = Base("Private one");
    ASSERT_TRUE(base);
    for (LONG id : {1, 2, 3}) ASSERT_EQ(Add(base.Get(), id, "", 0, nullptr), S_OK);
  }
  ComPtr<IEDBase> base;
};

TEST_F(RemoveDirectionTest, RemovesTheEntryItsFilesItsFolderAndItsKey) {
  // Files at every depth, whatever order the folder lists them in.
  const std::string folder = privatePath + "\\er";
  ASSERT_TRUE(Files().MakeFolder(folder + "\\Sub"));
  ASSERT_TRUE(Files().MakeFolder(folder + "\\Sub\\Deeper"));
  WriteFile(folder + "\\a.dat", "a");
  WriteFile(folder + "\\Sub\\b.dat", "b");
  WriteFile(folder + "\\Sub\\Deeper\\c.dat", "c");
  WriteFile(folder + "\\zz.dat", "z");

  ASSERT_EQ(base->RemoveDirection(1), S_OK);
  SHORT count = 0;
  EXPECT_EQ(base->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  // The entries behind it moved up.
  ComPtr<IEDBaseDirection> first = DirectionOf(base.Get(), Variant::I2(0));
  // The I2 variant selects by position. With 1 gone from 1, 2, 3, position 0 must hold identifier
  // 2.
  ASSERT_TRUE(first);
  LONG id = 0;
  EXPECT_EQ(first->get_DirID(&id), S_OK);
  EXPECT_EQ(id, 2);
  EXPECT_FALSE(Files().FolderExists(folder));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, DirectionsKey(kPrivateUuid) + "\\ER"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, DirectionsKey(kPrivateUuid) + "\\RE"));
  EXPECT_TRUE(Files().FolderExists(privatePath + "\\re"));
}

TEST_F(RemoveDirectionTest, ADirectionWhoseKeyHasGoneIsStillRemoved) {
  // The key vanishes behind the loaded base, which still lists direction 2. Removal has to carry
  // on past the missing key and still drop the entry and the folder.
  DeleteTree(HKEY_CURRENT_USER, DirectionsKey(kPrivateUuid) + "\\RE");
  EXPECT_EQ(base->RemoveDirection(2), S_OK);
  SHORT count = 0;
  EXPECT_EQ(base->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(Files().FolderExists(privatePath + "\\re"));
}

TEST_F(RemoveDirectionTest, AnIdentifierTheBaseLacksIsRefused) {
  EXPECT_EQ(base->RemoveDirection(0x77), E_INVALIDARG);
  SHORT count = 0;
  EXPECT_EQ(base->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
}

TEST(RemoveSharedIdentifier, RemovesTheFirstOfTwoEntriesOnly) {
  FreshMachine();
  // The system base takes position 0, so the private one is opened at position 1 below.
  SeedSystemBase("System", "C:\\S", "C:\\F", {{"ER", "English-Russian", "er", "1", "", -1}});
  SeedBase(false, kPrivateUuid, "Twice", "C:\\B",
           {{"one", "First", "e1", "5", "", 0}, {"two", "Second", "e2", "5", "", 0}});
  ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
  ComPtr<IEDBase> base = BaseAt(*catalogue, Variant::I2(1));
  ASSERT_TRUE(base);
  ASSERT_EQ(base->RemoveDirection(5), S_OK);
  // I4 selects by identifier, not position: only one direction is left, so 5 could not be a
  // position.
  ComPtr<IEDBaseDirection> left = DirectionOf(base.Get(), Variant::I4(5));
  ASSERT_TRUE(left);
  EXPECT_EQ(Text(left.Get(), &IEDBaseDirection::get_Name), "Second");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, DirectionsKey(kPrivateUuid) + "\\one"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, DirectionsKey(kPrivateUuid) + "\\two"));
}

TEST_F(RemoveDirectionTest, TheSystemBasesDirectionsStay) {
  ComPtr<IEDBase> system = BaseAt(*catalogue, Variant::I2(0));
  ASSERT_TRUE(system);
  // The refusal has the same status as an unknown identifier, so a caller cannot tell the two
  // apart by it.
  EXPECT_EQ(system->RemoveDirection(1), E_INVALIDARG);
  SHORT count = 0;
  EXPECT_EQ(system->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kSystemDirections + "\\ER"));
  EXPECT_TRUE(Files().FileExists(systemPath + "\\er\\FLEX.ER"));
}

}  // namespace
}  // namespace zx::test
