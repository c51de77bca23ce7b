/*
 * Checks the COM objects for directions: what they report, the defaults they work out, and how a
 * NeedRebuild change reaches both the shared record and the registry. The fixture seeds a system
 * base and a public base, creates the catalogue and keeps the public base at hand. Tests take
 * directions from it through DirectionOf, or build them with MakeDirectionObject to reach the
 * default methods. Some then alter the catalogue's state or delete keys behind the objects' backs
 * to see how the next call answers.
 */
#include <gtest/gtest.h>

#include "component/catalogue_object.h"
#include "objects/direction_object.h"
#include "objects/object_status.h"
#include "tests/support/edit_machine.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"

namespace zx::objects {
namespace {

using test::BaseAt;
using test::DirectionOf;
using test::Text;

const char* kUuid = "{CCCCCCCC-0000-0000-0000-000000000003}";
using test::kBasesKey;
// The key above the public base's direction keys; tests append a direction's key name, such as
// "\\er".
const std::string kDirections = kBasesKey + "\\" + kUuid + "\\Directions";

class DirectionObjectTest : public test::MachineTest {
 protected:
  // Both bases get a direction with identifier 1 but different dictionaries, "system.er" and
  // "own.er", so a test can tell a direction's own value from the default. The second direction of
  // the public base has no counterpart in the system base. All seeding has to come before
  // CreateCatalogue.
  void SetUp() override {
    MachineTest::SetUp();
    test::SeedSystemBase("System", "C:\\Zexed\\System", "C:\\Zexed\\Flex",
                         {{"1", "English-Russian", "er", "1", "system.er", 4}});
    test::SeedBase(true, kUuid, "Public", "C:\\Zexed\\Bases\\" + std::string(kUuid),
                   {{"er", "English-Russian", "er", "1", "own.er", 2}, {"x", "Extra", "xx", "77", "", -1}});
    catalogue = component::CreateCatalogue();
    ASSERT_TRUE(catalogue);
    base = BaseAt(*catalogue, Variant::I4(1));
    ASSERT_TRUE(base);
  }

  ComPtr<component::CatalogueObject> catalogue;
  // The public base, at position 1 of the catalogue.
  ComPtr<IEDBase> base;
};

TEST_F(DirectionObjectTest, PropertiesReportTheRecord) {
  ComPtr<IEDBaseDirection> direction = DirectionOf(base.Get(), Variant::I2(0));
  ASSERT_TRUE(direction);
  // Starting needRebuild at -1 shows that the getter really writes its answer.
  LONG dirId = 0, needRebuild = -1;
  EXPECT_EQ(direction->get_DirID(&dirId), S_OK);
  EXPECT_EQ(dirId, 1);
  EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::get_Name), "English-Russian");
  // A direction's path ends in a backslash, unlike the base folder it was seeded with.
  EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::get_Path), "C:\\Zexed\\Bases\\" + std::string(kUuid) + "\\er\\");
  EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::get_RegKey), kDirections + "\\er");
  EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::GetGenDict), "own.er");
  EXPECT_EQ(direction->get_NeedRebuild(&needRebuild), S_OK);
  EXPECT_EQ(needRebuild, 2);

  // Identifiers are stored as hexadecimal text: the seeded "77" is 0x77, or 119 in decimal.
  ComPtr<IEDBaseDirection> extra = DirectionOf(base.Get(), Variant::I4(0x77));
  ASSERT_TRUE(extra);
  EXPECT_EQ(Text(extra.Get(), &IEDBaseDirection::GetGenDict), "");
  EXPECT_EQ(extra->get_NeedRebuild(&needRebuild), S_OK);
  // The direction was seeded with -1, yet it reports 0 and not a negative number.
  EXPECT_EQ(needRebuild, 0);
}

