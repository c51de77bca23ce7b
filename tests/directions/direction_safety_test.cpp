// Directions left half-made by a killed process or changed by another
// program: removing them takes only what is theirs, and changes to a base
// that another program removed or moved are refused without making
// anything again.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "catalogue/write_status.h"
#include "tests/directions/direction_machine.h"
#include "tests/support/faulty_registry.h"

namespace zx::test {
namespace {

// Checks what happens to keys and files when the registry holds a damaged direction, or when
// another program has removed or moved the base meanwhile. The fixture adds ER to the public base
// and puts marker files beside it, whose contents later show whether a removal reached too far.
// Damaged entries are written straight into the registry and then read by a new catalogue. For the
// changes from outside, the first catalogue is kept on purpose, so that it acts on a record that
// is out of date.
class DirectionSafetyTest : public DirectionMachine {
 protected:
  void SetUp() override {
    DirectionMachine::SetUp();
    base = Base("Public one");
    ASSERT_TRUE(base);
    ASSERT_EQ(Add(base.Get(), 1, "", 0, nullptr), S_OK);
    // Two markers at different depths: one is lost if ER's folder is removed, the other only if
    // the base's own folder is.
    WriteFile(publicPath + "\\er\\own.dat", "er's file");
    WriteFile(publicPath + "\\base.dat", "the base's own file");
  }
  // A direction key below the public base as another process left it, and
  // a catalogue that lists it.
  ComPtr<IEDBase> BaseWithDirection(const std::string& subkey, const std::string& prefix, const std::string& dirId) {
    // Goes past the catalogue, as another process would. An empty prefix or dirId leaves that
    // value out of the key altogether.
    CreateKey(HKEY_LOCAL_MACHINE, DirectionsKey(kPublicUuid) + "\\" + subkey);
    if (!prefix.empty()) SetString(HKEY_LOCAL_MACHINE, DirectionsKey(kPublicUuid) + "\\" + subkey, "Prefix", prefix);
    if (!dirId.empty()) SetString(HKEY_LOCAL_MACHINE, DirectionsKey(kPublicUuid) + "\\" + subkey, "DirID", dirId);
    // Kept in a member so that tests can also look at its state; the catalogue made by SetUp read
    // the registry before this key existed.
    reloaded = component::CreateCatalogue();
    return BaseAt(*reloaded, Variant::AdoptBstr(platform::ToBstr("Public one")));
  }
  // Covers the three folders the stray prefixes lead to: ER's, the base's and the system's flex
  // folder.
  void ExpectBaseFilesWhole(const std::string& what) {
    EXPECT_EQ(ReadFile(publicPath + "\\er\\own.dat"), "er's file") << what;
    EXPECT_EQ(ReadFile(publicPath + "\\base.dat"), "the base's own file") << what;
    EXPECT_EQ(ReadFile(systemPath + "\\er\\FLEX.ER"), "flex of er") << what;
  }

  ComPtr<IEDBase> base;
  ComPtr<component::CatalogueObject> reloaded;
};

TEST_F(DirectionSafetyTest, ADirectionWhoseFolderIsNotItsOwnLosesOnlyItsKey) {
  struct Case {
    const char* what;
    const char* prefix;
    LONG dirId;
  };
  // Joined to the base's folder, each prefix names a folder that belongs to something else. From
  // Bases\{uuid}, "..\..\Flex" climbs two levels and arrives at the system's Flex folder, "er" is
  // the folder of the real ER, and "." is the base's folder.
  const Case cases[] = {
      {"a prefix climbing out of the base", "..\\..\\Flex", 0x44},
      {"the prefix of another direction", "er", 0x45},
      {"a prefix naming the base itself", ".", 0x46},
  };
  for (const Case& c : cases) {
    SetUp();
    char id[16];
    // DirID is kept as hexadecimal text: 0x44, which is 68, is written as "44", while
    // RemoveDirection takes the number.
    std::snprintf(id, sizeof id, "%lX", static_cast<unsigned long>(c.dirId));
    ComPtr<IEDBase> listed = BaseWithDirection("Stray", c.prefix, c.dirId ? id : "");
    ASSERT_TRUE(listed) << c.what;
    // The removal still succeeds: the stray key goes, and the folder that is not its own is left
    // alone.
    EXPECT_EQ(listed->RemoveDirection(c.dirId), S_OK) << c.what;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, DirectionsKey(kPublicUuid) + "\\Stray")) << c.what;
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, DirectionsKey(kPublicUuid) + "\\ER")) << c.what;
    ExpectBaseFilesWhole(c.what);
  }
}

TEST_F(DirectionSafetyTest, ADirectionWithoutItsPrefixIsNotListed) {
  // What a killed AddDirection leaves: its key without its commit mark,
  // which check reports; no client sees it, and nothing removes it.
  ASSERT_TRUE(BaseWithDirection("Stray", "", "43"));
  const long at = reloaded->State().IndexOfName("Public one");
  ASSERT_GT(at, 0);
  const catalogue::BaseRecord& listed = reloaded->State().bases[static_cast<std::size_t>(at)];
  // The text "43" written above would be read as 0x43, so that is the number to look for.
  for (const catalogue::DirectionRecord& direction : listed.directions) EXPECT_NE(direction.dirId, 0x43);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, DirectionsKey(kPublicUuid) + "\\Stray"));
  ExpectBaseFilesWhole("prefixless");
}

