// SaveArchive, SaveBaseInStorage, LoadArchive and LoadBaseFromStorage
// through the catalogue object, on real folders, registry entries and
// compound files.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/bstr.h"
#include "platform/strings.h"
#include "platform/variant.h"
#include "storage/base_format.h"
#include "storage/base_writer.h"
#include "storage/statuses.h"
#include "tests/storage/progress_sink.h"
#include "tests/storage/refusing_storage.h"
#include "tests/support/storage_machine.h"
#include "tests/support/faulty_files.h"
#include "tests/support/faulty_registry.h"
#include "tests/support/registry_seed.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

// Saves bases to compound files and loads them back, then compares the whole element tree, folder
// contents, registry keys and catalogue state with what was seeded. The fixture seeds the base
// "Law" before a test makes a catalogue object, since a new catalogue takes its list from the
// registry. Position 0 is then the system base and position 1 is "Law", and the position and count
// checks rest on that. Most tests save first, switch the catalogue to edit mode and then load. The
// failing cases also check that no base, folder or registry key stays behind.
Variant Name(const char* name) { return Variant::AdoptBstr(platform::ToBstr(name)); }

class ArchiveTest : public StorageMachine {
 protected:
  // The seeding needs the machine that the parent's SetUp prepares, so the order matters. "Law" is
  // then there for every catalogue object a test creates.
  void SetUp() override {
    StorageMachine::SetUp();
    SeedLawBase();
  }

  // Takes the selector by value, so a test can pass a temporary Variant or move one in. The Bstr
  // lives until the call has returned, and a null sink means a save without progress.
  static HRESULT Save(component::CatalogueObject& catalogue, Variant selector, const std::string& path,
                      IUnknown* sink = nullptr) {
    Bstr text(path);
    return catalogue.SaveArchive(*selector, text.Get(), sink);
  }
  // isPublic is a LONG and goes through unchanged, so a test can pass values other than 0 and 1.
  static HRESULT Load(component::CatalogueObject& catalogue, const std::string& path, LONG isPublic,
                      IUnknown* sink = nullptr) {
    Bstr text(path);
    return catalogue.LoadArchive(text.Get(), isPublic, sink);
  }
  // The archive of "Law" at a new path.
  std::string SavedLaw() {
    // A function that returns a value cannot use ASSERT_EQ, so a failed save is recorded here and
    // the calling test runs on with a path that may have no usable archive.
    const std::string path = NewFilePath("law");
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    EXPECT_EQ(Save(*catalogue, Name("Law"), path), S_OK);
    return path;
  }
  // A file that cannot be opened gives an empty map, so it shows up as a mismatch in the caller's
  // comparison. The root storage is released on return, which lets a test save to the same path
  // again afterwards.
  std::map<std::string, std::string> DumpFile(const std::string& path) {
    ComPtr<IStorage> root = OpenFile(path);
    return root ? Dump(root.Get()) : std::map<std::string, std::string>{};
  }
  // A load appends its base, so the newest one is at the last position. The reference points into
  // the catalogue's state: use it only while that catalogue lives, and fetch it anew after another
  // load.
  const catalogue::BaseRecord& Last(component::CatalogueObject& catalogue) {
    return catalogue.State().bases[catalogue.State().bases.size() - 1];
  }
};

// What the archive of "Law" holds.
std::map<std::string, std::string> LawArchive() {
  // Storages are keys with a final slash and an empty value, streams are keys without one. Each
  // direction has a stream below BaseInfo with its general dictionary's name and a closing zero
  // byte. "re" has no dictionary, so its stream is that one byte, built by count because a plain
  // "\0" literal would give an empty string.
  std::map<std::string, std::string> expected = {
      {"BaseInfo/", ""},
      {"BaseInfo/Info", InfoBytes("Law", kGuidA)},
      {"BaseInfo/er", std::string("Legal") + '\0'},
      {"BaseInfo/re", std::string(1, '\0')},
      {"Files/", ""},
      {"Files/er/", ""},
      {"Files/re/", ""},
  };
  // All seeded files belong to "er", and only those marked as saved are expected, so "Files/re/"
  // stays an empty storage.
  for (const SeededFile& file : LawFiles())
    if (file.saved) expected["Files/er/" + file.name] = file.bytes;
  return expected;
}

