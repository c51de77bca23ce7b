// Delivering a base for a user: its description filed in "Backup.dat" under
// the user, numbered one above the largest number there.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/bstr.h"
#include "tests/support/registry_seed.h"
#include "tests/support/sandbox.h"
#include "users/user_delivery.h"
#include "users/users_list_files.h"
#include "tests/users/users_machine.h"

namespace zx::test {
namespace {

// Files records made in memory through users::FileForUser, with no archive behind them, and reads
// "Backup.dat" back to see what was written.
class DeliveryTest : public UsersMachine {
 protected:
  // The one direction is the same for every record and reads back as the tail "|re=Delivered", so
  // the tests vary name and uuid alone.
  catalogue::BaseRecord Record(const std::string& name, const std::string& uuid) {
    catalogue::BaseRecord record;
    record.name = name;
    record.uuid = uuid;
    catalogue::DirectionRecord direction;
    direction.prefix = "re";
    direction.genDict = "Delivered";
    record.directions.Append(direction);
    return record;
  }
};

TEST_F(DeliveryTest, NumbersCountUpFromTheLargestStoragePresent) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  // Starts at a value no delivery here should answer, so the 0 expected below must have been
  // written by the call.
  std::int32_t number = -1;
  ASSERT_EQ(users::FileForUser(catalogue->State(), Record("First", kGuidA), "anna", &number), S_OK);
  EXPECT_EQ(number, 0);
  ASSERT_EQ(users::FileForUser(catalogue->State(), Record("Second", kGuidB), "anna", &number), S_OK);
  EXPECT_EQ(number, 1);
  // Keys are the user and the storage's number. Comparing the whole map also shows that the second
  // delivery left the first as it was and that nothing else was filed.
  EXPECT_EQ(Contents("Backup.dat"),
            (std::map<std::string, std::string>{{"anna/0", InfoText("First", kGuidA) + "|re=Delivered"},
                                                {"anna/1", InfoText("Second", kGuidB) + "|re=Delivered"}}));