TEST_F(DirectionSafetyTest, ABaseWithoutAFolderGetsNoDirection) {
  // A base whose folder is a drive: a direction's folder would be the top
  // of the drive.
  const std::string bare = "{CCCCCCCC-1111-2222-3333-000000000003}";
  SeedBase(true, bare, "Bare", "C:", {});
  reloaded = component::CreateCatalogue();
  // Looked up by uuid, so the test does not depend on where the list places the new base.
  LONG at = -1;
  for (std::size_t i = 0; i < reloaded->State().bases.size(); ++i)
    if (reloaded->State().bases[i].uuid == bare) at = static_cast<LONG>(i);
  ComPtr<IEDBase> nameless = BaseAt(*reloaded, Variant::I4(at));
  ASSERT_TRUE(nameless);
  ASSERT_EQ(Text(nameless.Get(), &IEDBase::get_Path), "C:");
  ComPtr<IEDBaseDirection> direction;
  EXPECT_EQ(Add(nameless.Get(), 1, "", 0, &direction), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(direction);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, BaseKey(bare) + "\\Directions\\ER"));
  // Both places a careless join could reach: "C:" followed by "\er", and an empty path followed by
  // "\er".
  EXPECT_FALSE(Files().FolderExists("C:\\er"));
  EXPECT_FALSE(Files().FolderExists("\\er"));
}

TEST_F(DirectionSafetyTest, ChangesToABaseAnotherProgramRemovedOrMovedAreRefused) {
  // Declared ahead of the cases because the dictionary case captures it by reference; each round
  // then assigns the direction of its own base.
  ComPtr<IEDBaseDirection> er = DirectionOf(base.Get(), Variant::I4(1));
  ASSERT_TRUE(er);
  struct Case {
    const char* what;
    std::function<HRESULT()> change;
  };
  const Case cases[] = {
      {"rename", [&] { Bstr name("Renamed"); return base->put_Name(name.Get()); }},
      {"add a direction", [&] { return Add(base.Get(), 2, "", 0, nullptr); }},
      {"remove a direction", [&] { return base->RemoveDirection(1); }},
      {"move", [&] { return base->put_Public(0); }},
      {"set a general dictionary", [&] { Bstr none; return er->SetGenDict(none.Get(), 0); }},
      {"remove the base", [&] {
         Bstr user("editor");
         catalogue->SetEditMode(user.Get(), 1);
         return catalogue->RemoveBase(*Variant::AdoptBstr(platform::ToBstr("Public one")));
       }},
  };
  // Neither way tells the catalogue under test. The first deletes only registry keys, so the files
  // stay; the second moves the base through a separate catalogue, so the first one still holds it
  // as public.
  const std::pair<const char*, std::function<void()>> others[] = {
      {"removed", [&] { DeleteTree(HKEY_LOCAL_MACHINE, BaseKey(kPublicUuid)); }},
      {"moved", [&] {
         ComPtr<component::CatalogueObject> other = component::CreateCatalogue();
         ComPtr<IEDBase> same = BaseAt(*other, Variant::AdoptBstr(platform::ToBstr("Public one")));
         ASSERT_TRUE(same);
         ASSERT_EQ(same->put_Public(0), S_OK);
       }},
  };
  for (const auto& [how, other] : others) {
    for (const Case& c : cases) {
      SetUp();
      er = DirectionOf(base.Get(), Variant::I4(1));
      ASSERT_TRUE(er);
      const bool moved = std::string(how) == "moved";
      // Read before the other program acts, since the key is gone afterwards. After a move the
      // private copy must still carry this name, which a rename that slipped through would have
      // changed.
      const std::string keepName = GetString(HKEY_LOCAL_MACHINE, BaseKey(kPublicUuid), "NAME");
      other();
      const std::string what = std::string(c.what) + " of a base another program " + how;
      // The fixture has a member called catalogue too, but a name before :: is looked up only
      // among namespaces and types, so this is the namespace's constant.
      EXPECT_EQ(c.change(), catalogue::kBaseNotRegistered) << what;
      // Nothing made again below the key that went, nothing of the base lost.
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, BaseKey(kPublicUuid))) << what;
      // Present only after a move, which took ER along; after a removal it would mean that the
      // refused call had made keys again.
      EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, DirectionsKey(kPublicUuid) + "\\ER"), moved) << what;
      EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, DirectionsKey(kPublicUuid) + "\\RE")) << what;
      if (moved) {
        EXPECT_EQ(GetString(HKEY_CURRENT_USER, BaseKey(kPublicUuid), "NAME"), keepName) << what;
      }
      // The registry entries went, the folder did not, so a refused removal must not delete it
      // either.
      EXPECT_TRUE(Files().FolderExists(publicPath + "\\er")) << what;
      EXPECT_FALSE(Files().FolderExists(publicPath + "\\re")) << what;
      // A refused change leaves the outdated record alone as well: the base keeps its name and
      // place, even after the refused rename and RemoveBase.
      EXPECT_EQ(catalogue->State().IndexOfName("Public one"), 1) << what;
      ExpectBaseFilesWhole(what);
    }
  }
}

}  // namespace
}  // namespace zx::test
