// Writing Public: a base's registry entries move from one root to the
// other, whole, or not at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/directions/direction_machine.h"
#include "tests/support/faulty_registry.h"

namespace zx::test {
namespace {

// Gives the public base two directions, one with a general dictionary, and the private base one,
// so that a move has nested keys and values of different types to carry. Tests write Public and
// then look below both roots.
class PublicMoveTest : public DirectionMachine {
 protected:
  void SetUp() override {
    DirectionMachine::SetUp();
    publicBase = Base("Public one");
    privateBase = Base("Private one");
    ASSERT_TRUE(publicBase && privateBase);
    ASSERT_EQ(Add(publicBase.Get(), 1, EngineData("general.gd"), 0, nullptr), S_OK);
    ASSERT_EQ(Add(publicBase.Get(), 2, "", 0, nullptr), S_OK);
    ASSERT_EQ(Add(privateBase.Get(), 1, "", 0, nullptr), S_OK);
  }
  // Returns the stored value as it is, without turning it into 0 or 1. The 99 would show that
  // get_Public wrote nothing.
  LONG PublicOf(IEDBase* base) {
    LONG value = 99;
    EXPECT_EQ(base->get_Public(&value), S_OK);
    return value;
  }

  ComPtr<IEDBase> publicBase, privateBase;
};

TEST_F(PublicMoveTest, APublicBaseMovesBelowTheCurrentUser) {
  ASSERT_EQ(publicBase->put_Public(0), S_OK);
  EXPECT_EQ(PublicOf(publicBase.Get()), 0);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, BaseKey(kPublicUuid)));
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, BaseKey(kPublicUuid), "NAME"), "Public one");
  // The base's path is a value of its "Directions" key, one level below the key that holds "NAME".
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, DirectionsKey(kPublicUuid), "EdBasePath"), publicPath);
  const std::string er = DirectionsKey(kPublicUuid) + "\\ER";
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, er, "GenDict"), "General English-Russian");
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, er, "NeedRebuild"), 1u);
  // Three levels below the base's key, so the copy has to take in the whole tree, and with the
  // value's type.
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, er + "\\Options", "Level"), 3u);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, DirectionsKey(kPublicUuid) + "\\RE"));
  // Only the registry moves: the key paths and the folder stay.
  EXPECT_EQ(Text(publicBase.Get(), &IEDBase::get_RegKey), DirectionsKey(kPublicUuid));
  EXPECT_TRUE(Files().FolderExists(publicPath + "\\er"));

  // A new catalogue finds it among the private bases.
  ComPtr<component::CatalogueObject> reloaded = component::CreateCatalogue();
  ComPtr<IEDBase> moved = BaseAt(*reloaded, Variant::AdoptBstr(platform::ToBstr("Public one")));
  ASSERT_TRUE(moved);
  EXPECT_EQ(PublicOf(moved.Get()), 0);
  SHORT count = 0;
  EXPECT_EQ(moved->get_Count(&count), S_OK);
  // ER and RE, both read back from the new root.
  EXPECT_EQ(count, 2);
}

// Zero means HKEY_CURRENT_USER and any other value used here HKEY_LOCAL_MACHINE. -1 therefore
// moves the private base and is kept as -1, while the later 2 names the root it already has and is
// dropped.
TEST_F(PublicMoveTest, TheValueIsKeptAsGivenAndOnlyTheRootCounts) {
  ASSERT_EQ(privateBase->put_Public(-1), S_OK);
  EXPECT_EQ(PublicOf(privateBase.Get()), -1);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, DirectionsKey(kPrivateUuid) + "\\ER"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, BaseKey(kPrivateUuid)));

  // Same root: nothing changes, the stored value included.
  DeleteTree(HKEY_CURRENT_USER, BaseKey(kPrivateUuid));
  // A value the objects know nothing about. It would vanish if the key were deleted, and it shows
  // that the second write left the key in place.
  SetString(HKEY_LOCAL_MACHINE, BaseKey(kPrivateUuid), "Marker", "untouched");
  ASSERT_EQ(privateBase->put_Public(2), S_OK);
  EXPECT_EQ(PublicOf(privateBase.Get()), -1);
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, BaseKey(kPrivateUuid), "Marker"), "untouched");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, BaseKey(kPrivateUuid)));
}