TEST_F(ArchiveTest, SavedArchiveHoldsTheDescriptionAndTheSavedFilesByteForByte) {
  const std::string path = SavedLaw();
  // Comparing whole maps catches a stream too many as well as one that is missing or altered.
  EXPECT_EQ(DumpFile(path), LawArchive());
  // Saving never changes what it reads.
  EXPECT_TRUE(FileExists(LawFolder() + "\\er\\a.bak"));
  EXPECT_TRUE(FileExists(LawFolder() + "\\er\\sub\\inner.txt"));

  // By position too, and the same path again replaces the first archive.
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  // Written after the catalogue object was made: the save must list the folder when it runs, not
  // rely on what was there at creation.
  WriteFile(LawFolder() + "\\er\\later.txt", "later");
  ASSERT_EQ(Save(*catalogue, Variant::I2(1), path), S_OK);
  std::map<std::string, std::string> expected = LawArchive();
  expected["Files/er/later.txt"] = "later";
  EXPECT_EQ(DumpFile(path), expected);
}

// The answer depends on the direction's prefix as well as the name. For "er", "a.e" is dropped and
// "a.r" is kept, while with an empty prefix "a.e" is kept. A name without a dot counts as its own
// extension, so "e" is dropped but "a" is kept. Some names ending in ".er", such as "flex.er", are
// kept although "a.er" is not.
TEST_F(ArchiveTest, SavedFileFilter) {
  struct Case {
    const char* name;
    const char* prefix;
    bool saved;
  };
  const Case cases[] = {
      {"a.bak", "er", false},       {"a.BAK", "er", false},     {"a.e", "er", false},
      {"a.E", "er", false},         {"a.r", "er", true},        {"a.txt", "er", true},
      {"a", "er", true},            {"flex.er", "er", true},    {"MyGenDict.ER", "er", true},
      {"a.er", "er", false},        {"PubDicts2.er", "er", true}, {"x.flex.er", "er", true},
      {"flexer", "er", true},       {".er", "er", false},       {"e", "er", false},  // the extension is "e"
      {"a.al2", "er", false},       {"a.id~", "er", false},     {"a.b.bak", "er", false},
      {"a.e", "", true},            {"a.", "er", true},
  };
  // The prefix is printed with the name because "a.e" is listed twice with opposite answers.
  for (const Case& c : cases) EXPECT_EQ(storage::IsSavedFile(c.name, c.prefix), c.saved) << c.name << " " << c.prefix;
}

