// RestoreBase: a saved base brought back under its own identifier, name and
// the root asked for, through the catalogue object, on real folders,
// registry entries and compound files.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/bstr.h"
#include "platform/strings.h"
#include "platform/variant.h"
#include "storage/base_restore.h"
#include "storage/statuses.h"
#include "tests/storage/progress_sink.h"
#include "tests/support/storage_machine.h"
#include "tests/support/registry_seed.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

// Each test starts with the base "Law" seeded under the identifier kGuidA and restores it from a
// compound file. That file is either a real save made by SavedLaw or a small one built by
// HandMade, where a test picks the identifier, name or file name itself. Restore runs the call on
// a catalogue object of its own. Results are then read through a new catalogue object, the
// registry keys of both roots and the folders on disk, so a test doesn't rely on the restoring
// object's own account.
class RestoreTest : public StorageMachine {
 protected:
  void SetUp() override {
    StorageMachine::SetUp();
    SeedLawBase();
  }
  // "Law" saved into the storage "0" of a new file, as a backup holds it.
  std::string SavedLaw() {
    const std::string path = NewFilePath("saved");
    ComPtr<IStorage> root = CreateFile(path);
    ComPtr<IStorage> storage = MakeStorage(root.Get(), "0");
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    // Position 1 is "Law", as the tests that list two bases find it at index 1. The pointers are
    // released on return, so only the path reaches the caller and Restore opens the file anew.
    EXPECT_EQ(catalogue->SaveBaseInStorage(*Variant::I4(1), storage.Get(), nullptr), S_OK);
    return path;
  }
  // A base storage made by hand: "Info" with the bytes, the direction "er"
  // with one file of that name.
  std::string HandMade(const std::string& info, const std::string& fileName = "gendict.er") {
    const std::string path = NewFilePath("made");
    ComPtr<IStorage> root = CreateFile(path);
    ComPtr<IStorage> storage = MakeStorage(root.Get(), "0");
    ComPtr<IStorage> baseInfo = MakeStorage(storage.Get(), "BaseInfo");
    // The zero byte is added as a character, so it is stored: "Made" becomes a stream of five
    // bytes.
    WriteDescription(baseInfo.Get(), info, {{"er", std::string("Made") + '\0'}});
    ComPtr<IStorage> files = MakeStorage(storage.Get(), "Files");
    ComPtr<IStorage> er = MakeStorage(files.Get(), "er");
    PutStream(er.Get(), fileName, "made by hand");
    return path;
  }
  // Runs one restore and also checks the catalogue object's own list, whatever the status. A sink
  // or outcome is passed only by tests that look at them; editMode false leaves the object as
  // created, to provoke the refusal.
  HRESULT Restore(const std::string& path, LONG isPublic, LONG replace, IUnknown* sink = nullptr,
                  storage::RestoreOutcome* outcome = nullptr, bool editMode = true) {
    ComPtr<IStorage> root = OpenFile(path);
    // OpenFile has already recorded the failure; this return only keeps the null root from being
    // used.
    if (!root) return E_UNEXPECTED;
    ComPtr<IStorage> storage = GetStorage(root.Get(), "0");
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    if (editMode) EnterEditMode(*catalogue);
    const std::size_t before = catalogue->State().bases.size();
    const HRESULT status = catalogue->RestoreBase(storage.Get(), isPublic, replace, sink, outcome);
    // The restoring catalogue object lists what it restored at its end.
    if (status == S_OK) {
      EXPECT_EQ(catalogue->State().bases[catalogue->State().bases.size() - 1].uuid, kGuidA);
      // At most one more, not exactly one: a new base makes the list longer by one, while
      // replacing takes one entry out and adds one.
      EXPECT_LE(catalogue->State().bases.size(), before + 1);
    } else {
      // S_FALSE, a stopped restore, comes here too, so a stop must leave the list as long as a
      // refusal does.
      EXPECT_EQ(catalogue->State().bases.size(), before);
    }
    return status;
  }
  void RemoveLaw() {
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    EnterEditMode(*catalogue);
    ASSERT_EQ(catalogue->RemoveBase(*Variant::I4(1)), S_OK);
    ASSERT_TRUE(BaseFolders().empty());
  }
  // The files of "er" a save is expected to carry, keyed by name to compare directly with
  // FolderFiles. Seeded files not marked as saved are left out, so one that came back would fail
  // the comparison.
  static std::map<std::string, std::string> SavedFiles() {
    std::map<std::string, std::string> files;
    for (const SeededFile& file : LawFiles())
      if (file.saved) files[file.name] = file.bytes;
    return files;
  }
  // The machine as a reader sees it: every base's identity and the files
  // of its folder "er".
  std::string Machine() {
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    std::string text;
    for (const catalogue::BaseRecord& base : catalogue->State().bases) {
      text += base.uuid + " " + base.name + " " + std::to_string(base.isPublic) + " " + base.basePath + ":";
      for (const auto& [name, bytes] : FolderFiles(base.basePath + "\\er")) text += " " + name + "=" + bytes;
      text += "\n";
    }
    // The folders are listed apart from the bases, so one left on disk without a registered base
    // also changes the text.
    for (const std::string& folder : BaseFolders()) text += folder + "\n";
    return text;
  }
  // Holds no root, so the same path can be looked up under both HKEY_LOCAL_MACHINE and
  // HKEY_CURRENT_USER.
  const std::string baseKey_ = kBasesKey + "\\" + kGuidA;
};