  // What the walk counts: storages only, by their leading digits.
  struct Case {
    // Shown by SCOPED_TRACE, to tell which row failed.
    const char* what;
    // Storages filed under bob before the delivery.
    std::vector<std::string> storages;
    // Streams placed beside those storages, in the same user's storage.
    std::vector<std::string> streams;
    // The number the new delivery must get.
    std::int32_t next;
  };
  // The expected number is the largest one read plus one: "12abc" reads as 12 and beats 3, giving
  // 13, and "007" reads as 7, giving 8. "x" reads as 0 and so gives 1, while "-5" gives 0, the
  // same as for a user with nothing filed.
  const Case cases[] = {
      {"0 and 7", {"0", "7"}, {}, 8},
      {"a stream does not count", {"0"}, {"41"}, 1},
      {"leading digits", {"12abc", "3"}, {}, 13},
      {"no digits count as 0", {"x"}, {}, 1},
      {"leading zeros", {"007"}, {}, 8},
      {"negative", {"-5"}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts without the file; otherwise numbers filed for bob by the row before would
    // count too.
    platform::SystemFileSystem().RemoveFile(ListPath("Backup.dat"));
    std::vector<Filed> filed;
    for (const std::string& name : c.storages) filed.push_back(Description(name, "Old", kGuidC));
    File("Backup.dat", "bob", filed);
    if (!c.streams.empty()) {
      // Both storages are released at the end of this block, so the file is no longer held when
      // the delivery below opens it.
      ComPtr<IStorage> root = OpenCompound(ListPath("Backup.dat"), 0x12);
      ComPtr<IStorage> bob;
      const std::u16string name = Wide("bob");
      ASSERT_EQ(root->OpenStorage(reinterpret_cast<const OLECHAR*>(name.c_str()), nullptr, 0x12, nullptr, 0,
                                  bob.Put()),
                S_OK);
      // Were the stream "41" counted, the next number would be 42 and not 1.
      for (const std::string& stream : c.streams) PutStream(bob.Get(), stream, "x");
    }
    ASSERT_EQ(users::FileForUser(catalogue->State(), Record("New", kGuidB), "bob", &number), S_OK);
    EXPECT_EQ(number, c.next);
    // Nothing filed before is replaced.
    const std::map<std::string, std::string> contents = Contents("Backup.dat");
    // One more than before: a replaced storage would leave the count unchanged. The row with a
    // stream expects 1 + 1 = 2, so the stream is not among the contents.
    EXPECT_EQ(contents.size(), c.storages.size() + 1);
    EXPECT_EQ(contents.at("bob/" + std::to_string(c.next)), InfoText("New", kGuidB) + "|re=Delivered");
  }
}

TEST_F(DeliveryTest, NumbersUsedUpRefuseRatherThanReplace) {
  // This name is larger than 2147483647, the most a 32-bit number holds, so there is no number
  // above it to give out.
  File("Backup.dat", "bob", {Description("99999999999", "Old", kGuidC)});
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EXPECT_EQ(users::FileForUser(catalogue->State(), Record("New", kGuidB), "bob"), STG_E_FILEALREADYEXISTS);
  // The old description is still the only one; the refused delivery left no part of itself.
  EXPECT_EQ(Contents("Backup.dat").size(), 1u);
}

TEST_F(DeliveryTest, FileHeldElsewhereOrNameRefusedWritesNothing) {
  File("Backup.dat", "bob", {Description("0", "Old", kGuidC)});
  // Whole bytes are compared, which would also show a change that leaves the listed contents
  // equal.
  const std::string before = FileBytes(ListPath("Backup.dat"));
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  {
    // Keeps the file open until the block ends; the bytes are compared only after it is released.
    ComPtr<IStorage> holder = OpenCompound(ListPath("Backup.dat"), 0x10);
    ASSERT_TRUE(holder);
    // Held beyond the wait (none here).
    users::ListNotes notes;
    // Zero makes the held file answer at once, so the test does not sit through a wait.
    notes.wait = std::chrono::milliseconds(0);
    const HRESULT status = users::FileForUser(catalogue->State(), Record("New", kGuidB), "bob", nullptr, &notes);
    EXPECT_TRUE(users::IsHeld(status)) << std::hex << status;
  }
  EXPECT_EQ(FileBytes(ListPath("Backup.dat")), before);
  // Names in a compound file have at most 31 characters and cannot contain "/", so these are
  // empty, one character too long and wrongly spelled. The holder is gone by now, so the refusal
  // comes from the name alone.
  for (const std::string& user : {std::string(), std::string(32, 'u'), std::string("a/b")}) {
    SCOPED_TRACE(user);
    EXPECT_EQ(users::FileForUser(catalogue->State(), Record("New", kGuidB), user), E_FAIL);
  }
  EXPECT_EQ(FileBytes(ListPath("Backup.dat")), before);
}

class DeliverThroughCatalogueTest : public DeliveryTest {
 protected:
  // Delivers the archive through the catalogue's own method, as a COM caller would. The storage is
  // released on return, so one archive can be delivered several times.
  HRESULT Deliver(component::CatalogueObject& catalogue, const std::string& archive, const std::string& user,
                  LONG isPublic) {
    ComPtr<IStorage> root = OpenCompound(archive, 0x10);
    // EXPECT and not ASSERT, since ASSERT returns without a value and this method has to return a
    // status.
    EXPECT_TRUE(root);
    Bstr name(user);
    return catalogue.LoadBaseFromStorage2(root.Get(), name.Get(), isPublic, nullptr);
  }
  void SetUp() override {
    DeliveryTest::SetUp();
    // One archive for each test, holding the base "Medicine" under kGuidA; its direction is filed
    // as "|er=Saved".
    archive_ = MakeArchive(ScratchFolder() + "\\medicine.cfb", "Medicine", kGuidA);
  }
  std::string archive_;
};

TEST_F(DeliverThroughCatalogueTest, PublicDeliveryIsRegisteredAndAppendedWhateverTheUser) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  // A colon is not allowed in a storage's name, so success shows that a public delivery does not
  // file under the user.
  ASSERT_EQ(Deliver(*catalogue, archive_, "a:b", 1), S_OK);
  // An entry reads name, user, public flag and uuid; the user is empty here, and is "anna" with
  // flag 0 for a private base.
  EXPECT_EQ(Listed(*catalogue), std::vector<std::string>{"Medicine||1|" + kGuidA});
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + kGuidA, "NAME"), "Medicine");
  EXPECT_EQ(FileBytes(FolderOf(kGuidA) + "\\er\\gendict.er"), "the dictionary's bytes");
  EXPECT_FALSE(FileExists(ListPath("Backup.dat")));
}

