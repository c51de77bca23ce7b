// The base's own key is its regKey without the final "Directions": a key
// whose name holds that word earlier stays the key it is.
#include <gtest/gtest.h>

#include "catalogue/removing.h"
#include "component/catalogue_object.h"
#include "platform/bstr.h"
#include "tests/support/edit_machine.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"

namespace zx::test {
namespace {

TEST(BaseKeyPathTest, OnlyTheFinalDirectionsPartIsTakenOff) {
  struct Case {
    std::string regKey;
    std::string baseKey;
  };
  const Case cases[] = {
      {kBasesKey + "\\{A}\\Directions", kBasesKey + "\\{A}"},
      {"Software\\Corvane\\Zerode6DO\\Directions", "Software\\Corvane\\Zerode6DO"},
      {kBasesKey + "\\Directions copy\\Directions", kBasesKey + "\\Directions copy"},
      {"Software\\Directions\\Base\\Directions", "Software\\Directions\\Base"},
      {kBasesKey + "\\OldDirections", kBasesKey + "\\OldDirections"},  // a part that only ends in the word
      {kBasesKey + "\\{A}", kBasesKey + "\\{A}"},
  };
  for (const Case& c : cases) EXPECT_EQ(catalogue::BaseKeyPath(c.regKey), c.baseKey) << c.regKey;
}

using BaseKeyTest = MachineTest;

// A base whose key name holds "Directions" is renamed in its own key, and no
// key is made where the word is taken out of the middle.
TEST_F(BaseKeyTest, RenamingABaseWhoseKeyNameHoldsDirectionsWritesItsOwnKey) {
  const std::string uuid = "Directions copy";
  SeedSystemBase("System", "C:\\Zexed\\System", "C:\\Zexed\\Flex", {{"1", "English-Russian", "er", "1", "", -1}});
  SeedBase(true, uuid, "Copied", "C:\\Zexed\\Bases\\Copied", {{"a", "Five", "fv", "5", "", 0}});
  ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
  ASSERT_TRUE(catalogue);
  ComPtr<IEDBase> base = BaseAt(*catalogue, Variant::AdoptBstr(Bstr("Copied").Detach()));
  ASSERT_TRUE(base);
  ASSERT_EQ(Text(base.Get(), &IEDBase::get_RegKey), kBasesKey + "\\" + uuid + "\\Directions");

  EXPECT_EQ(base->put_Name(Bstr("Renamed").Get()), S_OK);
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + uuid, "NAME"), "Renamed");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey + "\\ copy"));
}

}  // namespace
}  // namespace zx::test
