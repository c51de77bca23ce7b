// AddBase: the name chosen, the folder and the registry entries of a new
// base, under the root its Public value names.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>

#include "catalogue/creating.h"
#include "platform/bstr.h"
#include "platform/guid.h"
#include "tests/support/edit_machine.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

// Runs AddBase on EditMachine's registry and folders and checks the new base in four places: the
// returned object, the catalogue's state, the registry and the disk. Order matters: keys are
// seeded first, since a catalogue object loads the bases when it is made; then comes
// EnterEditMode, then Add, which wraps the call and its out argument. What was really stored is
// read back through a second catalogue object. Two tests go another way: one calls
// catalogue::RegisterBase directly, and NewGuidTest checks the identifiers that name the keys and
// folders.
class AddBaseTest : public EditMachine {
 protected:
  // AddBase in edit mode; the new base object, or empty with the status.
  static ComPtr<IEDBase> Add(component::CatalogueObject& catalogue, const char* name, LONG isPublic,
                             HRESULT* status = nullptr) {
    // Stays default-constructed for a null name, so Bstr's constructor is not handed a null
    // pointer and AddBase sees the call without a name.
    Bstr text;
    if (name) text = Bstr(name);
    ComPtr<IUnknown> unknown;
    const HRESULT hr = catalogue.AddBase(text.Get(), isPublic, unknown.Put());
    if (status) *status = hr;
    return As<IEDBase>(unknown.Get());
  }
};

TEST_F(AddBaseTest, NameIsMadeUniqueAmongAllBasesWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> taken;
    const char* requested;
    std::string chosen;
  };
  // The requested spelling is kept, and a number is added when that name is taken in any case:
  // with A and a(1) registered, "A" is taken, "A(1)" matches a(1), so A(2) is chosen. B(1) alone
  // does not take "B", so no number is added there.
  const std::vector<Case> cases = {
      {{}, "Fresh", "Fresh"},
      {{"A"}, "A", "A(1)"},
      {{"A", "A(1)"}, "A", "A(2)"},
      {{"A"}, "a", "a(1)"},
      {{"A", "a(1)"}, "A", "A(2)"},
      {{"B(1)"}, "B", "B"},
      {{}, "KERNEL", "KERNEL(1)"},  // the system base's name counts too
      {{}, nullptr, ""},            // a null name is the empty name
  };
  for (const Case& c : cases) {
    // Each case needs a machine without the bases of the case before. Were A(1) left over from the
    // third case, the fourth would give "a(2)" instead of "a(1)".
    SetUp();
    int n = 0;
    // The counter fills the last digit of the identifier, so the text stays a well-formed GUID for
    // at most nine taken names.
    for (const std::string& name : c.taken)
      SeedBase(true, "{00000000-0000-0000-0000-00000000000" + std::to_string(++n) + "}", name, "C:\\x", {});
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    EnterEditMode(*catalogue);
    // Starts as a failure, so the S_OK expected below can only come from the call.
    HRESULT status = E_FAIL;
    ComPtr<IEDBase> base = Add(*catalogue, c.requested, 1, &status);
    const std::string what = c.requested ? c.requested : "(null)";
    ASSERT_EQ(status, S_OK) << what;
    ASSERT_TRUE(base) << what;
    EXPECT_EQ(Text(base.Get(), &IEDBase::get_Name), c.chosen) << what;
    // The state is checked besides the object, so a number added to one but not to the other would
    // show.
    EXPECT_EQ(catalogue->State().bases[catalogue->State().bases.size() - 1].name, c.chosen) << what;
  }
}

TEST_F(AddBaseTest, TheNameIsUniqueAmongTheBasesRegisteredNow) {
  // Two programs loaded the catalogue before either added a base.
  ComPtr<component::CatalogueObject> first = NewCatalogue();
  ComPtr<component::CatalogueObject> second = NewCatalogue();
  EnterEditMode(*first);
  // Both are in edit mode before the first Add, so neither loading nor entering edit mode can have
  // shown the second object the name "Same".
  EnterEditMode(*second);
  ComPtr<IEDBase> one = Add(*first, "Same", 1);
  // Differs from the first in case and in root: "Same" is registered under HKEY_LOCAL_MACHINE,
  // this one goes under HKEY_CURRENT_USER. The result same(1) therefore needs a look at both roots
  // as they are now.
  ComPtr<IEDBase> two = Add(*second, "same", 0);
  ASSERT_TRUE(one);
  ASSERT_TRUE(two);
  EXPECT_EQ(Text(one.Get(), &IEDBase::get_Name), "Same");
  EXPECT_EQ(Text(two.Get(), &IEDBase::get_Name), "same(1)");
}