TEST_F(PublicMoveTest, AKeyLeftUnderTheNewRootKeepsItsName) {
  // Stands for the remains of an earlier copy. The move keeps values that already exist at the
  // target and adds the missing ones, so "NAME" stays "Left over" while EdBasePath arrives; the
  // old key is deleted all the same.
  SetString(HKEY_CURRENT_USER, BaseKey(kPublicUuid), "NAME", "Left over");
  ASSERT_EQ(publicBase->put_Public(0), S_OK);
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, BaseKey(kPublicUuid), "NAME"), "Left over");
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, DirectionsKey(kPublicUuid), "EdBasePath"), publicPath);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, BaseKey(kPublicUuid)));
}

TEST_F(PublicMoveTest, ALockedBaseMovesAndItsDirectionsWriteBelowTheNewRoot) {
  // Taken before the move on purpose: the object has to follow its base to the new root and not
  // remember the old one.
  ComPtr<IEDBaseDirection> direction = DirectionOf(publicBase.Get(), Variant::I4(1));
  ASSERT_TRUE(direction);
  ASSERT_EQ(publicBase->LockBase(LOCKSTATE_READ), S_OK);
  // The lock does not hold back a move; the answer is S_OK, where AddDirection and RemoveDirection
  // answer S_FALSE.
  ASSERT_EQ(publicBase->put_Public(0), S_OK);
  ASSERT_EQ(direction->put_NeedRebuild(9), S_OK);
  const std::string er = DirectionsKey(kPublicUuid) + "\\ER";
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, er, "NeedRebuild"), 9u);
  // The temporary Bstr lives until the end of the whole statement, so its text is valid during the
  // call.
  ASSERT_EQ(direction->SetGenDict(Bstr(EngineData("medical.gd")).Get(), 0), S_OK);
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, er, "GenDict"), "Medical");
  // Neither write may bring the old key back to life.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, er));
}

TEST_F(PublicMoveTest, TheSystemBaseIsRefusedWithoutTouchingAKey) {
  ComPtr<IEDBase> system = BaseAt(*catalogue, Variant::I2(0));
  ASSERT_TRUE(system);
  // 0 would mean another root for this base, which reads 1, so the refusal is not the case of an
  // unchanged root.
  EXPECT_EQ(system->put_Public(0), E_INVALIDARG);
  EXPECT_EQ(PublicOf(system.Get()), 1);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kSystemDirections + "\\ER"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Corvane\\Zerode6DO"));
}

TEST_F(PublicMoveTest, ACopyTheRegistryRefusesDeletesNothing) {
  // A user who may not write below HKEY_LOCAL_MACHINE's bases key.
  FaultyRegistry registry;
  registry.RefusePath("HKEY_LOCAL_MACHINE\\" + kBasesKey);
  // Only the registry is replaced; files go to the real system.
  ComPtr<component::CatalogueObject> guarded = component::CreateCatalogue({&registry, &platform::SystemFileSystem()});
  ComPtr<IEDBase> base = BaseAt(*guarded, Variant::AdoptBstr(platform::ToBstr("Private one")));
  ASSERT_TRUE(base);
  // The copy comes before the deletion, so a failure here leaves the original entries complete.
  // The next lines check a value of the base and one of its direction.
  EXPECT_EQ(base->put_Public(1), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_EQ(PublicOf(base.Get()), 0);
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, BaseKey(kPrivateUuid), "NAME"), "Private one");
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, DirectionsKey(kPrivateUuid) + "\\ER", "Prefix"), "er");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, BaseKey(kPrivateUuid)));
}

}  // namespace
}  // namespace zx::test
