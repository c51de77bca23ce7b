// RemoveBase: the base leaves the catalogue, its folder and its keys; locked
// bases and the system base stay.
#include <gtest/gtest.h>

#include "catalogue/removing.h"
#include "objects/object_status.h"
#include "platform/bstr.h"
#include "tests/support/edit_machine.h"
#include "tests/support/faulty_files.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"

namespace zx::test {
namespace {

// The leading digits rise from kOne to kFour, so key order and seeding order agree, and a test can
// tell by position which identifier it hits.
const std::string kOne = "{11111111-0000-0000-0000-000000000001}";
const std::string kTwo = "{22222222-0000-0000-0000-000000000002}";
const std::string kThree = "{33333333-0000-0000-0000-000000000003}";
const std::string kFour = "{44444444-0000-0000-0000-000000000004}";

// Every test starts from five bases: the system base at position 0, kOne, kTwo and kThree at 1 to
// 3, and the private kFour at 4. The positions and counts written out in the tests rest on this
// layout, so another seeded base would shift them.
class RemoveBaseTest : public EditMachine {
 protected:
  void SetUp() override {
    EditMachine::SetUp();
    // Public bases load in their key order: X, X, Other, then private Last.
    SeedBaseWithFolder(true, kOne, "X");
    // Differs from the first name only in case, so that a lookup by name has two candidates.
    SeedBaseWithFolder(true, kTwo, "x");
    SeedBaseWithFolder(true, kThree, "Other");
    SeedBaseWithFolder(false, kFour, "Last");
  }

  // Looks under one root only: a key left under the other root does not show here.
  bool Registered(bool isPublic, const std::string& uuid) {
    return KeyExists(isPublic ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kBasesKey + "\\" + uuid);
  }
  // Not the opposite of Gone: a key without its folder, or a folder without its key, satisfies
  // neither, so a half-done removal fails whichever of the two a test expects.
  bool Present(bool isPublic, const std::string& uuid) { return Registered(isPublic, uuid) && FolderExists(FolderOf(uuid)); }
  bool Gone(bool isPublic, const std::string& uuid) { return !Registered(isPublic, uuid) && !FolderExists(FolderOf(uuid)); }
};

TEST_F(RemoveBaseTest, LastPositionGoesWithFolderAndKeys) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  // Makes sure position 4 is the private base before a removal by position relies on it.
  ASSERT_EQ(catalogue->State().bases[4].uuid, kFour);
  EXPECT_EQ(catalogue->RemoveBase(*Variant::I4(4)), S_OK);
  SHORT count = 0;
  catalogue->get_Count(&count);
  EXPECT_EQ(count, 4);
  HRESULT status = S_OK;
  // Four bases are left at positions 0 to 3, so 4 is now past the end.
  EXPECT_FALSE(BaseAt(*catalogue, Variant::I4(4), &status));
  EXPECT_EQ(status, E_INVALIDARG);
  EXPECT_TRUE(Gone(false, kFour));
  EXPECT_TRUE(FolderExists(BasesFolder()));
  EXPECT_TRUE(Present(true, kOne) && Present(true, kTwo) && Present(true, kThree));
  // Gone from the next catalogue too.
  ComPtr<component::CatalogueObject> next = NewCatalogue();
  EXPECT_EQ(next->State().IndexOfName("Last"), -1);
}

TEST_F(RemoveBaseTest, ByNameTakesTheFirstUnlockedBaseOfThatName) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  // The write lock on position 1 makes the search by name pass over the first match and go on to
  // position 2.
  ASSERT_EQ(catalogue->LockBase(*Variant::I4(1), LOCKSTATE_WRITE), S_OK);
  // Fetched before any removal, to show first that the object still reaches kOne after a neighbour
  // went, and at the end that it answers kRecordGone once its own base is removed.
  ComPtr<IEDBase> kept = BaseAt(*catalogue, Variant::I4(1));
  EXPECT_EQ(catalogue->RemoveBase(*Variant::AdoptBstr(platform::ToBstr("X"))), S_OK);
  EXPECT_TRUE(Gone(true, kTwo)) << "the unlocked x at position 2 went";
  EXPECT_TRUE(Present(true, kOne)) << "the locked X keeps its folder and keys";
  EXPECT_EQ(Text(kept.Get(), &IEDBase::get_RegKey), kBasesKey + "\\" + kOne + "\\Directions");