TEST_F(ArchiveTest, ProgressAfterEveryFileAndStopKeepsWhatWasWritten) {
  // Must equal the number of entries LawFiles() marks as saved. The loading test further down
  // repeats this 7, so a new saved file changes both.
  const int saved = 7;  // LawFiles() marked saved
  {
    ComPtr<ProgressSink> sink = ProgressSink::Make();
    sink->answer = E_FAIL;  // never looked at
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    ASSERT_EQ(Save(*catalogue, Name("Law"), NewFilePath("progress"), sink->Unknown()), S_OK);
    ASSERT_EQ(sink->calls.size(), static_cast<std::size_t>(saved));
    // Progress counts from zero: the seven calls report 0 to 6 with a maximum of 7, so the last
    // call does not reach the maximum. The stop flag has to be 0 on entry to each call.
    for (std::size_t i = 0; i < sink->calls.size(); ++i) {
      EXPECT_EQ(sink->calls[i].progress, static_cast<LONG>(i));
      EXPECT_EQ(sink->calls[i].maxProgress, saved);
      EXPECT_EQ(sink->calls[i].stopOnEntry, 0);
    }
  }
  // Stopped at the first file: the description complete, the storages of
  // the directions reached, exactly one file stream; a success.
  for (LONG stopValue : {1, -1}) {
    // Both 1 and -1, the value of VARIANT_TRUE, have to stop the save, so a comparison with just
    // one of them would not do.
    ComPtr<ProgressSink> sink = ProgressSink::Make();
    sink->stopAt = 1;
    sink->stopValue = stopValue;
    const std::string path = NewFilePath("stopped");
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    ASSERT_EQ(Save(*catalogue, Name("Law"), path, sink->Unknown()), S_OK);
    EXPECT_EQ(sink->calls.size(), 1u);
    std::map<std::string, std::string> archive = DumpFile(path);
    int streams = 0;
    // "Files/er/" is 9 characters long, so the length check skips the storage itself and counts
    // only what lies inside it.
    for (const auto& [element, bytes] : archive)
      if (element.rfind("Files/er/", 0) == 0 && element.size() > 9) ++streams;
    EXPECT_EQ(streams, 1);
    EXPECT_EQ(archive.count("Files/re/"), 0u) << "the second direction was never reached";
    EXPECT_EQ(archive["BaseInfo/Info"], InfoBytes("Law", kGuidA));
    // The description of "re" is present although its file storage is not, because the whole
    // description is written before the first file.
    EXPECT_EQ(archive.count("BaseInfo/re"), 1u);
  }
  // A sink that is not a progress sink is no sink; the save still runs.
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  // A live COM object that lacks the progress interface, so the save has to ask for that interface
  // and cope with not getting it.
  ComPtr<RefusingStorage> other = RefusingStorage::Make(ComPtr<IStorage>(), WriteLimit{});
  EXPECT_EQ(Save(*catalogue, Name("Law"), NewFilePath("no-sink"), other->Unknown()), S_OK);
}

TEST_F(ArchiveTest, SelectorThatPicksNoBaseCreatesNoFile) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  struct Case {
    Variant selector;
    HRESULT status;
  };
  // An unknown name, the position just past the last base (0 is the system base, 1 is "Law"), a
  // negative position and an empty Variant.
  Case cases[] = {{Name("Nobody"), E_INVALIDARG}, {Variant::I2(2), E_INVALIDARG},
                  {Variant::I4(-1), E_INVALIDARG}, {Variant(), E_INVALIDARG}};
  // The reference is not const because each selector is moved into Save, so a case can be used
  // only once.
  for (Case& c : cases) {
    const std::string path = NewFilePath("none");
    EXPECT_EQ(Save(*catalogue, std::move(c.selector), path), c.status);
    EXPECT_FALSE(FileExists(path));
  }
  // The system base can be saved like any other; its identifier is empty.
  const std::string path = NewFilePath("system");
  ASSERT_EQ(Save(*catalogue, Variant::I2(0), path), S_OK);
  // The zero byte is added as a character, since a string literal's own terminator does not become
  // part of a std::string.
  EXPECT_EQ(DumpFile(path)["BaseInfo/Info"], std::string("NAME=Kernel\nUUID=\n") + '\0');
  // Empty path: nothing is made, not even a temporary file.
  EXPECT_EQ(Save(*catalogue, Variant::I2(1), ""), STG_E_INVALIDNAME);
}

