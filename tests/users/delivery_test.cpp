// Delivering a base for a user: its description filed in "Backup.dat" under
// the user, numbered one above the largest number there.
#include <gtest/gtest.h>

#include "users/user_delivery.h"
#include "users/users_list_files.h"
#include "tests/users/users_machine.h"

namespace zx::test {
namespace {

class DeliveryTest : public UsersMachine {
 protected:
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
  std::int32_t number = -1;
  ASSERT_EQ(users::FileForUser(catalogue->State(), Record("First", kGuidA), "anna", &number), S_OK);
  EXPECT_EQ(number, 0);
  ASSERT_EQ(users::FileForUser(catalogue->State(), Record("Second", kGuidB), "anna", &number), S_OK);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(Contents("Backup.dat"),
            (std::map<std::string, std::string>{{"anna/0", InfoText("First", kGuidA) + "|re=Delivered"},
                                                {"anna/1", InfoText("Second", kGuidB) + "|re=Delivered"}}));

  // What the walk counts: storages only, by their leading digits.
  struct Case {
    const char* what;
    std::vector<std::string> storages;
    std::vector<std::string> streams;
    std::int32_t next;
  };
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
    platform::SystemFileSystem().RemoveFile(ListPath("Backup.dat"));
    std::vector<Filed> filed;
    for (const std::string& name : c.storages) filed.push_back(Description(name, "Old", kGuidC));
    File("Backup.dat", "bob", filed);
    if (!c.streams.empty()) {
      ComPtr<IStorage> root = OpenCompound(ListPath("Backup.dat"), 0x12);
      ComPtr<IStorage> bob;
      const std::u16string name = Wide("bob");
      ASSERT_EQ(root->OpenStorage(reinterpret_cast<const OLECHAR*>(name.c_str()), nullptr, 0x12, nullptr, 0,
                                  bob.Put()),
                S_OK);
      for (const std::string& stream : c.streams) PutStream(bob.Get(), stream, "x");
    }
    ASSERT_EQ(users::FileForUser(catalogue->State(), Record("New", kGuidB), "bob", &number), S_OK);
    EXPECT_EQ(number, c.next);
    // Nothing filed before is replaced.
    const std::map<std::string, std::string> contents = Contents("Backup.dat");
    EXPECT_EQ(contents.size(), c.storages.size() + 1);
    EXPECT_EQ(contents.at("bob/" + std::to_string(c.next)), InfoText("New", kGuidB) + "|re=Delivered");
  }
}

TEST_F(DeliveryTest, NumbersUsedUpRefuseRatherThanReplace) {
  File("Backup.dat", "bob", {Description("99999999999", "Old", kGuidC)});
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EXPECT_EQ(users::FileForUser(catalogue->State(), Record("New", kGuidB), "bob"), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(Contents("Backup.dat").size(), 1u);
}

TEST_F(DeliveryTest, FileHeldElsewhereOrNameRefusedWritesNothing) {
  File("Backup.dat", "bob", {Description("0", "Old", kGuidC)});
  const std::string before = FileBytes(ListPath("Backup.dat"));
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  {
    ComPtr<IStorage> holder = OpenCompound(ListPath("Backup.dat"), 0x10);
    ASSERT_TRUE(holder);
    const HRESULT status = users::FileForUser(catalogue->State(), Record("New", kGuidB), "bob");
    EXPECT_TRUE(FAILED(status)) << std::hex << status;
  }
  EXPECT_EQ(FileBytes(ListPath("Backup.dat")), before);
  for (const std::string& user : {std::string(), std::string(32, 'u'), std::string("a/b")}) {
    SCOPED_TRACE(user);
    EXPECT_EQ(users::FileForUser(catalogue->State(), Record("New", kGuidB), user), E_FAIL);
  }
  EXPECT_EQ(FileBytes(ListPath("Backup.dat")), before);
}

}  // namespace
}  // namespace zx::test