TEST_F(AddBaseTest, ASystemValueWithALongNameIsCopiedLikeAnyOther) {
  // Value names may be far longer than the 260 characters a subkey
  // enumeration holds.
  const std::string longName(300, 'v');
  SetString(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Zerode6DO", longName, "kept");
  // A second value next to the long one, to show that the long name does not end the copying
  // early.
  SetString(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Zerode6DO", "zAfter", "after");
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  HRESULT status = E_FAIL;
  ComPtr<IEDBase> base = Add(*catalogue, "Long", 1, &status);
  ASSERT_EQ(status, S_OK);
  ASSERT_TRUE(base);
  const std::string key = kBasesKey + "\\" + catalogue->State().bases[catalogue->State().bases.size() - 1].uuid;
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, key, longName), "kept");
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, key, "zAfter"), "after");
}

TEST_F(AddBaseTest, PublicAndPrivateBasesAreRegisteredUnderTheirRoot) {
  // One base named Taken exists from the start, under the public root, so both "Taken" cases below
  // need a number.
  SeedBase(true, "{00000000-0000-0000-0000-000000000001}", "Taken", "C:\\x", {});
  struct Case {
    const char* name;
    LONG isPublic;
    HKEY root;
    HKEY otherRoot;
  };
  // The cases run in order on one catalogue and build on each other: they become Taken(1),
  // Taken(2), Free and Free(1). The value 5 shows that any nonzero Public selects
  // HKEY_LOCAL_MACHINE, not just 1.
  const Case cases[] = {{"Taken", 1, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER},
                        {"Taken", 0, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE},
                        {"Free", 5, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER},
                        {"Free", 0, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}};
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  for (const Case& c : cases) {
    const std::string what = std::string(c.name) + " public=" + std::to_string(c.isPublic);
    SHORT before = 0;
    catalogue->get_Count(&before);
    ComPtr<IEDBase> base = Add(*catalogue, c.name, c.isPublic);
    ASSERT_TRUE(base) << what;
    SHORT count = 0;
    catalogue->get_Count(&count);
    EXPECT_EQ(count, before + 1) << what;
    LONG isPublic = -1;
    EXPECT_EQ(base->get_Public(&isPublic), S_OK);
    EXPECT_EQ(isPublic, c.isPublic) << "kept as passed: " << what;

    // Taken anew in each pass, because the new base is the last entry and the next Add appends
    // another.
    const catalogue::BaseRecord& record = catalogue->State().bases[static_cast<std::size_t>(count - 1)];
    const std::string uuid = record.uuid;
    // 32 hexadecimal digits, four hyphens and two braces make 38 characters.
    ASSERT_EQ(uuid.size(), 38u) << what;
    const std::string baseKey = kBasesKey + "\\" + uuid;
    const std::string directionsKey = baseKey + "\\Directions";
    EXPECT_EQ(Text(base.Get(), &IEDBase::get_Path), FolderOf(uuid)) << what;
    // RegKey is the path of the Directions subkey, not of the base's own key, and it carries no
    // root; a reader has to know the root from the Public value.
    EXPECT_EQ(Text(base.Get(), &IEDBase::get_RegKey), directionsKey) << what;
    EXPECT_TRUE(FolderExists(FolderOf(uuid))) << what;

    EXPECT_TRUE(KeyExists(c.root, baseKey)) << what;
    EXPECT_FALSE(KeyExists(c.otherRoot, baseKey)) << what;
    EXPECT_EQ(GetString(c.root, baseKey, "NAME"), record.name) << what;
    EXPECT_EQ(GetString(c.root, directionsKey, "EdBasePath"), FolderOf(uuid)) << what;
    EXPECT_EQ(GetString(c.root, directionsKey, "Path"), FolderOf(uuid)) << what;
    // The system base's own values come along, its directions do not.
    EXPECT_EQ(GetString(c.root, baseKey, "Version"), "6.0") << what;
    // Format is a value of the system's Directions key: values of that key are copied, while its
    // subkeys, one for each direction, are not.
    EXPECT_EQ(GetDword(c.root, directionsKey, "Format"), 3u) << what;
    EXPECT_EQ(GetString(c.root, baseKey + "\\Options", "Spelling"), "on") << what;
    EXPECT_TRUE(SubkeyNames(c.root, directionsKey).empty()) << what;
    // Starts at -1, so the 0 expected below must have been written by get_Count.
    SHORT directions = -1;
    EXPECT_EQ(base->get_Count(&directions), S_OK);
    EXPECT_EQ(directions, 0) << what;
  }
  // The system base is left as it was.
  EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE, kSystemKey + "\\Directions").size(), 2u);
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, kSystemKey + "\\Directions", "EdBasePath"), SystemFolder());

  // The next catalogue object loads all four from the registry.
  ComPtr<component::CatalogueObject> next = NewCatalogue();
  SHORT count = 0;
  next->get_Count(&count);
  // The system base, the seeded Taken and the four added here.
  EXPECT_EQ(count, 6);
  const std::pair<const char*, std::int32_t> loaded[] = {{"Taken(1)", 1}, {"Taken(2)", 0}, {"Free", 5}, {"Free(1)", 0}};
  for (const auto& [name, isPublic] : loaded) {
    const long at = next->State().IndexOfName(name);
    // Position 0 is the system base, so a result below 1 means the name was not found as a base of
    // its own. The check also keeps a negative result from being used as an index.
    ASSERT_GE(at, 1) << name;
    // The registry root tells public from private; the value itself is 1 then.
    EXPECT_EQ(next->State().bases[static_cast<std::size_t>(at)].isPublic != 0, isPublic != 0) << name;
  }
}

