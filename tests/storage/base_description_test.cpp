// WriteBaseInfo and ReadBaseInfo on real compound files: the bytes written,
// the five reading modes, the identifier check, and what a reader passes
// over or refuses.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalogue/registry_key.h"
#include "platform/strings.h"
#include "storage/base_description.h"
#include "storage/base_format.h"
#include "storage/statuses.h"
#include "tests/support/storage_machine.h"
#include "tests/support/faulty_registry.h"
#include "tests/support/registry_seed.h"

namespace zx::test {
namespace {

using catalogue::BaseRecord;
using catalogue::DirectionRecord;
using storage::ReadMode;

// These tests write base descriptions into compound files, read them back through ReadBaseInfo and
// compare the record, the registry and the folders with what each mode promises. Read is the
// common path: it writes "Info" and the direction streams, closes the file, builds a new catalogue
// into catalogue_ and reads from the reopened storage. Anything seeded in the registry must
// therefore be there before Read is called. Tests that need their own storage or a refusing
// registry call ReadBaseInfo directly. Loops over cases call SetUp again, because their checks for
// missing keys and folders need a machine without the previous case's results.
class BaseDescriptionTest : public StorageMachine {
 protected:
  // A base description in a fresh file, read back in the mode.
  HRESULT Read(const std::string& info, const std::vector<std::pair<std::string, std::string>>& streams,
               ReadMode mode, BaseRecord& record, catalogue::Environment environment = catalogue::Environment::System()) {
    const std::string path = NewFilePath("description");
    {
      // The inner scope releases the writing storage before the same path is opened for reading;
      // an open writer could still hold the file or unsaved content.
      ComPtr<IStorage> root = CreateFile(path);
      if (!root) return E_UNEXPECTED;
      WriteDescription(root.Get(), info, streams);
    }
    // Kept in a member because the callers inspect State() after Read returns, and one of them
    // reads a second description into the same catalogue.
    catalogue_ = NewCatalogue(environment);
    ComPtr<IStorage> root = OpenFile(path);
    if (!root) return E_UNEXPECTED;
    return storage::ReadBaseInfo(catalogue_->State(), root.Get(), record, mode);
  }