TEST_F(ArchiveTest, LoadedArchiveIsANewBaseUnderTheRootPublicNames) {
  const std::string path = SavedLaw();
  struct Case {
    LONG isPublic;
    HKEY root;
    HKEY otherRoot;
  };
  // The value 5 must choose the machine root just as 1 does, and the record then keeps the 5 as it
  // was given.
  const Case cases[] = {{0, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}, {1, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER},
                        {5, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}};
  // Both sets start with the values of "Law" itself and grow with each load. An insert that
  // reports a duplicate therefore means a load reused the identifier or name of the original or of
  // an earlier copy.
  std::set<std::string> identifiers = {kGuidA};
  std::set<std::string> names = {"Law"};
  for (const Case& c : cases) {
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    EnterEditMode(*catalogue);
    // Grows by one each round, 2, 3, then 4, because every new catalogue object also lists the
    // bases loaded before.
    const std::size_t before = catalogue->State().bases.size();
    ASSERT_EQ(Load(*catalogue, path, c.isPublic), S_OK) << c.isPublic;
    ASSERT_EQ(catalogue->State().bases.size(), before + 1);
    const catalogue::BaseRecord& base = Last(*catalogue);
    EXPECT_TRUE(identifiers.insert(base.uuid).second) << "a new identifier each time";
    EXPECT_TRUE(names.insert(base.name).second) << base.name;
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // "Law(".
    EXPECT_EQ(base.name.rfind("Law(", 0), 0u) << base.name;
    EXPECT_EQ(base.isPublic, c.isPublic);
    EXPECT_EQ(base.basePath, FolderOf(base.uuid));
    const std::string baseKey = kBasesKey + "\\" + base.uuid;
    EXPECT_TRUE(KeyExists(c.root, baseKey));
    EXPECT_FALSE(KeyExists(c.otherRoot, baseKey));
    EXPECT_EQ(GetString(c.root, baseKey, "NAME"), base.name);
    ASSERT_EQ(base.directions.size(), 2u);

    // Every saved file is back, byte for byte, and nothing else.
    std::map<std::string, std::string> expected;
    // Here the keys are bare file names, relative to the direction's folder, unlike the archive's
    // "Files/er/" keys.
    for (const SeededFile& file : LawFiles())
      if (file.saved) expected[file.name] = file.bytes;
    EXPECT_EQ(FolderFiles(base.basePath + "\\er"), expected);
    EXPECT_EQ(FolderFiles(base.basePath + "\\re"), (std::map<std::string, std::string>{}));
    for (const catalogue::DirectionRecord& direction : base.directions) {
      // No final backslash here, unlike the paths LoadBaseFromStorage gives its directions. The
      // registry value has to agree with the record to the letter.
      EXPECT_EQ(direction.path, base.basePath + "\\" + direction.prefix);
      EXPECT_EQ(GetString(c.root, direction.regKey, "EdBasePath"), direction.path);
      EXPECT_EQ(direction.genDict, direction.prefix == "er" ? "Legal" : "");
    }
  }
  // The next catalogue object lists them from the registry.
  ComPtr<component::CatalogueObject> next = NewCatalogue();
  // The system base and "Law", plus one base for each of the three loads.
  EXPECT_EQ(next->State().bases.size(), 5u);
}

TEST_F(ArchiveTest, LoadedBaseSavesAgainWithItsFiles) {
  // Directions read in a registered mode have no final backslash on their
  // paths; saving such a base still finds their folders.
  const std::string path = SavedLaw();
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  ASSERT_EQ(Load(*catalogue, path, 1), S_OK);
  const std::string again = NewFilePath("again");
  // The base just loaded is the last one, so its position is the size less one, narrowed to the
  // SHORT that an I2 selector holds.
  ASSERT_EQ(Save(*catalogue, Variant::I2(static_cast<SHORT>(catalogue->State().bases.size() - 1)), again), S_OK);
  std::map<std::string, std::string> expected = LawArchive();
  // Only the name and the identifier changed with the load; every other element must match the
  // first archive.
  expected["BaseInfo/Info"] = InfoBytes(Last(*catalogue).name, Last(*catalogue).uuid);
  EXPECT_EQ(DumpFile(again), expected);
}