TEST_F(DirectionObjectTest, DefaultsComeFromTheSystemBaseAndTheBasesFolder) {
  // The catalogue object owns its state. The shared_ptr therefore gets a deleter that does
  // nothing, or the state would be destroyed twice.
  ComPtr<DirectionObject> direction =
      MakeDirectionObject(std::shared_ptr<catalogue::Catalogue>(&catalogue->State(), [](catalogue::Catalogue*) {}),
                          catalogue->State().bases.Handle(1), 0);
  ASSERT_TRUE(direction);
  // This is the folder that holds the bases' folders, not the folder of this base.
  EXPECT_EQ(direction->DefaultDictFolder(), "C:\\Zexed\\Bases\\");
  // The default comes from the system base's direction with the same identifier, 1, even though
  // this direction has "own.er" itself.
  EXPECT_EQ(direction->DefaultGenDict(), "system.er");
  ComPtr<DirectionObject> extra =
      MakeDirectionObject(std::shared_ptr<catalogue::Catalogue>(&catalogue->State(), [](catalogue::Catalogue*) {}),
                          catalogue->State().bases.Handle(1), 1);
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->DefaultGenDict(), "") << "the system base has no direction 0x77";
  // No object is made without a catalogue; position 2 would also be past this base's two
  // directions.
  EXPECT_FALSE(MakeDirectionObject(nullptr, catalogue->State().bases.Handle(1), 2));
}

TEST_F(DirectionObjectTest, NeedRebuildIsStoredAndSharedBetweenObjects) {
  ComPtr<IEDBaseDirection> first = DirectionOf(base.Get(), Variant::I2(0));
  // Identifier 1 leads to the same direction as position 0, so the two objects share one record.
  ComPtr<IEDBaseDirection> second = DirectionOf(base.Get(), Variant::I4(1));
  ASSERT_TRUE(first && second);
  catalogue->State().bases[1].lockState = 1;  // a lock does not stop it
  EXPECT_EQ(first->put_NeedRebuild(5), S_OK);
  LONG value = 0;
  EXPECT_EQ(second->get_NeedRebuild(&value), S_OK);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(test::GetDword(HKEY_LOCAL_MACHINE, kDirections + "\\er", "NeedRebuild"), 5u);
  EXPECT_EQ(first->put_NeedRebuild(-7), S_OK);
  // The registry value is an unsigned DWORD, so a negative number is kept as its two's complement:
  // 4294967296 - 7 is 0xFFFFFFF9.
  EXPECT_EQ(test::GetDword(HKEY_LOCAL_MACHINE, kDirections + "\\er", "NeedRebuild"), 0xFFFFFFF9u);
}

// The system base's directions sit under the root key's own "Directions", not under kBasesKey.
TEST_F(DirectionObjectTest, NeedRebuildOfTheSystemBaseGoesBelowTheMachineRoot) {
  ComPtr<IEDBase> system = BaseAt(*catalogue, Variant::I2(0));
  ComPtr<IEDBaseDirection> direction = DirectionOf(system.Get(), Variant::I2(0));
  ASSERT_TRUE(direction);
  EXPECT_EQ(direction->put_NeedRebuild(3), S_OK);
  EXPECT_EQ(test::GetDword(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Zerode6DO\\Directions\\1", "NeedRebuild"), 3u);
}

TEST_F(DirectionObjectTest, AFailedNeedRebuildWriteIsReportedAndChangesNothing) {
  ComPtr<IEDBaseDirection> direction = DirectionOf(base.Get(), Variant::I2(1));
  LONG before = 0;
  ASSERT_EQ(direction->get_NeedRebuild(&before), S_OK);
  // Another program removed the direction: its key is not made again.
  test::DeleteTree(HKEY_LOCAL_MACHINE, kDirections + "\\x");
  EXPECT_EQ(direction->put_NeedRebuild(9), HRESULT_FROM_WIN32(ERROR_KEY_DELETED));
  LONG value = 0;
  EXPECT_EQ(direction->get_NeedRebuild(&value), S_OK);
  // The record is left alone when the write fails, so it still agrees with what was last stored.
  EXPECT_EQ(value, before);
  EXPECT_FALSE(test::KeyExists(HKEY_LOCAL_MACHINE, kDirections + "\\x"));
}

TEST_F(DirectionObjectTest, RemovedDirectionAnswersGone) {
  ComPtr<IEDBaseDirection> first = DirectionOf(base.Get(), Variant::I2(0));
  ComPtr<IEDBaseDirection> second = DirectionOf(base.Get(), Variant::I2(1));
  // Only one direction remains, so position 1, where the second object was fetched, no longer
  // exists. That object must still find its own record.
  catalogue->State().bases[1].directions.Remove(0);
  LONG dirId = 0;
  EXPECT_EQ(first->get_DirID(&dirId), kRecordGone);
  EXPECT_EQ(second->get_DirID(&dirId), S_OK);
  EXPECT_EQ(dirId, 0x77);
  // A null out pointer is reported ahead of the missing record.
  EXPECT_EQ(first->get_DirID(nullptr), E_POINTER);
}

}  // namespace
}  // namespace zx::objects