  ComPtr<component::CatalogueObject> catalogue_;
};

// Gives failure messages a readable mode. There is no default label, so a compiler that checks
// switches can report an enumerator added later without a case; the "?" is reached only by a value
// outside the listed ones.
const char* ModeName(ReadMode mode) {
  switch (mode) {
    case ReadMode::Archive: return "Archive";
    case ReadMode::Storage: return "Storage";
    case ReadMode::List: return "List";
    case ReadMode::PublicStorage: return "PublicStorage";
    case ReadMode::UserBackup: return "UserBackup";
    case ReadMode::Restore: return "Restore";
  }
  return "?";
}

TEST_F(BaseDescriptionTest, WriteBaseInfoWritesTheTextTheZeroByteAndOneStreamPerDirection) {
  BaseRecord record;
  record.name = "Law";
  record.uuid = kGuidA;
  DirectionRecord er;
  er.prefix = "er";
  er.genDict = "Legal terms";
  DirectionRecord re;
  re.prefix = "re";  // an empty general dictionary: the zero byte alone
  record.directions.Append(er);
  record.directions.Append(re);

  const std::string path = NewFilePath("written");
  {
    // The storage is released at the end of this block, so the checks below see what reached the
    // file and not the state of an open writer.
    ComPtr<IStorage> root = CreateFile(path);
    ASSERT_TRUE(root);
    ASSERT_EQ(storage::WriteBaseInfo(record, root.Get()), S_OK);
  }
  ComPtr<IStorage> root = OpenFile(path);
  ASSERT_TRUE(root);
  const std::string info = StreamBytes(root.Get(), "Info");
  EXPECT_EQ(info, InfoBytes("Law", kGuidA));
  EXPECT_EQ(info.size(), 54u);  // 5 + 3 + 1 + 5 + 38 + 1 and the zero byte
  EXPECT_EQ(StreamBytes(root.Get(), "er"), std::string("Legal terms") + '\0');
  EXPECT_EQ(StreamBytes(root.Get(), "re"), std::string(1, '\0'));
  const std::vector<Child> children = Children(root.Get());
  // Two directions and "Info" make three: the writer adds no element of its own beyond these.
  EXPECT_EQ(children.size(), 3u);
  for (const Child& child : children) EXPECT_EQ(child.type, STGTY_STREAM) << child.name;

  // The system base has no identifier: "UUID=" and the line's end.
  BaseRecord system;
  // The uuid is left untouched, and the directions too, so "Info" must be the only element in the
  // storage.
  system.name = "Kernel";
  ComPtr<IStorage> second = CreateFile(NewFilePath("system"));
  ASSERT_EQ(storage::WriteBaseInfo(system, second.Get()), S_OK);
  EXPECT_EQ(StreamBytes(second.Get(), "Info"), std::string("NAME=Kernel\nUUID=\n") + '\0');
  EXPECT_EQ(SortedNames(second.Get()), std::vector<std::string>{"Info"});

  // Written twice into the same storage, the second replaces the first.
  record.name = "Other";
  // The record still has both directions, so this also adds "er" and "re" to a storage that had
  // neither. Only "Info" is compared: 56 bytes now stand where the system base had 19.
  ASSERT_EQ(storage::WriteBaseInfo(record, second.Get()), S_OK);
  EXPECT_EQ(StreamBytes(second.Get(), "Info"), InfoBytes("Other", kGuidA));
}

// One row per mode, and two where the caller's isPublic matters. Archive and Restore keep the
// caller's flag, while Storage, List and UserBackup force 0 and PublicStorage forces 1. Only
// Storage and List leave the registry alone, and only Archive replaces the stored identifier.
TEST_F(BaseDescriptionTest, EachModeDecidesIdentityPublicFlagRegistrationAndPaths) {
  struct Case {
    ReadMode mode;
    std::int32_t callerPublic;  // set before the call, as LoadArchive sets it
    bool keepsStoredIdentity;
    std::int32_t isPublic;
    bool registered;
  };
  // The caller's 7 is neither of the two results, so a 0 afterwards shows that the mode set the
  // flag itself. PublicStorage starts from 0 for the same reason, since its result is 1.
  const Case cases[] = {
      {ReadMode::Archive, 1, false, 1, true},        {ReadMode::Archive, 0, false, 0, true},
      {ReadMode::Storage, 7, true, 0, false},        {ReadMode::List, 7, true, 0, false},
      {ReadMode::PublicStorage, 0, true, 1, true},   {ReadMode::UserBackup, 7, true, 0, true},
      {ReadMode::Restore, 1, true, 1, true},         {ReadMode::Restore, 0, true, 0, true},
  };
  for (const Case& c : cases) {
    // The rows share kGuidA, so each needs a clean machine: PublicStorage leaves its key under
    // HKEY_LOCAL_MACHINE, and the UserBackup row that follows expects no such key there.
    SetUp();
    const std::string what = std::string(ModeName(c.mode)) + " public=" + std::to_string(c.callerPublic);
    BaseRecord record;
    record.isPublic = c.callerPublic;
    // "RE" matches the system's "re" without regard to case; "xx" matches no
    // direction; a storage inside the description is passed over.
    ASSERT_EQ(Read(InfoBytes("Law", kGuidA), {{"er", std::string("Medical") + '\0'}, {"RE", "Legal"}, {"xx", "?"}},
                   c.mode, record),
              S_OK)
        << what;
    // The one base is the system base. ReadBaseInfo fills the record but does not append it.
    EXPECT_EQ(catalogue_->State().bases.size(), 1u) << "the catalogue is left to the caller: " << what;
    EXPECT_EQ(record.name, "Law") << what;
    if (c.keepsStoredIdentity) {
      EXPECT_EQ(record.uuid, kGuidA) << what;
    } else {
      EXPECT_NE(record.uuid, kGuidA) << what;
      EXPECT_TRUE(storage::IsRegistryGuid(record.uuid)) << record.uuid;
    }
    EXPECT_EQ(record.isPublic, c.isPublic) << what;
    EXPECT_EQ(record.basePath, FolderOf(record.uuid)) << what;
    // The folder is made in every mode of the table, also in Storage and List, which write no
    // registry entry.
    EXPECT_TRUE(FolderExists(record.basePath)) << what;
    const std::string baseKey = kBasesKey + "\\" + record.uuid;
    EXPECT_EQ(record.regKey, baseKey + "\\Directions") << what;
    EXPECT_EQ(record.isDefault, 0);
    EXPECT_EQ(record.lockState, 0);
    EXPECT_EQ(record.owner, "");

    // The flag after the reading picks the root, not the caller's value: UserBackup enters with 7
    // and still registers under HKEY_CURRENT_USER. The other root must stay without the key in
    // every row.
    const HKEY root = c.isPublic ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const HKEY other = c.isPublic ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    EXPECT_EQ(KeyExists(root, baseKey), c.registered) << what;
    EXPECT_FALSE(KeyExists(other, baseKey)) << what;
    if (c.registered) {
      EXPECT_EQ(GetString(root, baseKey, "NAME"), "Law") << what;
      EXPECT_EQ(GetString(root, record.regKey, "EdBasePath"), record.basePath) << what;
      std::vector<std::string> keys = SubkeyNames(root, record.regKey);
      EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), (std::set<std::string>{"EngRus", "RusEng"})) << what;
    }

