/*
 * Checks the COM objects for bases against a registry seeded afresh for each test. Most tests take
 * their objects from one catalogue: BaseAt picks a base and DirectionOf a direction of it, each by
 * a variant selector. The objects look into the catalogue's shared state, so a test can change
 * that state directly through State() and watch the objects follow. Renames are checked twice, in
 * the state and in the registry. Once the record or the whole catalogue is gone, the calls tried
 * here answer kRecordGone.
 */
#include <gtest/gtest.h>

#include "component/catalogue_object.h"
#include "objects/base_object.h"
#include "objects/object_status.h"
#include "platform/strings.h"
#include "tests/support/edit_machine.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"
#include "tests/support/system_text.h"

namespace zx::objects {
namespace {

using test::BaseAt;
using test::DirectionOf;
using test::Text;

// The key name of the base seeded under HKEY_LOCAL_MACHINE; kPrivate names the one under
// HKEY_CURRENT_USER.
const char* kPublic = "{AAAAAAAA-0000-0000-0000-000000000001}";
const char* kPrivate = "{BBBBBBBB-0000-0000-0000-000000000002}";
using test::kBasesKey;

class BaseObjectTest : public test::MachineTest {
 protected:
  // Seeding comes before CreateCatalogue, because the catalogue works from what it loaded and not
  // from later registry changes. The tests rely on the resulting positions: 0 is the system base,
  // 1 the public one, 2 the private one.
  void SetUp() override {
    MachineTest::SetUp();
    test::SeedSystemBase("System", "C:\\Zexed\\System", "C:\\Zexed\\Flex",
                         {{"1", "English-Russian", "er", "1", "sys.er", -1}, {"2", "Russian-English", "re", "2", "", -1}});
    // The accented name lets a test look the base up in another case. Directions a and b share
    // identifier 5, so a lookup by identifier has two candidates.
    test::SeedBase(true, kPublic, *test::SystemText("Médecine"), "C:\\Zexed\\Bases\\" + std::string(kPublic),
                   {{"a", "Five", "fv", "5", "", 0}, {"b", "Five again", "f2", "5", "", 0}, {"c", "Nine", "nn", "9", "", 0}});
    // This base has no directions, so even position 0 is out of range in it.
    test::SeedBase(false, kPrivate, "Mine", "C:\\Zexed\\Bases\\" + std::string(kPrivate), {});
    catalogue = component::CreateCatalogue();
    ASSERT_TRUE(catalogue);
  }