TEST_F(RestoreTest, ComesBackUnderItsIdentifierNameAndTheRootAskedForWithItsFiles) {
  const std::string saved = SavedLaw();
  for (const LONG isPublic : {0, 1}) {
    // The first pass removes the seeded base, the second the one restored by the first; otherwise
    // the restore with replace 0 would meet its own identifier.
    RemoveLaw();
    ASSERT_EQ(Restore(saved, isPublic, 0), S_OK) << isPublic;
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    ASSERT_EQ(catalogue->State().bases.size(), 2u);
    const catalogue::BaseRecord& base = catalogue->State().bases[1];
    EXPECT_EQ(base.uuid, kGuidA);
    EXPECT_EQ(base.name, "Law");
    EXPECT_EQ(base.isPublic, isPublic);
    EXPECT_EQ(base.basePath, LawFolder());
    ASSERT_EQ(base.directions.size(), 2u);
    EXPECT_EQ(FolderFiles(LawFolder() + "\\er"), SavedFiles());
    EXPECT_TRUE(KeyExists(isPublic ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, baseKey_));
    // The other root is checked as well, since a base registered in both would pass the check
    // above.
    EXPECT_FALSE(KeyExists(isPublic ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, baseKey_));
    EXPECT_EQ(BaseFolders(), std::vector<std::string>{kGuidA});
  }
}

TEST_F(RestoreTest, ABaseOfTheIdentifierStaysUnlessReplacedAndThenGoesWhole) {
  const std::string saved = SavedLaw();
  // Makes the folder differ from the saved content, so a refused restore that still wrote files
  // would show in Machine.
  WriteFile(LawFolder() + "\\er\\local.txt", "edited since");
  const std::string before = Machine();
  // The identifier compared without regard to case: the stored one in lower
  // case names the same base.
  std::string lower = kGuidA;
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string lowered = HandMade(InfoBytes("Law", lower));
  for (const std::string& path : {saved, lowered}) {
    EXPECT_EQ(Restore(path, 1, 0), storage::kBaseOnMachine) << path;
    // The seeded base is public, so a refusal here shows that the identifier is looked for in both
    // roots, not just the one asked for.
    EXPECT_EQ(Restore(path, 0, 0), storage::kBaseOnMachine) << path;
    EXPECT_EQ(Machine(), before) << "nothing changed";
  }

  // Replaced into the other root: registered once, in upper case, the old
  // folder's content gone with it and no folder left over.
  storage::RestoreOutcome outcome;
  ASSERT_EQ(Restore(lowered, 0, 1, nullptr, &outcome), S_OK);
  ASSERT_EQ(outcome.replaced.size(), 1u);
  // This is the root the old base was in, 1, not the root asked for, which is 0.
  EXPECT_EQ(outcome.replaced[0].isPublic, 1);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, baseKey_));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, baseKey_));
  EXPECT_EQ(FolderFiles(LawFolder() + "\\er"), (std::map<std::string, std::string>{{"gendict.er", "made by hand"}}));
  EXPECT_EQ(BaseFolders(), std::vector<std::string>{kGuidA});

  ASSERT_EQ(Restore(saved, 1, 1), S_OK);
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  ASSERT_EQ(catalogue->State().bases.size(), 2u);
  EXPECT_EQ(catalogue->State().bases[1].isPublic, 1);
  EXPECT_EQ(FolderFiles(LawFolder() + "\\er"), SavedFiles());
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, baseKey_));
  EXPECT_EQ(BaseFolders(), std::vector<std::string>{kGuidA});
}