    // Three streams give two directions, because "xx" has no counterpart in the system base and is
    // dropped without failing the reading.
    ASSERT_EQ(record.directions.size(), 2u) << what;
    // The directions are told apart by prefix, so the test does not depend on their order. The
    // stream named "RE" must come out with the prefix "re", in the system's spelling.
    for (const DirectionRecord& direction : record.directions) {
      const bool english = direction.prefix == "er";
      EXPECT_TRUE(english || direction.prefix == "re") << direction.prefix;
      // The streams carry nothing but a prefix and a general dictionary, so the number and the
      // name have to come from the catalogue's own direction.
      EXPECT_EQ(direction.dirId, english ? 0x1A : 0x1B);
      EXPECT_EQ(direction.name, english ? "English-Russian" : "Russian-English");
      EXPECT_EQ(direction.genDict, english ? "Medical" : "Legal") << what;
      const std::string folder = record.basePath + "\\" + direction.prefix;
      // The two kinds of mode differ in the trailing backslash: a registered "er" ends in "\er",
      // an unregistered one in "\er\". Code that appends a file name to the path has to allow for
      // both.
      EXPECT_EQ(direction.path, c.registered ? folder : folder + "\\") << what;
      EXPECT_EQ(direction.regKey, record.regKey + (english ? "\\EngRus" : "\\RusEng")) << what;
      if (c.registered) {
        EXPECT_EQ(GetString(root, direction.regKey, "EdBasePath"), folder) << what;
        EXPECT_EQ(GetString(root, direction.regKey, "GenDict"), direction.genDict) << what;
        EXPECT_EQ(GetString(root, direction.regKey, "Prefix"), direction.prefix) << what;
      }
    }
  }
}

// A base named "Law" is already registered, so a description with that name gets "(1)" appended.
// The comparison ignores case but the description's spelling stays: "law" becomes "law(1)". What
// the stored identifier looks like does not matter in this mode, and even "../../x" loads.
TEST_F(BaseDescriptionTest, ArchiveModeGivesANewIdentifierAndAUniqueName) {
  struct Case {
    std::string info;
    std::string name;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {InfoBytes("Law", kGuidA), "Law(1)"},
      {InfoBytes("law", ""), "law(1)"},                  // an empty stored identifier is never used here
      {"NAME=Fresh\n"s, "Fresh"},                        // nor a missing one
      {"NAME=Law\nUUID=../../x\n"s, "Law(1)"},
      {"UUID=" + kGuidB + "\n", ""},                     // a missing name stays empty
  };
  // Collected across all rows, so five readings must yield five different identifiers, although
  // the machine is set up anew for each.
  std::set<std::string> identifiers;
  for (const Case& c : cases) {
    SetUp();
    // Seeded before Read, since Read builds the catalogue that has to know this name.
    SeedBase(true, kGuidB, "Law", "C:\\elsewhere", {});
    BaseRecord record;
    record.isPublic = 1;
    ASSERT_EQ(Read(c.info, {}, ReadMode::Archive, record), S_OK) << c.info;
    EXPECT_EQ(record.name, c.name) << c.info;
    EXPECT_TRUE(storage::IsRegistryGuid(record.uuid)) << record.uuid;
    // The last row stores the very identifier of the seeded base; taking it over would merge the
    // two bases under one key and one folder.
    EXPECT_NE(record.uuid, kGuidB);
    EXPECT_TRUE(identifiers.insert(record.uuid).second) << "identifier used twice: " << record.uuid;
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + record.uuid)) << c.info;
  }
}