TEST_F(ArchiveTest, LoadingNeedsEditModeAndAnArchive) {
  const std::string path = SavedLaw();
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  // The archive is a good one, so the refusal can come only from the missing edit mode.
  EXPECT_EQ(Load(*catalogue, path, 1), E_ACCESSDENIED);
  EnterEditMode(*catalogue);
  EXPECT_EQ(Load(*catalogue, ScratchFolder() + "\\missing.cfb", 1), STG_E_FILENOTFOUND);
  const std::string text = ScratchFolder() + "\\text.cfb";
  WriteFile(text, "not a compound file at all, but long enough to be looked at as one");
  // Any failure will do here; the exact status for a file of another format is left open.
  EXPECT_NE(Load(*catalogue, text, 1), S_OK);
  EXPECT_EQ(Load(*catalogue, "", 1), STG_E_INVALIDNAME);
  // One catalogue object took all the failed loads, so a single check at the end shows that none
  // of them added a base or made a folder.
  EXPECT_EQ(catalogue->State().bases.size(), 2u);
  EXPECT_EQ(BaseFolders(), std::vector<std::string>{kGuidA});
}

TEST_F(ArchiveTest, ProgressWhileLoadingAndAStopKeepsTheBaseWithOneFile) {
  const std::string path = SavedLaw();
  {
    ComPtr<ProgressSink> sink = ProgressSink::Make();
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    EnterEditMode(*catalogue);
    ASSERT_EQ(Load(*catalogue, path, 0, sink->Unknown()), S_OK);
    ASSERT_EQ(sink->calls.size(), 7u);
    for (std::size_t i = 0; i < sink->calls.size(); ++i) {
      EXPECT_EQ(sink->calls[i].progress, static_cast<LONG>(i));
      EXPECT_EQ(sink->calls[i].maxProgress, 7);
    }
  }
  ComPtr<ProgressSink> sink = ProgressSink::Make();
  sink->stopAt = 1;
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  ASSERT_EQ(Load(*catalogue, path, 0, sink->Unknown()), S_OK);
  EXPECT_EQ(sink->calls.size(), 1u);
  const catalogue::BaseRecord& base = Last(*catalogue);
  // Adding up both folders leaves open which direction the one restored file belongs to.
  EXPECT_EQ(FolderFiles(base.basePath + "\\er").size() + FolderFiles(base.basePath + "\\re").size(), 1u);
}

TEST_F(ArchiveTest, BaseWithoutDirectionsRoundTrips) {
  // Seeded before the catalogue object is made, or the new object would not list it.
  SeedBase(false, kGuidB, "Bare", FolderOf(kGuidB), {});
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  // The same sink serves the save and the load, and stays empty only if neither reports progress
  // when there are no files.
  ComPtr<ProgressSink> sink = ProgressSink::Make();
  const std::string path = NewFilePath("bare");
  ASSERT_EQ(Save(*catalogue, Name("Bare"), path, sink->Unknown()), S_OK);
  EXPECT_TRUE(sink->calls.empty());
  EXPECT_EQ(DumpFile(path), (std::map<std::string, std::string>{
                                {"BaseInfo/", ""}, {"BaseInfo/Info", InfoBytes("Bare", kGuidB)}, {"Files/", ""}}));
  EnterEditMode(*catalogue);
  ASSERT_EQ(Load(*catalogue, path, 0, sink->Unknown()), S_OK);
  EXPECT_TRUE(sink->calls.empty());
  // The original "Bare" is still listed, so the loaded copy gets a number after its name.
  EXPECT_EQ(Last(*catalogue).name, "Bare(1)");
  EXPECT_TRUE(Last(*catalogue).directions.empty());
  EXPECT_TRUE(FolderExists(Last(*catalogue).basePath));
}

