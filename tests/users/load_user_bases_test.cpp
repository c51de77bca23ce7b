// LoadUserBases: the bases filed for a user in "Backup.dat" become private
// registered bases owned by the user; clashing private bases get names of
// their own in memory.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/bstr.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"
#include "tests/users/users_machine.h"
#include "users/user_bases.h"

namespace zx::test {
namespace {

class LoadUserBasesTest : public UsersMachine {
 protected:
  static HRESULT Load(component::CatalogueObject& catalogue, const std::string& user) {
    Bstr name(user);
    return catalogue.LoadUserBases(name.Get());
  }
};

TEST_F(LoadUserBasesTest, DeliveredBasesBecomeRegisteredPrivateBasesOfTheUser) {
  SeedBaseWithFolder(true, kGuidD, "Law");
  File("Backup.dat", "anna",
       {Description("0", "Medicine", kGuidA, {{"er", "Medical"}, {"re", "Back"}}), Description("1", "Physics", kGuidB)});
  File("Backup.dat", "bob", {Description("0", "Bobs", kGuidC)});
  File("Users.dat", "anna", {Description("0", "Stale", kGuidE)});
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  ASSERT_EQ(Load(*catalogue, "anna"), S_OK);
  EXPECT_EQ(catalogue->State().currentUser, "anna");
  EXPECT_EQ(Listed(*catalogue), (std::vector<std::string>{"Law||1|" + kGuidD, "Medicine|anna|0|" + kGuidA,
                                                          "Physics|anna|0|" + kGuidB}));
  // Registered under the current registry user with their directions.
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, kBasesKey + "\\" + kGuidA, "NAME"), "Medicine");
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, kBasesKey + "\\" + kGuidA + "\\Directions\\EngRus", "GenDict"), "Medical");
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, kBasesKey + "\\" + kGuidA + "\\Directions\\RusEng", "EdBasePath"),
            FolderOf(kGuidA) + "\\re");
  EXPECT_TRUE(FolderExists(FolderOf(kGuidB)));
  // anna's storage is gone from "Backup.dat", bob's stays; anna's entry of
  // "Users.dat" holds her private bases now.
  EXPECT_EQ(Contents("Backup.dat"), (std::map<std::string, std::string>{{"bob/0", InfoText("Bobs", kGuidC) + "|er=Filed"}}));
  EXPECT_EQ(Contents("Users.dat"),
            (std::map<std::string, std::string>{{"anna/0", InfoText("Medicine", kGuidA) + "|er=Medical|re=Back"},
                                                {"anna/1", InfoText("Physics", kGuidB) + "|er=Filed"}}));
  // A second call finds nothing filed for anna.
  EXPECT_EQ(Load(*catalogue, "anna"), S_FALSE);
  // A new catalogue finds both as registered private bases.
  EXPECT_EQ(NewCatalogue()->State().bases.size(), 4u);
}

TEST_F(LoadUserBasesTest, NothingToLoadAnswersSFalseButSetsTheCurrentUser) {
  SeedBaseWithFolder(false, kGuidC, "Medicine");
  File("Backup.dat", "bob", {Description("0", "Bobs", kGuidA)});
  for (const char* situation : {"no file", "no storage for the user", "file held open"}) {
    SCOPED_TRACE(situation);
    const std::string what = situation;
    if (what == "no file") platform::SystemFileSystem().RemoveFile(ListPath("Backup.dat"));
    if (what == "no storage for the user") File("Backup.dat", "bob", {Description("0", "Bobs", kGuidA)});
    ComPtr<IStorage> holder;
    if (what == "file held open") {
      File("Backup.dat", "anna", {Description("0", "Hers", kGuidB)});
      holder = OpenCompound(ListPath("Backup.dat"), 0x10);
      ASSERT_TRUE(holder);
    }
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    // A list held elsewhere is waited for; not here.
    catalogue->UsersListNotes().wait = std::chrono::milliseconds(0);
    EXPECT_EQ(Load(*catalogue, "anna"), S_FALSE);
    EXPECT_EQ(catalogue->State().currentUser, "anna");
    // With the current user set, AddAllBases keeps the private base as hers;
    // a list it cannot read is told.
    const HRESULT added = catalogue->AddAllBases();
    if (what == "file held open") {
      EXPECT_TRUE(users::IsHeld(added)) << std::hex << added;
    } else {
      EXPECT_EQ(added, S_OK);
    }
    EXPECT_EQ(Listed(*catalogue)[0], "Medicine|anna|0|" + kGuidC);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBasesKey + "\\" + kGuidB));
  }
}

// A description whose identifier is a registered public base is not
// registered again as a private one: no identifier under both roots. The
// system base keeps its name: a delivered base named like it is renamed.
TEST_F(LoadUserBasesTest, NoIdentifierIsRegisteredUnderBothRoots) {
  SeedBaseWithFolder(true, kGuidC, "Public");
  File("Backup.dat", "anna",
       {Description("0", "Public", "{cccccccc-0000-1111-2222-333333333333}"), Description("1", "kernel", kGuidB)});
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EXPECT_EQ(Load(*catalogue, "anna"), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBasesKey + "\\" + kGuidC));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + kGuidC));
  EXPECT_EQ(Listed(*catalogue), (std::vector<std::string>{"Public||1|" + kGuidC, "kernel(1)|anna|0|" + kGuidB}));
  EXPECT_EQ(catalogue->State().bases[0].name, "Kernel");
}

TEST_F(LoadUserBasesTest, NullUserIsRefusedAndChangesNothing) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  catalogue->State().currentUser = "before";
  EXPECT_EQ(catalogue->LoadUserBases(nullptr), E_INVALIDARG);
  EXPECT_EQ(catalogue->State().currentUser, "before");
}