// Every mode listed here takes the stored identifier over into a folder name and a key path, so a
// malformed one must stop the reading before either is made. Archive is not in the list because it
// makes its own identifier.
TEST_F(BaseDescriptionTest, StoredIdentifierMustHaveTheRegistryFormBeforeAnythingIsMade) {
  using namespace std::string_literals;
  // The fourth value is one digit short, 37 characters instead of 38. The last is a complete
  // identifier with a path behind it, so checking only the beginning of the text would let it
  // through.
  const std::string bad[] = {
      InfoBytes("Law", ""),                 // a saved system base
      "NAME=Law\n"s,                        // no identifier line
      InfoBytes("Law", "..\\..\\Windows"),  // a path
      InfoBytes("Law", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}"),
      InfoBytes("Law", kGuidA + "\r"),      // the carriage return of a text-mode writer stays in the value
      InfoBytes("Law", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\\x"),
  };
  for (ReadMode mode : {ReadMode::Storage, ReadMode::List, ReadMode::PublicStorage, ReadMode::UserBackup}) {
    for (const std::string& info : bad) {
      SetUp();
      BaseRecord record;
      EXPECT_EQ(Read(info, {{"er", "x"}}, mode, record), storage::kStoredIdentifierRefused)
          << ModeName(mode) << ": " << info;
      // The parent folder and the parent keys are checked, not the base's own, so a trace under
      // any other name would be found too.
      EXPECT_FALSE(FolderExists(BasesFolder())) << ModeName(mode) << ": " << info;
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey)) << ModeName(mode) << ": " << info;
      EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBasesKey)) << ModeName(mode) << ": " << info;
      EXPECT_TRUE(record.directions.empty());
    }
  }
  // Hexadecimal digits in either case pass, and the identifier is kept in
  // the one form identifiers are compared and stored in: upper case.
  BaseRecord record;
  const std::string lower = "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}";
  EXPECT_EQ(Read(InfoBytes("Law", lower), {}, ReadMode::Storage, record), S_OK);
  EXPECT_EQ(record.uuid, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  // The folder follows the upper-case form as well, not the spelling in the stream.
  EXPECT_EQ(record.basePath, FolderOf("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
}

TEST_F(BaseDescriptionTest, InfoOf1023BytesIsReadAnd1024IsRefused) {
  // "NAME=" and the name, then the identifier line, padded to the length.
  const auto info = [](std::size_t length) {
    const std::string tail = "\nUUID=" + kGuidA + "\n";
    // The length counts the closing zero byte. The tail has 45 bytes (6 for the line end and
    // "UUID=", 38 for the identifier, 1 for its line end), so 1023 leaves 1023 - 5 - 45 - 1 = 972
    // characters for the name.
    std::string bytes = "NAME=" + std::string(length - 5 - tail.size() - 1, 'n') + tail + '\0';
    EXPECT_EQ(bytes.size(), length);
    return bytes;
  };
  BaseRecord accepted;
  ASSERT_EQ(Read(info(1023), {}, ReadMode::Storage, accepted), S_OK);
  EXPECT_EQ(accepted.name.size(), 1023u - 5 - 45 - 1);
  EXPECT_EQ(accepted.uuid, kGuidA);

  // The accepted reading left a base folder behind, which would spoil the check below that a
  // refused one makes none.
  SetUp();
  BaseRecord refused;
  // The name and identifier are well formed here, so only the length can be the cause.
  // PublicStorage would register the base, which gives the missing key its meaning.
  EXPECT_EQ(Read(info(1024), {}, ReadMode::PublicStorage, refused), E_FAIL);
  EXPECT_FALSE(FolderExists(BasesFolder()));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey));
  // Longer streams too: the one read is full.
  BaseRecord longer;
  EXPECT_EQ(Read(std::string(5000, 'x'), {}, ReadMode::Storage, longer), E_FAIL);
}