  // The only X left is locked: nothing happens, until it is unlocked.
  EXPECT_EQ(catalogue->RemoveBase(*Variant::AdoptBstr(platform::ToBstr("x"))), E_INVALIDARG);
  // The lock holds against a position as well as against a name.
  EXPECT_EQ(catalogue->RemoveBase(*Variant::I4(1)), E_INVALIDARG);
  SHORT count = 0;
  catalogue->get_Count(&count);
  EXPECT_EQ(count, 4);
  EXPECT_TRUE(Present(true, kOne));
  EXPECT_EQ(catalogue->UnlockBase(*Variant::I4(1)), S_OK);
  EXPECT_EQ(catalogue->RemoveBase(*Variant::I4(1)), S_OK);
  EXPECT_TRUE(Gone(true, kOne));
  // Here count only gives the call somewhere to write; the status is what is tested.
  EXPECT_EQ(kept->get_Locked(&count), objects::kRecordGone);
}

TEST_F(RemoveBaseTest, SystemBaseIsNeverRemoved) {
  // A later base bearing the system base's name is the one a name removes.
  SeedBaseWithFolder(false, "{55555555-0000-0000-0000-000000000005}", "Kernel");
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  EXPECT_EQ(catalogue->RemoveBase(*Variant::I2(0)), E_INVALIDARG);
  // The system base at position 0 matches this name too, whatever the case, yet the search passes
  // over it to the private base.
  EXPECT_EQ(catalogue->RemoveBase(*Variant::AdoptBstr(platform::ToBstr("KERNEL"))), S_OK);
  EXPECT_TRUE(Gone(false, "{55555555-0000-0000-0000-000000000005}"));
  // Now only the system base bears the name, so the lookup finds nothing it may remove.
  EXPECT_EQ(catalogue->RemoveBase(*Variant::AdoptBstr(platform::ToBstr("Kernel"))), E_INVALIDARG);
  SHORT count = 0;
  catalogue->get_Count(&count);
  // Six bases with the extra one, less the one removed.
  EXPECT_EQ(count, 5);
  EXPECT_EQ(catalogue->State().bases[0].isDefault, 1);
  EXPECT_TRUE(FolderExists(SystemFolder()));
  EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE, kSystemKey + "\\Directions").size(), 2u);
}

TEST_F(RemoveBaseTest, SelectorsThatTakeNothingOut) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  struct Case {
    const char* what;
    Variant selector;
    HRESULT status;
  };
  // Filled by push_back because a braced initializer list would copy its elements, and with them
  // the Variants.
  std::vector<Case> cases;
  // Five bases take positions 0 to 4, so the count itself is the first position out of range.
  cases.push_back({"the count", Variant::I4(5), E_INVALIDARG});
  cases.push_back({"-1", Variant::I2(-1), E_INVALIDARG});
  cases.push_back({"no such name", Variant::AdoptBstr(platform::ToBstr("Nobody")), E_INVALIDARG});
  cases.push_back({"empty", Variant(), E_INVALIDARG});
  // 3e10 is beyond a 32-bit integer, whose largest value is 2147483647, so the conversion fails
  // before any position is looked up and its own status comes back.
  cases.push_back({"overflowing double", Variant::R8(3e10), DISP_E_OVERFLOW});
  Variant boolean;
  boolean->vt = VT_BOOL;
  boolean->boolVal = VARIANT_TRUE;
  cases.push_back({"boolean", std::move(boolean), E_INVALIDARG});
  for (Case& c : cases) EXPECT_EQ(catalogue->RemoveBase(*c.selector), c.status) << c.what;
  SHORT count = 0;
  catalogue->get_Count(&count);
  // Checked once after all the cases, since none of them may change the catalogue.
  EXPECT_EQ(count, 5);
  EXPECT_TRUE(Present(true, kOne) && Present(true, kTwo) && Present(true, kThree) && Present(false, kFour));
  // A double is rounded to a position: 2.5 is position 2.
  EXPECT_EQ(catalogue->RemoveBase(*Variant::R8(2.5)), S_OK);
  // Tells the two ways of rounding a half apart: rounding up would have taken kThree at position 3
  // instead.
  EXPECT_TRUE(Gone(true, kTwo));
}