  // Tests may reset this early to see what objects still held by a client answer.
  ComPtr<component::CatalogueObject> catalogue;
};

// One base of each kind: system, public and private.
TEST_F(BaseObjectTest, PropertiesReportTheRecord) {
  ComPtr<IEDBase> system = BaseAt(*catalogue, Variant::I2(0));
  ASSERT_TRUE(system);
  SHORT isDefault = 0, count = 0;
  LONG isPublic = 0;
  EXPECT_EQ(system->get_Default(&isDefault), S_OK);
  EXPECT_EQ(isDefault, 1);
  EXPECT_EQ(system->get_Public(&isPublic), S_OK);
  EXPECT_EQ(isPublic, 1);
  // A base's count is the number of its directions, here the two seeded for the system base.
  EXPECT_EQ(system->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Text(system.Get(), &IEDBase::get_Owner), "");
  // The system base reports the root key itself, while the public base below reports a key ending
  // in "Directions".
  EXPECT_EQ(Text(system.Get(), &IEDBase::get_RegKey), "Software\\Corvane\\Zerode6DO");
  EXPECT_EQ(Text(system.Get(), &IEDBase::get_Path), "C:\\Zexed\\System");

  // A string selects a base by name without regard to case, also for letters outside ASCII: É
  // finds é. The name read back keeps its stored case.
  ComPtr<IEDBase> medicine = BaseAt(*catalogue, Variant::AdoptBstr(platform::ToBstr(*test::SystemText("MÉDECINE"))));
  ASSERT_TRUE(medicine);
  EXPECT_EQ(Text(medicine.Get(), &IEDBase::get_Name), *test::SystemText("Médecine"));
  EXPECT_EQ(Text(medicine.Get(), &IEDBase::get_RegKey), kBasesKey + "\\" + kPublic + "\\Directions");
  EXPECT_EQ(medicine->get_Default(&isDefault), S_OK);
  EXPECT_EQ(isDefault, 0);

  // For a base, I4 is a position just like I2; for a direction, I4 is an identifier.
  ComPtr<IEDBase> mine = BaseAt(*catalogue, Variant::I4(2));
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->get_Public(&isPublic), S_OK);
  EXPECT_EQ(isPublic, 0);
  EXPECT_EQ(Text(mine.Get(), &IEDBase::get_Owner), "");
}

TEST_F(BaseObjectTest, CatalogueCountAndBaseFailures) {
  SHORT count = 0;
  EXPECT_EQ(catalogue->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
  HRESULT status = S_OK;
  // Three bases give positions 0 to 2, so 3 is the first one past the end.
  EXPECT_FALSE(BaseAt(*catalogue, Variant::I4(3), &status));
  EXPECT_EQ(status, E_INVALIDARG);
  // An empty variant is refused; it does not count as position 0.
  EXPECT_FALSE(BaseAt(*catalogue, Variant(), &status));
  EXPECT_EQ(status, E_INVALIDARG);
  IUnknown* untouched = nullptr;
  // The selector is valid here, so the missing out pointer alone causes E_POINTER.
  EXPECT_EQ(catalogue->get_Base(*Variant::I2(0), nullptr), E_POINTER);
  EXPECT_EQ(catalogue->get_Base(*Variant::I2(9), &untouched), E_INVALIDARG);
  EXPECT_EQ(untouched, nullptr);
}

// The variant's type decides how a direction is looked up: I2 is a position, while I4 and a double
// are identifiers. In the public base I2(2) and I4(9) both reach "Nine", the first as third in
// order, the second by its identifier.
TEST_F(BaseObjectTest, DirectionSelectors) {
  ComPtr<IEDBase> base = BaseAt(*catalogue, Variant::I4(1));
  ASSERT_TRUE(base);
  struct Case {
    const char* what;
    Variant selector;
    HRESULT status;
    const char* name;
  };
  std::vector<Case> cases;
  cases.push_back({"I2 position 0", Variant::I2(0), S_OK, "Five"});
  cases.push_back({"I2 position 2", Variant::I2(2), S_OK, "Nine"});
  cases.push_back({"I2 past the end", Variant::I2(3), E_INVALIDARG, nullptr});
  cases.push_back({"I2 -1", Variant::I2(-1), E_INVALIDARG, nullptr});
  cases.push_back({"I2 -2", Variant::I2(-2), E_INVALIDARG, nullptr});
  cases.push_back({"I4 is an identifier", Variant::I4(9), S_OK, "Nine"});
  // The identifiers seeded are 5, 5 and 9. Taken as a position, 0 would have found "Five".
  cases.push_back({"I4 0 is no identifier", Variant::I4(0), E_INVALIDARG, nullptr});
  // "Five" and "Five again" both carry identifier 5; the one at the lower position wins.
  cases.push_back({"first of two with identifier 5", Variant::I4(5), S_OK, "Five"});
  cases.push_back({"a double is an identifier", Variant::R8(9.0), S_OK, "Nine"});
  // Unlike a base, a direction cannot be picked by name, even though one called "Nine" exists.
  cases.push_back({"a string", Variant::AdoptBstr(platform::ToBstr("Nine")), E_INVALIDARG, nullptr});
  // 1e12 is beyond the 32-bit maximum of 2147483647, so the conversion fails and its own status
  // comes back instead of E_INVALIDARG.
  cases.push_back({"overflow", Variant::R8(1e12), DISP_E_OVERFLOW, nullptr});
  for (Case& c : cases) {
    HRESULT status = S_OK;
    // The selector is moved out of the case, so each case serves for one lookup only.
    ComPtr<IEDBaseDirection> direction = DirectionOf(base.Get(), std::move(c.selector), &status);
    EXPECT_EQ(status, c.status) << c.what;
    if (c.name) {
      ASSERT_TRUE(direction) << c.what;
      EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::get_Name), c.name) << c.what;
    } else {
      EXPECT_FALSE(direction) << c.what;
    }
  }
  ComPtr<IEDBase> empty = BaseAt(*catalogue, Variant::I4(2));
  HRESULT status = S_OK;
  EXPECT_FALSE(DirectionOf(empty.Get(), Variant::I2(0), &status));
  EXPECT_EQ(status, E_INVALIDARG);
}

TEST_F(BaseObjectTest, RenameIsSeenEverywhereAndStored) {
  ComPtr<IEDBase> first = BaseAt(*catalogue, Variant::I4(1));
  ComPtr<IEDBase> second = BaseAt(*catalogue, Variant::I4(1));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.Get(), second.Get()) << "every Base call makes a new object";
  Bstr name(std::string("Renamed"));
  EXPECT_EQ(first->put_Name(name.Get()), S_OK);
  // The name lives in the record both objects share, so the second object sees the change without
  // being fetched again.
  EXPECT_EQ(Text(second.Get(), &IEDBase::get_Name), "Renamed");
  // The catalogue's lookup by name follows the rename too, again ignoring case.
  EXPECT_EQ(catalogue->State().IndexOfName("renamed"), 1);
  EXPECT_EQ(test::GetString(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + kPublic, "NAME"), "Renamed");

  // A null BSTR counts as an empty string by COM convention, so this clears the name and is no
  // error.
  EXPECT_EQ(first->put_Name(nullptr), S_OK);
  EXPECT_EQ(Text(second.Get(), &IEDBase::get_Name), "");
  EXPECT_EQ(test::GetString(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + kPublic, "NAME"), "");
}