TEST_F(BaseDescriptionTest, GeneralDictionaryOf254CharactersSurvivesAnd255DoesNot) {
  // The closing zero byte counts towards the 256-byte read: 254 characters make 255 bytes and
  // pass, 255 make 256 and fill the read, so the text is not used.
  for (const auto& [length, survives] : {std::pair<std::size_t, bool>{254, true}, {255, false}, {4000, false}}) {
    SetUp();
    BaseRecord record;
    const std::string genDict(length, 'd');
    ASSERT_EQ(Read(InfoBytes("Law", kGuidA), {{"er", genDict + '\0'}}, ReadMode::UserBackup, record), S_OK);
    // An unusable text costs only the text: the direction itself is still read and registered.
    ASSERT_EQ(record.directions.size(), 1u);
    // Otherwise the system base's direction keeps its value.
    EXPECT_EQ(record.directions[0].genDict, survives ? genDict : "General") << length;
    // The registry must agree with the record also when the system's value was kept.
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, record.directions[0].regKey, "GenDict"), record.directions[0].genDict);
  }
}

TEST_F(BaseDescriptionTest, MissingInfoAnswersTheStorageStatusAndChangesNothing) {
  const std::string path = NewFilePath("no-info");
  {
    ComPtr<IStorage> root = CreateFile(path);
    // A direction stream alone is not enough. "er" would match a direction, but without "Info" the
    // reading ends before folders or keys are made.
    PutStream(root.Get(), "er", "x");
  }
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  ComPtr<IStorage> root = OpenFile(path);
  BaseRecord record;
  EXPECT_EQ(storage::ReadBaseInfo(catalogue->State(), root.Get(), record, ReadMode::PublicStorage),
            STG_E_FILENOTFOUND);
  EXPECT_FALSE(FolderExists(BasesFolder()));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey));
}

TEST_F(BaseDescriptionTest, ReadingTheSameIdentifierAgainWritesOverTheEntryAndUsesTheFolder) {
  BaseRecord first;
  ASSERT_EQ(Read(InfoBytes("Law", kGuidA), {{"er", "One"}}, ReadMode::PublicStorage, first), S_OK);
  // A foreign file in the base folder shows whether the second reading reuses the folder or
  // empties it.
  WriteFile(first.basePath + "\\kept.txt", "kept");
  BaseRecord second;
  // There is no SetUp between the two readings, so this one meets the key and folder of the first.
  // The stored identifier decides that it is the same base, even under a new name.
  ASSERT_EQ(Read(InfoBytes("Law again", kGuidA), {{"er", "Two"}}, ReadMode::PublicStorage, second), S_OK);
  EXPECT_EQ(second.basePath, first.basePath);
  EXPECT_TRUE(FileExists(first.basePath + "\\kept.txt"));
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, kBasesKey + "\\" + kGuidA, "NAME"), "Law again");
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, second.directions[0].regKey, "GenDict"), "Two");
}

TEST_F(BaseDescriptionTest, UnregisteredModesNeverWriteTheRegistry) {
  for (ReadMode mode : {ReadMode::Storage, ReadMode::List}) {
    SetUp();
    // Nothing is refused in this test; the registry object only counts the calls made through it.
    FaultyRegistry registry;
    catalogue::Environment environment = catalogue::Environment::System();
    environment.registry = &registry;
    BaseRecord record;
    ASSERT_EQ(Read(InfoBytes("Law", kGuidA), {{"er", "x"}, {"re", "y"}}, mode, record, environment), S_OK);
    registry.ResetCounts();  // loading the catalogue read the registry
    BaseRecord again;
    ComPtr<IStorage> storage = CreateFile(NewFilePath("again"));
    WriteDescription(storage.Get(), InfoBytes("Law", kGuidA), {{"er", "x"}});
    // Called directly and not through Read, which would build another catalogue and mix its
    // registry calls into the counts.
    ASSERT_EQ(storage::ReadBaseInfo(catalogue_->State(), storage.Get(), again, mode), S_OK);
    EXPECT_EQ(registry.Calls(RegistryCall::CreateKey), 0) << ModeName(mode);
    EXPECT_EQ(registry.Calls(RegistryCall::SetValue), 0) << ModeName(mode);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBasesKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kBasesKey));
  }
}

