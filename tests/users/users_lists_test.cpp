// The users lists: the edit user's entry written at the final release, and
// AddAllBases reading both lists into the catalogue.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/bstr.h"
#include "platform/strings.h"
#include "storage/statuses.h"
#include "tests/support/format_checker.h"
#include "platform/variant.h"
#include "tests/support/registry_seed.h"
#include "tests/users/users_machine.h"
#include "users/users_lists.h"

namespace zx::test {
namespace {

class UsersListsTest : public UsersMachine {
 protected:
  // Private bases Medicine (C) and Physics (E) around the public base Law (D).
  void SeedMixedBases() {
    SeedBaseWithFolder(false, kGuidC, "Medicine");
    SeedBaseWithFolder(true, kGuidD, "Law");
    SeedBaseWithFolder(false, kGuidE, "Physics");
  }
  static void Edit(component::CatalogueObject& catalogue, const std::string& user) {
    Bstr name(user);
    ASSERT_EQ(catalogue.SetEditMode(name.Get(), 1), S_OK);
  }
};

TEST_F(UsersListsTest, FinalReleaseInEditModeWritesThePrivateBasesInCatalogueOrder) {
  SeedMixedBases();
  File("Users.dat", "bob", {Description("0", "Bobs", kGuidA)});
  File("Users.dat", "anna", {Description("0", "Old", kGuidB), Description("5", "Older", kGuidB)});
  std::vector<std::string> privateBases;
  {
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    Edit(*catalogue, "anna");
    // Public Law stands between the private bases or before them; the entry
    // holds the private ones only, in the catalogue's order.
    for (const catalogue::BaseRecord& base : catalogue->State().bases)
      if (base.isPublic == 0) privateBases.push_back(base.name + "|" + base.uuid);
  }
  ASSERT_EQ(privateBases.size(), 2u);
  auto text = [](const std::string& nameAndUuid) {
    const std::size_t bar = nameAndUuid.find('|');
    return InfoText(nameAndUuid.substr(0, bar), nameAndUuid.substr(bar + 1)) + "|er=Own";
  };
  const std::map<std::string, std::string> expected{
      {"anna/0", text(privateBases[0])},
      {"anna/1", text(privateBases[1])},
      {"bob/0", InfoText("Bobs", kGuidA) + "|er=Filed"},
  };
  EXPECT_EQ(Contents("Users.dat"), expected);
}

// The lists come from the component's own compound-file engine on both
// builds, and the build's structured storage (the platform's under Wine)
// reads them.
TEST_F(UsersListsTest, UsersDatIsMadeByTheComponentsOwnEngine) {
  SeedMixedBases();
  {
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    Edit(*catalogue, "anna");
  }
  const std::string bytes = FileBytes(ListPath("Users.dat"));
  const compound::FormatReport report = compound::CheckFormat(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_TRUE(report.ok()) << report.Text();
  const std::map<std::string, std::string> contents = Contents("Users.dat");
  EXPECT_EQ(contents.size(), 2u);
  EXPECT_EQ(contents.count("anna/0") + contents.count("anna/1"), 2u);
#if defined(_WIN32)
  // The check tells the engines apart: a list the platform's own engine
  // writes breaks the format's rules that ours keeps.
  File("Backup.dat", "bob", {Description("0", "Bobs", kGuidA), Description("1", "More", kGuidB)});
  const std::string platformMade = FileBytes(ListPath("Backup.dat"));
  EXPECT_FALSE(compound::CheckFormat(std::vector<std::uint8_t>(platformMade.begin(), platformMade.end())).ok());
#endif
}

TEST_F(UsersListsTest, ReleaseOutsideEditModeLeavesUsersDatAsItWas) {
  SeedMixedBases();
  NewCatalogue();  // released at once, never in edit mode
  EXPECT_FALSE(FileExists(ListPath("Users.dat")));

  File("Users.dat", "bob", {Description("0", "Bobs", kGuidA)});
  const std::string before = FileBytes(ListPath("Users.dat"));
  {
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    Bstr user("anna");
    catalogue->SetEditMode(user.Get(), 1);
    catalogue->SetEditMode(user.Get(), 0);  // off again before the release
  }
  EXPECT_EQ(FileBytes(ListPath("Users.dat")), before);
}

TEST_F(UsersListsTest, LaterReleaseOfTheSameUserReplacesTheEarlierEntry) {
  SeedBaseWithFolder(false, kGuidC, "Medicine");
  ComPtr<component::CatalogueObject> first = NewCatalogue();
  ComPtr<component::CatalogueObject> second = NewCatalogue();
  Edit(*first, "anna");
  Edit(*second, "anna");
  ComPtr<IUnknown> added;
  Bstr name("Zoology");
  ASSERT_EQ(second->AddBase(name.Get(), 0, added.Put()), S_OK);
  added.Reset();
  first.Reset();
  EXPECT_EQ(Contents("Users.dat").size(), 1u);
  second.Reset();
  const std::map<std::string, std::string> contents = Contents("Users.dat");
  ASSERT_EQ(contents.size(), 2u);
  EXPECT_EQ(contents.at("anna/0"), InfoText("Medicine", kGuidC) + "|er=Own");
  EXPECT_EQ(contents.at("anna/1").rfind("NAME=Zoology\nUUID={", 0), 0u);
}

// User names the compound file cannot hold as element names: the entry is
// not written and the file is not touched, on both builds alike.
TEST_F(UsersListsTest, UserNameTheFileCannotHoldTouchesNothing) {
  SeedBaseWithFolder(false, kGuidC, "Medicine");
  const std::string tooLong(32, 'u');
  for (const std::string& user : {std::string(), tooLong, std::string("a\\b"), std::string("a/b"),
                                  std::string("a:b"), std::string("a!b")}) {
    SCOPED_TRACE("user \"" + user + "\"");
    {
      ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
      EXPECT_EQ(users::WriteUserEntry(catalogue->State(), user), STG_E_INVALIDNAME);
      Edit(*catalogue, user);
    }
    EXPECT_FALSE(FileExists(ListPath("Users.dat")));
  }
  File("Users.dat", "bob", {Description("0", "Bobs", kGuidA)});
  const std::string before = FileBytes(ListPath("Users.dat"));
  {
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    Edit(*catalogue, "a:b");
  }
  EXPECT_EQ(FileBytes(ListPath("Users.dat")), before);
  // 31 units is the longest name there is.
  {
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    Edit(*catalogue, std::string(31, 'u'));
  }
  EXPECT_EQ(Contents("Users.dat").count(std::string(31, 'u') + "/0"), 1u);
}

// User and base names of every script: the users lists name their users and
// describe their bases in the system code page, so a name it holds is filed
// as it is, one it cannot hold is refused with its status and never filed
// as "?", and nothing is left half written.
TEST_F(UsersListsTest, NamesOfEveryScriptAreFiledWhereTheCodePageHoldsThem) {
  const std::string names[] = {
      "\xC3\x89lodie",                                  // Latin-1
      "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0",                 // Cyrillic
      "\xCE\x86\xCE\xBD\xCE\xBD\xCE\xB1",                 // Greek
      "\xE5\xAE\x89\xE5\xA8\x9C",                         // CJK
  };
  for (const std::string& name : names) {
    SetUp();
    SCOPED_TRACE(name);
    SeedBaseWithFolder(false, kGuidC, "Medicine");
    SeedBaseWithFolder(false, kGuidE, name);
    std::string bytes;
    const bool held = platform::ToCodePageExact(name, &bytes);
    {
      ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
      EXPECT_EQ(users::WriteUserEntry(catalogue->State(), name), held ? S_OK : storage::kNotInCodePage);
      Edit(*catalogue, name);
    }
    std::map<std::string, std::string> expected;
    if (held) {
      expected = {{name + "/0", InfoText("Medicine", kGuidC) + "|er=Own"},
                  {name + "/1", InfoText(bytes, kGuidE) + "|er=Own"}};
    }
    EXPECT_EQ(Contents("Users.dat"), expected);
    // An edit user whose name the code page holds, with a base it cannot:
    // the other bases are filed, that one is not, and nothing stands for it.
    {
      ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
      EXPECT_EQ(users::WriteUserEntry(catalogue->State(), "anna"), held ? S_OK : storage::kNotInCodePage);
    }
    const std::map<std::string, std::string> contents = Contents("Users.dat");
    EXPECT_EQ(contents.count("anna/0"), 1u);
    EXPECT_EQ(contents.count("anna/1"), held ? 1u : 0u);
  }
}

TEST_F(UsersListsTest, AddAllBasesWithoutCurrentUserDropsPrivateBasesAndListsBoth) {
  SeedMixedBases();
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  // Neither list there: only the private bases go.
  EXPECT_EQ(catalogue->AddAllBases(), S_OK);
  EXPECT_EQ(Listed(*catalogue), std::vector<std::string>{"Law||1|" + kGuidD});
  // They stay registered: a new catalogue lists them again.
  EXPECT_EQ(NewCatalogue()->State().bases.size(), 4u);

  File("Backup.dat", "bob", {Description("3", "Delivered", kGuidA)});
  File("Users.dat", "anna", {Description("0", "Medicine", kGuidC), Description("1", "Again", kGuidA)});
  File("Users.dat", "carl", {Description("0", "Lower", "{cccccccc-0000-1111-2222-333333333333}")});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(catalogue->AddAllBases(), S_OK);
    // kGuidA once, owned by the "Backup.dat" user; a uuid differing in case
    // only is the same base, listed once too.
    EXPECT_EQ(Listed(*catalogue), (std::vector<std::string>{"Law||1|" + kGuidD, "Delivered|bob|0|" + kGuidA,
                                                            "Medicine|anna|0|" + kGuidC}));
  }
  // The listed bases got their folders, and unregistered paths.
  EXPECT_TRUE(FolderExists(FolderOf(kGuidA)));
  EXPECT_EQ(catalogue->State().bases[2].directions[0].path, FolderOf(kGuidA) + "\\er\\");
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBasesKey + "\\" + kGuidA));
}