TEST_F(ArchiveTest, DirectionTheReadingMachineLacksIsLeftOutWithItsFiles) {
  const std::string path = NewFilePath("foreign");
  {
    // The storages are released at the end of this block, before the load opens the same file.
    ComPtr<IStorage> root = CreateFile(path);
    ComPtr<IStorage> info = MakeStorage(root.Get(), "BaseInfo");
    // The machine has only "er" and "re", so "de" has no match. "ER" in capitals must still find
    // "er", and the record takes the machine's spelling.
    WriteDescription(info.Get(), InfoBytes("Foreign", kGuidB), {{"de", "German"}, {"ER", "Own"}});
    ComPtr<IStorage> files = MakeStorage(root.Get(), "Files");
    ComPtr<IStorage> de = MakeStorage(files.Get(), "de");
    PutStream(de.Get(), "gendict.de", "german");
    ComPtr<IStorage> er = MakeStorage(files.Get(), "er");
    PutStream(er.Get(), "gendict.er", "english");
    ComPtr<IStorage> nested = MakeStorage(er.Get(), "nested");  // storages in a direction are passed over
    PutStream(nested.Get(), "deep.txt", "deep");
    ComPtr<IStorage> extra = MakeStorage(root.Get(), "Extra");  // as are further elements of the root
  }
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  ASSERT_EQ(Load(*catalogue, path, 1), S_OK);
  const catalogue::BaseRecord& base = Last(*catalogue);
  ASSERT_EQ(base.directions.size(), 1u);
  EXPECT_EQ(base.directions[0].prefix, "er");
  EXPECT_EQ(base.directions[0].genDict, "Own");
  // The exact comparison also shows that no "de" folder was made for the direction left out.
  EXPECT_EQ(FolderFiles(base.basePath), (std::map<std::string, std::string>{{"er/", ""}}));
  EXPECT_EQ(FolderFiles(base.basePath + "\\er"), (std::map<std::string, std::string>{{"gendict.er", "english"}}));
}

TEST_F(ArchiveTest, IncompleteArchivesFailBeforeAnythingIsMade) {
  struct Case {
    const char* what;
    bool baseInfo;
    bool files;
    bool erStorage;
  };
  // Each archive lacks one part. The last one describes "er" and has "Files", but no storage for
  // "er" inside it.
  const Case cases[] = {{"no BaseInfo", false, true, true},
                        {"no Files", true, false, false},
                        {"no storage for a direction", true, true, false}};
  for (const Case& c : cases) {
    const std::string path = NewFilePath("incomplete");
    {
      ComPtr<IStorage> root = CreateFile(path);
      if (c.baseInfo) {
        ComPtr<IStorage> info = MakeStorage(root.Get(), "BaseInfo");
        WriteDescription(info.Get(), InfoBytes("Broken", kGuidB), {{"er", "x"}});
      }
      if (c.files) {
        ComPtr<IStorage> files = MakeStorage(root.Get(), "Files");
        // The returned storage is dropped at once; an empty one is enough for the direction to
        // count as present.
        if (c.erStorage) MakeStorage(files.Get(), "er");
      }
    }
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    EnterEditMode(*catalogue);
    EXPECT_EQ(Load(*catalogue, path, 1), STG_E_FILENOTFOUND) << c.what;
    EXPECT_EQ(catalogue->State().bases.size(), 2u) << c.what;
    EXPECT_EQ(BaseFolders(), std::vector<std::string>{kGuidA}) << c.what;
    // Folder, registry and state are each checked, because a load that found the gap too late
    // could leave a trace in just one of them.
    EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE, kBasesKey), std::vector<std::string>{kGuidA}) << c.what;
  }
}

TEST_F(ArchiveTest, WithoutAnInstalledSystemLoadingMakesNothing) {
  // The archive has to be made first, while the machine still has its system base's folder
  // registered.
  const std::string path = SavedLaw();
  // Emptying this one value is enough for a load to report that no system is installed; the system
  // base itself stays listed, hence the count of 2 below.
  SetString(HKEY_LOCAL_MACHINE, kSystemKey + "\\Directions", "EdBasePath", "");
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  EXPECT_EQ(Load(*catalogue, path, 1), catalogue::kNoInstalledSystem);
  EXPECT_EQ(catalogue->State().bases.size(), 2u);
  EXPECT_EQ(BaseFolders(), std::vector<std::string>{kGuidA});
  EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE, kBasesKey), std::vector<std::string>{kGuidA});
}