TEST_F(BaseDescriptionTest, RegistryFailuresInRegisteredModesAreReported) {
  struct Case {
    std::string refused;  // a part of the key paths the registry refuses
    ReadMode mode;
  };
  // The rows fail at different depths: the base's key, a direction's key below it, and the root
  // above both. In the last row Archive keeps the caller's isPublic, so the untouched record has
  // to lead to HKEY_CURRENT_USER.
  const Case cases[] = {
      {"Bases\\" + kGuidA, ReadMode::PublicStorage},                    // the base's own entry
      {kGuidA + "\\Directions\\EngRus", ReadMode::UserBackup},          // one direction's key
      {"HKEY_CURRENT_USER\\SOFTWARE\\Corvane\\ZEXT6", ReadMode::Archive},  // the whole private root
  };
  for (const Case& c : cases) {
    SetUp();
    FaultyRegistry registry;
    catalogue::Environment environment = catalogue::Environment::System();
    environment.registry = &registry;
    catalogue_ = NewCatalogue(environment);
    // Set only after the catalogue is built, so that its own loading is not refused and the status
    // comes from ReadBaseInfo.
    registry.RefusePath(c.refused, ERROR_ACCESS_DENIED);
    ComPtr<IStorage> storage = CreateFile(NewFilePath("refused"));
    WriteDescription(storage.Get(), InfoBytes("Law", kGuidA), {{"er", "x"}});
    BaseRecord record;
    EXPECT_EQ(storage::ReadBaseInfo(catalogue_->State(), storage.Get(), record, c.mode),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED))
        << c.refused;
  }
}

TEST_F(BaseDescriptionTest, StoragesInsideTheDescriptionArePassedOver) {
  const std::string path = NewFilePath("storages");
  {
    ComPtr<IStorage> root = CreateFile(path);
    PutStream(root.Get(), "Info", InfoBytes("Law", kGuidA));
    // The name matches a direction, but the element is a storage. Its inner "re" carries a
    // different text from the root's "re", so a reader that descended would show "nested".
    ComPtr<IStorage> er = MakeStorage(root.Get(), "er");
    PutStream(er.Get(), "re", "nested");
    PutStream(root.Get(), "re", "Own");
  }
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  ComPtr<IStorage> root = OpenFile(path);
  BaseRecord record;
  ASSERT_EQ(storage::ReadBaseInfo(catalogue->State(), root.Get(), record, ReadMode::Storage), S_OK);
  ASSERT_EQ(record.directions.size(), 1u);
  EXPECT_EQ(record.directions[0].prefix, "re");
  EXPECT_EQ(record.directions[0].genDict, "Own");
}

TEST_F(BaseDescriptionTest, ElementNameOutsideTheCodePageFailsTheReading) {
  // A lone surrogate has no form in any narrow code page.
  const std::u16string name = {u'e', static_cast<char16_t>(0xD800)};
  const std::string path = NewFilePath("surrogate");
  {
    ComPtr<IStorage> root = CreateFile(path);
    PutStream(root.Get(), "Info", InfoBytes("Law", kGuidA));
    ComPtr<IStream> stream;
    // Created directly, because PutStream takes a narrow name and this one has no narrow form.
    ASSERT_EQ(root->CreateStream(reinterpret_cast<const OLECHAR*>(name.c_str()), 0x1012, 0, 0, stream.Put()), S_OK);
  }
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  ComPtr<IStorage> root = OpenFile(path);
  BaseRecord record;
  // An unknown name such as "xx" is passed over, but one that cannot be converted cannot even be
  // compared, so the whole reading fails despite a valid "Info".
  EXPECT_EQ(storage::ReadBaseInfo(catalogue->State(), root.Get(), record, ReadMode::Storage), storage::kNotInCodePage);
}

TEST_F(BaseDescriptionTest, PrefixOutsideTheCodePageFailsTheWriting) {
  BaseRecord record;
  record.name = "Law";
  DirectionRecord direction;
  direction.prefix = "e\xFFr";  // no UTF-8
  record.directions.Append(direction);
  std::u16string wide;
  // Whether 0xFF converts depends on the machine's code page. In a single-byte page it can be a
  // letter, and the writing would then rightly succeed.
  if (platform::ToUtf16Exact(direction.prefix, &wide)) GTEST_SKIP() << "every byte is a character of this code page";
  ComPtr<IStorage> root = CreateFile(NewFilePath("prefix"));
  EXPECT_EQ(storage::WriteBaseInfo(record, root.Get()), storage::kNotInCodePage);
  // "Info" is written before the directions, and a failure does not take it back; a caller must
  // discard the storage itself.
  EXPECT_EQ(SortedNames(root.Get()), std::vector<std::string>{"Info"}) << "what came before stays";
}

}  // namespace
}  // namespace zx::test