TEST_F(RemoveBaseTest, LaterBaseObjectsKeepTheirBase) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  // Both objects are fetched before the removal. Taking out position 2 moves Other from 3 to 2, so
  // an object that merely remembered its position would then reach the wrong base or none.
  ComPtr<IEDBase> other = BaseAt(*catalogue, Variant::I4(3));
  ComPtr<IEDBase> removed = BaseAt(*catalogue, Variant::I4(2));
  ASSERT_TRUE(other && removed);
  EXPECT_EQ(catalogue->RemoveBase(*Variant::I4(2)), S_OK);
  EXPECT_EQ(Text(other.Get(), &IEDBase::get_Name), "Other");
  Bstr name("Renamed");
  EXPECT_EQ(other->put_Name(name.Get()), S_OK);
  // The rename through the old object must land in the record at its new position, and in the
  // registry under kThree's own key.
  EXPECT_EQ(catalogue->State().bases[2].name, "Renamed");
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + kThree, "NAME"), "Renamed");
  SHORT value = 0;
  EXPECT_EQ(removed->get_Count(&value), objects::kRecordGone);
}

TEST_F(RemoveBaseTest, ABaseKeyWithoutItsMarkIsNotListedAndNotTouched) {
  // What an add killed before its last write leaves: no "EdBasePath".
  const std::string uuid = "{66666666-0000-0000-0000-000000000006}";
  SeedBase(true, uuid, "Pathless", "", {});
  // Deleting the key and making it again leaves Directions in place but bare, without whatever
  // values or subkeys the seeding put there.
  DeleteTree(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + uuid + "\\Directions");
  CreateKey(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + uuid + "\\Directions");
  // No fault is set on it: it serves only to count the file calls.
  FaultyFiles files;
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue({&platform::SystemRegistry(), &files});
  EnterEditMode(*catalogue);
  EXPECT_EQ(catalogue->State().IndexOfName("Pathless"), -1);
  EXPECT_EQ(catalogue->RemoveBase(*Variant::AdoptBstr(platform::ToBstr("Pathless"))), E_INVALIDARG);
  // A base that is not listed gives no folder to delete, so not even a listing may be tried.
  for (FileCall call : {FileCall::ListFolder, FileCall::RemoveFolder, FileCall::RemoveFile})
    EXPECT_EQ(files.Calls(call), 0) << static_cast<int>(call);
  // Left for check to report and check --repair to mend.
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + uuid));
}

TEST_F(RemoveBaseTest, DirectionKeyWithSubkeysStillGoesWithTheBaseKey) {
  // A direction key with a subkey of its own cannot be deleted on its own;
  // the recursive deletion of the base key takes it all the same.
  SetString(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + kThree + "\\Directions\\EngRus\\Extra", "Note", "deep");
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  EXPECT_EQ(catalogue->RemoveBase(*Variant::AdoptBstr(platform::ToBstr("Other"))), S_OK);
  EXPECT_TRUE(Gone(true, kThree));
  // The recursive deletion must stop at the base's own key and leave the parent that holds the
  // other bases.
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey));
}

}  // namespace
}  // namespace zx::test