TEST_F(ArchiveTest, StorageRoundTripLeavesNoRegistryEntry) {
  const std::string path = NewFilePath("client");
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  {
    // The block closes the client's file, so that the load below reads what was really stored and
    // not a storage still open from the save.
    ComPtr<IStorage> client = CreateFile(path);
    ComPtr<IStorage> first = MakeStorage(client.Get(), "first");
    ASSERT_EQ(catalogue->SaveBaseInStorage(*Name("Law"), first.Get(), nullptr), S_OK);
    // Saved twice into one storage, the second replaces the first.
    ASSERT_EQ(catalogue->SaveBaseInStorage(*Name("Law"), first.Get(), nullptr), S_OK);
    // Dumped from the client's inner storage, so the keys match those of a whole archive file.
    EXPECT_EQ(Dump(first.Get()), LawArchive());
  }
  ComPtr<IStorage> client = OpenFile(path);
  ComPtr<IStorage> first = GetStorage(client.Get(), "first");
  // No edit mode needed; twice gives two entries with one folder.
  ASSERT_EQ(catalogue->LoadBaseFromStorage(first.Get(), nullptr), S_OK);
  ASSERT_EQ(catalogue->LoadBaseFromStorage(first.Get(), nullptr), S_OK);
  // Two bases from the registry and two from the storage. Unlike LoadArchive, this load neither
  // renames a duplicate nor gives it a new identifier.
  ASSERT_EQ(catalogue->State().bases.size(), 4u);
  for (std::size_t at : {2u, 3u}) {
    const catalogue::BaseRecord& base = catalogue->State().bases[at];
    EXPECT_EQ(base.name, "Law");
    EXPECT_EQ(base.uuid, kGuidA);
    // "Law" is registered under the machine root, yet the copies read from a storage count as
    // private. They also point at the original's folder, so no files are copied there.
    EXPECT_EQ(base.isPublic, 0);
    EXPECT_EQ(base.basePath, LawFolder());
    for (const catalogue::DirectionRecord& direction : base.directions)
      EXPECT_EQ(direction.path, LawFolder() + "\\" + direction.prefix + "\\");
  }
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBasesKey));
  EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE, kBasesKey), std::vector<std::string>{kGuidA});
  ComPtr<component::CatalogueObject> next = NewCatalogue();
  EXPECT_EQ(next->State().bases.size(), 2u) << "it lives in that catalogue object only";
}