// Clashing private bases, in memory only. The table's rows are the
// catalogue before the call (after the system base "Kernel"), and the names
// after LoadUserBases for anna.
TEST_F(LoadUserBasesTest, ClashingPrivateBasesAreRenamedInMemory) {
  struct Seeded {
    bool isPublic;
    std::string uuid;
    std::string name;
  };
  struct Case {
    const char* what;
    std::vector<Seeded> bases;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"public base of the same name in another case",
       {{true, kGuidD, "medicine"}, {false, kGuidC, "Medicine"}},
       {"medicine", "Medicine (anna)"}},
      {"the first new name taken too",
       {{true, kGuidD, "medicine"}, {true, kGuidE, "Medicine (anna)"}, {false, kGuidC, "Medicine"}},
       {"medicine", "Medicine (anna)", "Medicine1 (anna)"}},
      {"no clash", {{true, kGuidD, "Law"}, {false, kGuidC, "Medicine"}}, {"Law", "Medicine"}},
      {"private base named like the system base", {{false, kGuidC, "kernel"}}, {"kernel (anna)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (const Seeded& base : c.bases) SeedBase(base.isPublic, base.uuid, base.name, FolderOf(base.uuid), {});
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    EXPECT_EQ(Load(*catalogue, "anna"), S_FALSE);
    std::vector<std::string> names;
    for (std::size_t i = 1; i < catalogue->State().bases.size(); ++i) names.push_back(catalogue->State().bases[i].name);
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = c.names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(catalogue->State().bases[0].name, "Kernel");
    // The registry keeps the old names.
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, kBasesKey + "\\" + kGuidC, "NAME"), c.bases.back().name);
  }
}

TEST_F(LoadUserBasesTest, DeliveredBaseReplacesABaseOfItsNameButNeverTheSystemBase) {
  SeedBaseWithFolder(true, kGuidD, "Law");
  SeedBaseWithFolder(true, kGuidE, "Zoology");
  File("Backup.dat", "anna", {Description("0", "LAW", kGuidA), Description("1", "KERNEL", kGuidB)});
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  const long lawAt = catalogue->State().IndexOfName("Law");
  ASSERT_GT(lawAt, 0);
  ComPtr<IEDBase> law = BaseAt(*catalogue, Variant::I4(lawAt));
  ASSERT_TRUE(law);
  ASSERT_EQ(Load(*catalogue, "anna"), S_OK);
  const auto& bases = catalogue->State().bases;
  ASSERT_EQ(bases.size(), 4u);
  EXPECT_EQ(bases[0].name, "Kernel");
  EXPECT_EQ(bases[0].isDefault, 1);
  EXPECT_EQ(bases[static_cast<std::size_t>(lawAt)].uuid, kGuidA);
  EXPECT_EQ(bases[3].uuid, kGuidB);
  // The public base replaced is gone from this catalogue only; an object
  // that held it does not reach the newcomer.
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + kGuidD));
  Bstr name;
  EXPECT_EQ(law->get_Name(name.Put()), RPC_E_DISCONNECTED);
}

// Descriptions that cannot be loaded are skipped, and go with the user's
// storage all the same.
TEST_F(LoadUserBasesTest, UnreadableDescriptionsAreSkippedAndRemoved) {
  File("Backup.dat", "anna",
       {Description("0", "NoGuid", "C:\\Windows"), {"1", "NAME=Huge\nUUID=" + kGuidC + "\n" + std::string(1100, 'x'), {}},
        Description("2", "Fine", kGuidE)});
  {
    ComPtr<IStorage> root = OpenCompound(ListPath("Backup.dat"), 0x12);
    ASSERT_TRUE(root);
    ComPtr<IStorage> anna;
    const std::u16string name = Wide("anna");
    ASSERT_EQ(root->OpenStorage(reinterpret_cast<const OLECHAR*>(name.c_str()), nullptr, 0x12, nullptr, 0, anna.Put()),
              S_OK);
    PutStream(anna.Get(), "7", "a stream where bases are");
  }
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  ASSERT_EQ(Load(*catalogue, "anna"), S_OK);
  EXPECT_EQ(Listed(*catalogue), std::vector<std::string>{"Fine|anna|0|" + kGuidE});
  EXPECT_TRUE(Contents("Backup.dat").empty());
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBasesKey + "\\" + kGuidC));

  // Only unreadable descriptions: S_OK, and no entry of "Users.dat".
  File("Backup.dat", "bob", {Description("0", "NoGuid", "nothing")});
  ComPtr<component::CatalogueObject> again = NewCatalogue();
  EXPECT_EQ(Load(*again, "bob"), S_OK);
  EXPECT_EQ(Contents("Users.dat").count("bob/0"), 0u);
  EXPECT_TRUE(Contents("Backup.dat").empty());
}

TEST_F(LoadUserBasesTest, UserNameTheFileCannotHoldFindsNothing) {
  File("Backup.dat", "bob", {Description("0", "Bobs", kGuidA)});
  const std::string before = FileBytes(ListPath("Backup.dat"));
  for (const std::string& user : {std::string(), std::string(32, 'u'), std::string("a:b"), std::string("a!b")}) {
    SCOPED_TRACE(user);
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    EXPECT_EQ(Load(*catalogue, user), S_FALSE);
    EXPECT_EQ(catalogue->State().currentUser, user);
  }
  EXPECT_EQ(FileBytes(ListPath("Backup.dat")), before);
}

}  // namespace
}  // namespace zx::test