TEST_F(DeliverThroughCatalogueTest, PrivateDeliveryIsFiledForTheUserAndLoadedLater) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  ASSERT_EQ(Deliver(*catalogue, archive_, "anna", 0), S_OK);
  // Delivering the same base again is accepted over the files already unpacked, and is filed a
  // second time, as number 1.
  ASSERT_EQ(Deliver(*catalogue, archive_, "anna", 0), S_OK);
  EXPECT_EQ(catalogue->State().bases.size(), 1u);
  EXPECT_EQ(FileBytes(FolderOf(kGuidA) + "\\er\\gendict.er"), "the dictionary's bytes");
  // Delivery alone writes no registry key for the user; the key is there only after LoadUserBases
  // below.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBasesKey + "\\" + kGuidA));
  EXPECT_EQ(Contents("Backup.dat"),
            (std::map<std::string, std::string>{{"anna/0", InfoText("Medicine", kGuidA) + "|er=Saved"},
                                                {"anna/1", InfoText("Medicine", kGuidA) + "|er=Saved"}}));
  // Listed for anna by AddAllBases, once; loaded by LoadUserBases.
  EXPECT_EQ(catalogue->AddAllBases(), S_OK);
  // Two descriptions of the same base, numbers 0 and 1, give a single entry.
  EXPECT_EQ(Listed(*catalogue), std::vector<std::string>{"Medicine|anna|0|" + kGuidA});
  // A fresh catalogue, so what it lists comes from the file and not from the first object's
  // memory.
  ComPtr<component::CatalogueObject> user = NewCatalogue();
  Bstr anna("anna");
  ASSERT_EQ(user->LoadUserBases(anna.Get()), S_OK);
  EXPECT_EQ(Listed(*user), std::vector<std::string>{"Medicine|anna|0|" + kGuidA});
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, kBasesKey + "\\" + kGuidA + "\\Directions\\EngRus", "GenDict"), "Saved");
  // Loading uses the descriptions up: both are gone from the file afterwards.
  EXPECT_TRUE(Contents("Backup.dat").empty());
}

TEST_F(DeliverThroughCatalogueTest, RefusalsAnswerTheirStatusesAndFileNothing) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  Bstr anna("anna");
  // A missing or unsuitable storage is told apart from a bad user name: E_INVALIDARG here, E_FAIL
  // below.
  EXPECT_EQ(catalogue->LoadBaseFromStorage2(nullptr, anna.Get(), 0, nullptr), E_INVALIDARG);
  // An object that is no storage.
  EXPECT_EQ(catalogue->LoadBaseFromStorage2(catalogue->Unknown(), anna.Get(), 0, nullptr), E_INVALIDARG);
  // A name the file cannot hold: nothing unpacked, nothing filed.
  for (const std::string& user : {std::string(), std::string(32, 'u'), std::string("a!b")}) {
    SCOPED_TRACE(user);
    EXPECT_EQ(Deliver(*catalogue, archive_, user, 0), E_FAIL);
  }
  // A name without an exact form in the system code page (a lone surrogate
  // here) would become "?" and name another user's storage.
  const OLECHAR lone[] = {'a', static_cast<OLECHAR>(0xD800), 0};
  // Made by hand because a lone surrogate has no UTF-8 form, so it cannot be given to Bstr as a
  // std::string. It must be freed by hand too.
  BSTR unpaired = SysAllocString(lone);
  {
    ComPtr<IStorage> root = OpenCompound(archive_, 0x10);
    EXPECT_EQ(catalogue->LoadBaseFromStorage2(root.Get(), unpaired, 0, nullptr), E_FAIL);
  }
  // Loading with such a name is no error, just nothing to load, while delivering with it fails.
  EXPECT_EQ(catalogue->LoadUserBases(unpaired), S_FALSE);
  SysFreeString(unpaired);
  // Checked once after all the refusals above, so it covers each of them.
  EXPECT_FALSE(FolderExists(FolderOf(kGuidA)));
  EXPECT_FALSE(FileExists(ListPath("Backup.dat")));
  // "Backup.dat" held elsewhere: the failed creation's status; the files are
  // unpacked already and stay.
  File("Backup.dat", "bob", {Description("0", "Bobs", kGuidB)});
  // Bob's description makes the file exist, so that it can be held, and gives bytes to compare
  // with.
  const std::string before = FileBytes(ListPath("Backup.dat"));
  {
    ComPtr<IStorage> holder = OpenCompound(ListPath("Backup.dat"), 0x10);
    ASSERT_TRUE(holder);
    // The delivery is passed no notes of its own here, so the wait is set on the catalogue's.
    catalogue->UsersListNotes().wait = std::chrono::milliseconds(0);
    const HRESULT status = Deliver(*catalogue, archive_, "anna", 0);
    EXPECT_TRUE(users::IsHeld(status)) << std::hex << status;
  }
  EXPECT_EQ(FileBytes(ListPath("Backup.dat")), before);
  EXPECT_TRUE(FileExists(FolderOf(kGuidA) + "\\er\\gendict.er"));
  EXPECT_EQ(catalogue->State().bases.size(), 1u);
}

}  // namespace
}  // namespace zx::test