// The refusal is S_FALSE, which SUCCEEDED() accepts: a caller must compare with S_OK to know that
// the rename took place. Neither the record nor the registry changes.
TEST_F(BaseObjectTest, RenameOfALockedBaseChangesNothing) {
  ComPtr<IEDBase> base = BaseAt(*catalogue, Variant::I4(1));
  catalogue->State().bases[1].lockState = 2;
  Bstr name(std::string("Other"));
  EXPECT_EQ(base->put_Name(name.Get()), S_FALSE);
  EXPECT_EQ(Text(base.Get(), &IEDBase::get_Name), *test::SystemText("Médecine"));
  EXPECT_EQ(test::GetString(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + kPublic, "NAME"), *test::SystemText("Médecine"));
}

TEST_F(BaseObjectTest, RenameOfTheSystemBaseAndOfABaseWithoutKeys) {
  ComPtr<IEDBase> system = BaseAt(*catalogue, Variant::I2(0));
  Bstr name(std::string("New system"));
  EXPECT_EQ(system->put_Name(name.Get()), S_OK);
  // The system base's name is a value of the root key itself, not of a key below kBasesKey.
  EXPECT_EQ(test::GetString(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Zerode6DO", "NAME"), "New system");

  // The key goes after the catalogue was loaded, so the record is still there and only the write
  // can fail.
  test::DeleteTree(HKEY_CURRENT_USER, kBasesKey + "\\" + kPrivate);
  ComPtr<IEDBase> mine = BaseAt(*catalogue, Variant::I4(2));
  // Removed by another program since this catalogue was loaded.
  EXPECT_EQ(mine->put_Name(name.Get()), HRESULT_FROM_WIN32(ERROR_KEY_DELETED));
  // A failed write leaves the old name in the record, so the object does not show a name that was
  // never stored.
  EXPECT_EQ(Text(mine.Get(), &IEDBase::get_Name), "Mine");
  EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, kBasesKey + "\\" + kPrivate))
      << "the rename opens the key, it never creates it";
}

TEST_F(BaseObjectTest, ObjectsOutliveTheirCatalogueSafely) {
  ComPtr<IEDBase> base = BaseAt(*catalogue, Variant::I4(1));
  ComPtr<IEDBaseDirection> direction = DirectionOf(base.Get(), Variant::I2(0));
  ASSERT_TRUE(base && direction);
  // The base and direction objects held here do not keep the catalogue's state alive. Their later
  // calls must notice that it is gone.
  catalogue.Reset();
  SHORT count = 0;
  LONG dirId = 0;
  Bstr text;
  EXPECT_EQ(base->get_Count(&count), kRecordGone);
  EXPECT_EQ(base->get_Name(text.Put()), kRecordGone);
  // A failed getter leaves the out string null.
  EXPECT_EQ(text.Get(), nullptr);
  Bstr name(std::string("x"));
  EXPECT_EQ(base->put_Name(name.Get()), kRecordGone);
  EXPECT_EQ(direction->get_DirID(&dirId), kRecordGone);
  EXPECT_EQ(direction->put_NeedRebuild(1), kRecordGone);
  // The refused rename did not reach the registry either, although the key still exists.
  EXPECT_EQ(test::GetString(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + kPublic, "NAME"), *test::SystemText("Médecine"));
}

TEST_F(BaseObjectTest, ObjectsFollowTheirRecordWhenOthersAreRemoved) {
  ComPtr<IEDBase> mine = BaseAt(*catalogue, Variant::I4(2));
  ComPtr<IEDBase> medicine = BaseAt(*catalogue, Variant::I4(1));
  // The private base was fetched at position 2, which no longer exists with two bases left. Its
  // object still answers because it is tied to the record and not to the position.
  catalogue->State().bases.Remove(1);
  EXPECT_EQ(Text(mine.Get(), &IEDBase::get_Name), "Mine");
  SHORT count = 0;
  EXPECT_EQ(medicine->get_Count(&count), kRecordGone);
}

// An object made without a base behaves like one whose record was removed.
TEST_F(BaseObjectTest, ObjectsMadeWithoutABase) {
  ComPtr<BaseObject> loose = BaseObject::Make();
  SHORT count = 0;
  EXPECT_EQ(loose->get_Count(&count), kRecordGone);
  IUnknown* direction = nullptr;
  EXPECT_EQ(loose->get_Direction(*Variant::I2(0), &direction), kRecordGone);
  EXPECT_EQ(direction, nullptr);
  // The out pointer is checked before the record, so null gives E_POINTER even here.
  EXPECT_EQ(loose->get_Count(nullptr), E_POINTER);
}

TEST_F(BaseObjectTest, InterfacesAnswered) {
  ComPtr<IEDBase> base = BaseAt(*catalogue, Variant::I4(1));
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(base.As(&dispatch), S_OK);
  ComPtr<IEDBaseDirection> notThis;
  // A base object does not pass for a direction; a client has to go through get_Direction.
  EXPECT_EQ(base.As(&notThis), E_NOINTERFACE);
  ComPtr<IZexEDBases> catalogueInterface;
  EXPECT_EQ(ComPtr<IUnknown>(catalogue->Unknown()).As(&catalogueInterface), S_OK);
}

}  // namespace
}  // namespace zx::objects