TEST_F(AddBaseTest, ASystemDirectionWithASubkeyOfItsOwnStaysOutOfNewBases) {
  // Had the copied direction keys been deleted without their subtrees, the
  // new base would list the system's directions as its own.
  SetDword(HKEY_LOCAL_MACHINE, kSystemKey + "\\Directions\\EngRus\\Options", "Level", 3);
  // The seeded Options key gives EngRus a subkey, and the Windows call RegDeleteKey refuses a key
  // that still has subkeys. A removal that deletes one level only would leave EngRus behind in the
  // copy.
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  ComPtr<IEDBase> base = Add(*catalogue, "Clean", 1);
  ASSERT_TRUE(base);
  const std::string regKey = Text(base.Get(), &IEDBase::get_RegKey);
  EXPECT_TRUE(SubkeyNames(HKEY_LOCAL_MACHINE, regKey).empty());
  EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, regKey, "Format"), 3u);
  ComPtr<component::CatalogueObject> next = NewCatalogue();
  const long at = next->State().IndexOfName("Clean");
  ASSERT_GT(at, 0);
  EXPECT_TRUE(next->State().bases[static_cast<std::size_t>(at)].directions.empty());
  // The removal must work on the copy; the system's own direction keeps its subtree.
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kSystemKey + "\\Directions\\EngRus\\Options"));
}

TEST_F(AddBaseTest, RegisteringABaseAgainWritesOverItsKey) {
  // As the storage readers register a base read back under its identifier.
  const std::string uuid = "{66666666-0000-0000-0000-000000000006}";
  SeedBaseWithFolder(true, uuid, "Old");
  SetString(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + uuid, "Version", "5.0");
  catalogue::Catalogue state;
  // Loaded after the seeding, so the state already holds the base "Old" under the identifier that
  // is registered again.
  state.Load();
  catalogue::BaseRecord record;
  record.uuid = uuid;
  record.name = "Again";
  record.basePath = FolderOf(uuid);
  record.isPublic = 1;
  ASSERT_EQ(catalogue::RegisterBase(state, record, true), S_OK);
  const std::string baseKey = kBasesKey + "\\" + uuid;
  // The record was passed without a regKey; RegisterBase fills it in.
  EXPECT_EQ(record.regKey, baseKey + "\\Directions");
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, baseKey, "NAME"), "Again");
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, baseKey + "\\Directions", "EdBasePath"), FolderOf(uuid));
  EXPECT_TRUE(SubkeyNames(HKEY_LOCAL_MACHINE, baseKey + "\\Directions").empty());
  // The system base has Version "6.0", so "5.0" shows that copying its values does not replace one
  // already there, whereas the missing Spelling is filled in from the system. NAME is different:
  // it is overwritten.
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, baseKey, "Version"), "5.0") << "a value the key held stays";
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, baseKey + "\\Options", "Spelling"), "on");
}

TEST_F(AddBaseTest, NewBaseIsLastAndFoundByTheCatalogue) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  ComPtr<IEDBase> base = Add(*catalogue, "Mine", 0);
  ASSERT_TRUE(base);
  SHORT count = 0;
  catalogue->get_Count(&count);
  // Positions count from 0 with the system base first, so count - 1 is the newest base.
  ComPtr<IEDBase> last = BaseAt(*catalogue, Variant::I2(static_cast<SHORT>(count - 1)));
  ASSERT_TRUE(last);
  EXPECT_EQ(Text(last.Get(), &IEDBase::get_Name), "Mine");
  // Both objects stand for the same record.
  EXPECT_EQ(last->LockBase(LOCKSTATE_READ), S_OK);
  // The lock was taken through the object found by position and is read through the one AddBase
  // returned, which proves that they share a record.
  SHORT locked = 0;
  EXPECT_EQ(base->get_Locked(&locked), S_OK);
  EXPECT_EQ(locked, 1);
  SHORT isDefault = -1;
  base->get_Default(&isDefault);
  EXPECT_EQ(isDefault, 0);
  EXPECT_EQ(Text(base.Get(), &IEDBase::get_Owner), "");
}