TEST_F(ArchiveTest, ClientStorageMustOfferIStorage) {
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  // A valid COM object without IStorage, so the interface query has to fail, not the null check.
  ComPtr<ProgressSink> notStorage = ProgressSink::Make();
  EXPECT_EQ(catalogue->SaveBaseInStorage(*Name("Law"), nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(catalogue->SaveBaseInStorage(*Name("Law"), notStorage->Unknown(), nullptr), E_INVALIDARG);
  EXPECT_EQ(catalogue->LoadBaseFromStorage(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(catalogue->LoadBaseFromStorage(notStorage->Unknown(), nullptr), E_INVALIDARG);
  // The selector is looked at first.
  EXPECT_EQ(catalogue->SaveBaseInStorage(*Name("Nobody"), nullptr, nullptr), E_INVALIDARG);
}

TEST_F(ArchiveTest, FailingWritesIntoTheStorageFailTheSave) {
  struct Case {
    ULONG bytes;
    HRESULT status;
    HRESULT expected;
  };
  // Each case gives the number of bytes the storage takes, the status it then answers with and
  // what the save must return. A short write that reports S_OK must still become a write fault, or
  // a truncated stream would pass for a good one.
  const Case cases[] = {
      {0, STG_E_MEDIUMFULL, STG_E_MEDIUMFULL},     // "Info" already
      {100, STG_E_MEDIUMFULL, STG_E_MEDIUMFULL},   // inside a file
      {100, S_OK, STG_E_WRITEFAULT},               // fewer bytes taken, no status
      {4500, STG_E_ACCESSDENIED, STG_E_ACCESSDENIED},  // the first file of 5000 bytes
  };
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  for (const Case& c : cases) {
    // A new file and a new wrapper for each case, so that no case starts with a limit already
    // partly used up.
    ComPtr<IStorage> inner = CreateFile(NewFilePath("refusing"));
    ComPtr<RefusingStorage> client = RefusingStorage::Make(inner, WriteLimit{c.bytes, c.status});
    EXPECT_EQ(catalogue->SaveBaseInStorage(*Name("Law"), client->Unknown(), nullptr), c.expected) << c.bytes;
  }
}

TEST_F(ArchiveTest, FileFailuresFailTheSaveAndTheLoad) {
  const std::string path = SavedLaw();
  {
    FaultyFiles files;
    files.RefusePath("a.r", ERROR_SHARING_VIOLATION);  // another program writes it
    // The system's environment with only the file access replaced. The environment holds a plain
    // pointer, so the faulty object is declared before the catalogue and destroyed after it.
    catalogue::Environment environment = catalogue::Environment::System();
    environment.files = &files;
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue(environment);
    EXPECT_EQ(Save(*catalogue, Name("Law"), NewFilePath("faulty")), E_FAIL);
  }
  {
    FaultyFiles files;
    // By the third open for writing the load has already begun to restore files, so it has to take
    // back what it had set up.
    files.FailCall(FileCall::OpenWrite, 3, ERROR_DISK_FULL);
    catalogue::Environment environment = catalogue::Environment::System();
    environment.files = &files;
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue(environment);
    EnterEditMode(*catalogue);
    EXPECT_EQ(Load(*catalogue, path, 1), E_FAIL);
    EXPECT_EQ(catalogue->State().bases.size(), 2u) << "a failed load adds no base";
    // Nor does it leave one in the registry without its files.
    EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE, kBasesKey), std::vector<std::string>{kGuidA});
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBasesKey));
  }
  // A medium that fails part-way through a file, while saving and while
  // restoring: never a success over a truncated element.
  for (const long long limit : {0LL, 1000LL, 4500LL}) {
    FaultyFiles files;
    catalogue::Environment environment = catalogue::Environment::System();
    environment.files = &files;
    // The archive being loaded was saved earlier with working files, so a failed load comes from
    // restoring it and not from a damaged source.
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue(environment);
    files.LimitTransfers(limit);
    EXPECT_EQ(Save(*catalogue, Name("Law"), NewFilePath("short-read")), E_FAIL) << limit;
    EnterEditMode(*catalogue);
    EXPECT_EQ(Load(*catalogue, path, 1), E_FAIL) << limit;
    EXPECT_EQ(catalogue->State().bases.size(), 2u) << limit;
    EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE, kBasesKey), std::vector<std::string>{kGuidA}) << limit;
  }
  {
    FaultyRegistry registry;
    // Only the current user's root is refused, which is where a load with isPublic 0 registers its
    // base.
    registry.RefusePath("HKEY_CURRENT_USER\\SOFTWARE\\Corvane\\ZEXT6", ERROR_ACCESS_DENIED);
    catalogue::Environment environment = catalogue::Environment::System();
    environment.registry = &registry;
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue(environment);
    EnterEditMode(*catalogue);
    const std::size_t before = catalogue->State().bases.size();
    // A registry error reaches the caller as its own HRESULT, whereas the file errors above all
    // end as E_FAIL.
    EXPECT_EQ(Load(*catalogue, path, 0), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_EQ(catalogue->State().bases.size(), before);
  }
}

}  // namespace
}  // namespace zx::test