TEST_F(UsersListsTest, AddAllBasesWithCurrentUserOwnsPrivateBasesAndAddsNothingTwice) {
  SeedMixedBases();
  File("Users.dat", "bob", {Description("0", "Shared", kGuidA), Description("1", "Mine", kGuidC)});
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  catalogue->State().currentUser = "anna";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(catalogue->AddAllBases(), S_OK);
    const std::vector<std::string> listed = Listed(*catalogue);
    ASSERT_EQ(listed.size(), 4u);
    // The registered private bases are anna's; the one added from bob's
    // entry is his until the next call makes it hers. kGuidC is registered
    // already and is not added again.
    EXPECT_EQ(listed[3], (round == 0 ? "Shared|bob|0|" : "Shared|anna|0|") + kGuidA);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(listed[i].find("|bob|"), std::string::npos) << listed[i];
  }
}

// Users lists written by someone else: wrong identifiers, oversized "Info",
// elements of the wrong kind at every level. AddAllBases passes over them,
// names no folder after them, and still answers S_OK; a file that is no
// compound file is told.
TEST_F(UsersListsTest, HostileListsArePassedOver) {
  File("Users.dat", "anna",
       {Description("0", "NoGuid", "..\\..\\escape"), Description("1", "Empty", ""),
        Description("2", "Lower", "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"),
        {"3", "NAME=Huge\nUUID=" + kGuidC + "\n" + std::string(1100, 'x'), {}},
        Description("4", "Fine", kGuidE)});
  {
    ComPtr<IStorage> root = OpenCompound(ListPath("Users.dat"), 0x12);
    ASSERT_TRUE(root);
    PutStream(root.Get(), "stray", "a stream where users are");
    ComPtr<IStorage> annaWrite;
    const std::u16string name = Wide("anna");
    ASSERT_EQ(root->OpenStorage(reinterpret_cast<const OLECHAR*>(name.c_str()), nullptr, 0x12, nullptr, 0,
                                annaWrite.Put()),
              S_OK);
    PutStream(annaWrite.Get(), "9", "a stream where bases are");
    ComPtr<IStorage> noInfo = MakeStorage(annaWrite.Get(), "10");
  }
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EXPECT_EQ(catalogue->AddAllBases(), S_OK);
  EXPECT_EQ(Listed(*catalogue), (std::vector<std::string>{"Lower|anna|0|{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}",
                                                          "Fine|anna|0|" + kGuidE}));
  EXPECT_FALSE(FolderExists(BasesFolder() + "\\escape"));
  EXPECT_FALSE(FolderExists(FolderOf(kGuidC)));

  // A file that is no compound file at all gives nothing and is told; what
  // the other list holds is added all the same.
  WriteFile(ListPath("Backup.dat"), "not a compound file");
  ComPtr<component::CatalogueObject> again = NewCatalogue();
  EXPECT_EQ(again->AddAllBases(), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(Listed(*again).size(), 2u);
  ASSERT_EQ(again->UsersListNotes().unreadable.size(), 1u);
  EXPECT_EQ(again->UsersListNotes().unreadable[0].path, ListPath("Backup.dat"));
}

TEST_F(UsersListsTest, BasesAddedFromOtherUsersGoIntoTheEditUsersEntry) {
  File("Users.dat", "bob", {Description("0", "Bobs", kGuidA)});
  {
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    Edit(*catalogue, "anna");
    catalogue->State().currentUser = "anna";
    ASSERT_EQ(catalogue->AddAllBases(), S_OK);
  }
  const std::map<std::string, std::string> contents = Contents("Users.dat");
  EXPECT_EQ(contents.at("anna/0"), InfoText("Bobs", kGuidA) + "|er=Filed");
  EXPECT_EQ(contents.at("bob/0"), InfoText("Bobs", kGuidA) + "|er=Filed");
}

// The entry holds what is true when it is written: a base another program
// removed, or made public, since the catalogue was loaded is not written
// back, so that no later listing makes its folder again.
TEST_F(UsersListsTest, TheEntryHoldsOnlyWhatIsTrueWhenItIsWritten) {
  SeedMixedBases();
  SeedBaseWithFolder(false, kGuidB, "Moved");
  {
    ComPtr<component::CatalogueObject> editing = NewCatalogue();
    Edit(*editing, "anna");
    {
      ComPtr<component::CatalogueObject> other = NewCatalogue();
      Edit(*other, "carl");
      Variant physics = Variant::AdoptBstr(SysAllocString(OLESTR("Physics")));
      ASSERT_EQ(other->RemoveBase(*physics), S_OK);
      ASSERT_EQ(other->EndEditMode(), S_OK);
    }
    // Moved to the public bases behind the catalogue's back.
    DeleteTree(HKEY_CURRENT_USER, kBasesKey + "\\" + kGuidB);
    SeedBase(true, kGuidB, "Moved", FolderOf(kGuidB), {});
    ASSERT_EQ(editing->EndEditMode(), S_OK);
    EXPECT_EQ(editing->State().editMode, 0);
  }
  std::map<std::string, std::string> annas;
  for (const auto& [where, text] : Contents("Users.dat"))
    if (where.rfind("anna/", 0) == 0) annas[where] = text;
  EXPECT_EQ(annas, (std::map<std::string, std::string>{{"anna/0", InfoText("Medicine", kGuidC) + "|er=Own"}}));
  EXPECT_FALSE(FolderExists(FolderOf(kGuidE)));
}

// The writer waits for a list that another holder has open and writes once
// it is let go; held beyond the wait, it writes nothing and says why.
TEST_F(UsersListsTest, AHeldListIsWaitedForAndNeverPassedOverUntold) {
  SeedMixedBases();
  File("Users.dat", "bob", {Description("0", "Bobs", kGuidA)});
  const std::string before = FileBytes(ListPath("Users.dat"));
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  Edit(*catalogue, "anna");
  users::ListNotes& notes = catalogue->UsersListNotes();
  notes.wait = std::chrono::milliseconds(300);
  {
    ComPtr<IStorage> holder = OpenCompound(ListPath("Users.dat"), 0x10);
    ASSERT_TRUE(holder);
    const HRESULT written = catalogue->EndEditMode();
    EXPECT_TRUE(users::IsHeld(written)) << std::hex << written;
  }
  EXPECT_EQ(FileBytes(ListPath("Users.dat")), before);

  Edit(*catalogue, "anna");
  notes.wait = std::chrono::minutes(1);
  ComPtr<IStorage> holder = OpenCompound(ListPath("Users.dat"), 0x10);
  ASSERT_TRUE(holder);
  std::mutex mutex;
  std::condition_variable told;
  std::string waitedFor;
  notes.onWait = [&](const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    waitedFor = path;
    told.notify_all();
  };
  HRESULT written = E_FAIL;
  std::thread writer([&] { written = catalogue->EndEditMode(); });
  {
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(told.wait_for(lock, std::chrono::minutes(1), [&] { return !waitedFor.empty(); }));
  }
  holder.Reset();
  writer.join();
  EXPECT_EQ(written, S_OK);
  EXPECT_EQ(waitedFor, ListPath("Users.dat"));
  EXPECT_EQ(Contents("Users.dat").size(), 3u);
}

}  // namespace
}  // namespace zx::test