TEST_F(AddBaseTest, ExistingFolderIsUsedAndMissingOutArgumentStillCreates) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  Bstr name("Quiet");
  // The error speaks of the out argument alone: the base is made all the same. A caller that
  // repeats the call after E_POINTER gets a second base.
  EXPECT_EQ(catalogue->AddBase(name.Get(), 1, nullptr), E_POINTER);
  SHORT count = 0;
  catalogue->get_Count(&count);
  ASSERT_EQ(count, 2);
  // No object came back, so the identifier is read from the state; index 1 is the first base after
  // the system base.
  const std::string uuid = catalogue->State().bases[1].uuid;
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + uuid));
  EXPECT_TRUE(FolderExists(FolderOf(uuid)));
  // The bases folder existed already this time.
  ComPtr<IEDBase> second = Add(*catalogue, "Quiet", 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(Text(second.Get(), &IEDBase::get_Name), "Quiet(1)");
}

TEST_F(AddBaseTest, SystemFolderWithoutBackslashMakesNothingInTheCurrentFolder) {
  SetString(HKEY_LOCAL_MACHINE, kSystemKey + "\\Directions", "EdBasePath", "EDBase");
  const std::filesystem::path previous = std::filesystem::current_path();
  // A relative result would land in the current folder, so that is moved to the scratch folder,
  // where a stray "Bases" can be looked for without touching anything else.
  std::filesystem::current_path(ScratchFolderNative());
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  HRESULT status = S_OK;
  ComPtr<IEDBase> base = Add(*catalogue, "Relative", 1, &status);
  const bool made = std::filesystem::exists(std::filesystem::path(ScratchFolderNative()) / "Bases");
  // The current folder belongs to the whole process, so it is put back before the first check,
  // whatever the checks then find.
  std::filesystem::current_path(previous);
  EXPECT_FALSE(base);
  EXPECT_EQ(status, catalogue::kNoInstalledSystem);
  EXPECT_FALSE(made);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey));
}

// Stands in for the system's GUID source through Environment::newGuid, to make the identifier fail
// on demand.
HRESULT NoGuid(GUID*) { return E_UNEXPECTED; }

TEST_F(AddBaseTest, WithoutAnIdentifierNothingIsCreated) {
  catalogue::Environment environment = catalogue::Environment::System();
  environment.newGuid = &NoGuid;
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue(environment);
  EnterEditMode(*catalogue);
  HRESULT status = S_OK;
  EXPECT_FALSE(Add(*catalogue, "Never", 1, &status));
  EXPECT_EQ(status, E_UNEXPECTED);
  SHORT count = 0;
  catalogue->get_Count(&count);
  EXPECT_EQ(count, 1);
  // The identifier names both folder and key, so it has to be had before either is made; even the
  // parent folder and the parent keys must be absent after the failure.
  EXPECT_FALSE(FolderExists(BasesFolder()));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBasesKey));
}

TEST(NewGuidTest, RegistryFormAndNeverTheSameTwice) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    GUID guid{};
    ASSERT_EQ(platform::NewGuid(&guid), S_OK);
    const std::string text = platform::GuidToString(guid);
    ASSERT_EQ(text.size(), 38u) << text;
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.back(), '}');
    // Index 0 and 37 are the braces; the hyphens at 9, 14, 19 and 24 part the digits into groups
    // of 8, 4, 4, 4 and 12.
    for (std::size_t at = 1; at < 37; ++at) {
      if (at == 9 || at == 14 || at == 19 || at == 24) {
        EXPECT_EQ(text[at], '-') << text;
      } else {
        // Lower-case digits fail here. The cast is needed because isdigit is undefined for
        // negative char values.
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[at])) || (text[at] >= 'A' && text[at] <= 'F'))
            << text;
      }
    }
    // Index 15 is the first digit of the third group, where a GUID carries its version; 4 means
    // made from random bits.
    EXPECT_EQ(text[15], '4') << "a random GUID: " << text;
    EXPECT_TRUE(seen.insert(text).second) << text;
  }
  // The first three fields print as numbers, the eight bytes of the last in their order, the first
  // two before the hyphen. Printing the struct's memory byte by byte would start with CDAB2301 on
  // a little-endian machine.
  const GUID known = {0x0123ABCD, 0x4567, 0x89EF, {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89}};
  EXPECT_EQ(platform::GuidToString(known), "{0123ABCD-4567-89EF-ABCD-EF0123456789}");
}

}  // namespace
}  // namespace zx::test