TEST_F(RestoreTest, RefusalsMakeNothing) {
  const std::string saved = SavedLaw();
  RemoveLaw();
  // "LAW" against the saved "Law" makes the name clash depend on ignoring case. This base is
  // private while the cases restore as public, so the clash must also be found across the roots.
  SeedBase(false, kGuidB, "LAW", FolderOf(kGuidB), {});
  ASSERT_TRUE(platform::SystemFileSystem().MakeFolder(FolderOf(kGuidB)));
  struct Case {
    std::string what;
    std::string path;
    HRESULT status;
    bool editMode = true;
  };
  // Each case is meant to fail for one reason, so the hand-made ones use the free name "Other"
  // unless the name is what is tested. The malformed identifier has 11 digits in its last group
  // instead of 12.
  const Case cases[] = {
      {"a name another base bears", saved, storage::kNameTaken},
      {"the system base's name", HandMade(InfoBytes("kernel", kGuidA)), storage::kNameTaken},
      {"an identifier not in registry form", HandMade(InfoBytes("Other", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}")),
       storage::kStoredIdentifierRefused},
      {"no identifier", HandMade("NAME=Other\n"), storage::kStoredIdentifierRefused},
      {"an empty name", HandMade(InfoBytes("", kGuidA)), storage::kStoredIdentifierRefused},
      {"a file name that leaves its folder", HandMade(InfoBytes("Other", kGuidA), ".."), storage::kFileNameRefused},
      {"outside edit mode", HandMade(InfoBytes("Other", kGuidA)), E_ACCESSDENIED, false},
  };
  const std::string before = Machine();
  for (const Case& c : cases) {
    // Replace is 1 throughout: it gives leave to replace a base of the same identifier, but lifts
    // none of these refusals, not even for a name held by another base.
    EXPECT_EQ(Restore(c.path, 1, 1, nullptr, nullptr, c.editMode), c.status) << c.what;
    EXPECT_EQ(Machine(), before) << c.what;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, baseKey_)) << c.what;
  }
}

TEST_F(RestoreTest, AStopRegistersNothingAndTakesTheRestoredFilesAway) {
  const std::string saved = SavedLaw();
  RemoveLaw();
  const std::string before = Machine();
  ComPtr<ProgressSink> sink = ProgressSink::Make();
  // The first call passes and the second sets Stop to 1. Exactly two recorded calls then show that
  // no progress is reported after the stop.
  sink->stopAt = 2;
  storage::RestoreOutcome outcome;
  EXPECT_EQ(Restore(saved, 1, 0, sink->Unknown(), &outcome), S_FALSE);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(sink->calls.size(), 2u);
  EXPECT_EQ(Machine(), before);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, baseKey_));
}

TEST_F(RestoreTest, WhatLiesInTheIdentifiersFolderIsKeptAsideNeverWrittenInto) {
  const std::string saved = SavedLaw();
  RemoveLaw();
  // A folder with the base's identifier but no registration, so the restore succeeds even with
  // replace 0.
  ASSERT_TRUE(platform::SystemFileSystem().MakeFolder(LawFolder()));
  WriteFile(LawFolder() + "\\left.txt", "an earlier run's");
  ASSERT_EQ(Restore(saved, 1, 0), S_OK);
  EXPECT_EQ(FolderFiles(LawFolder() + "\\er"), SavedFiles());
  EXPECT_FALSE(FileExists(LawFolder() + "\\left.txt"));
  const std::vector<std::string> folders = BaseFolders();
  ASSERT_EQ(folders.size(), 2u);
  // The test doesn't fix the name of the folder set aside; it is whichever of the two isn't the
  // identifier.
  const std::string aside = folders[0] == kGuidA ? folders[1] : folders[0];
  EXPECT_EQ(FolderFiles(BasesFolder() + "\\" + aside), (std::map<std::string, std::string>{{"left.txt", "an earlier run's"}}));
}

}  // namespace
}  // namespace zx::test
