// AddDirection: the clone of the system base's direction, its folder and
// files, the general dictionary through the engine, and the failures that
// take the new direction away again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_contract/engine_ids.h"
#include "tests/directions/direction_machine.h"

namespace zx::test {
namespace {

using AddDirectionTest = DirectionMachine;

// Both cases run the same checks and differ only in the hive, HKEY_CURRENT_USER for the private
// base and HKEY_LOCAL_MACHINE for the public one, so a clone written to a fixed hive fails one of
// them.
TEST_F(AddDirectionTest, ClonesTheSystemDirectionBelowTheBasesRoot) {
  struct Case {
    const char* base;
    HKEY root;
    std::string uuid;
    std::string folder;
  };
  const Case cases[] = {{"Private one", HKEY_CURRENT_USER, kPrivateUuid, privatePath},
                        {"Public one", HKEY_LOCAL_MACHINE, kPublicUuid, publicPath}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    // The journal is opened before the direction is added, so its lines would show an engine call
    // made by that addition.
    EngineJournal journal;
    ComPtr<IEDBase> base = Base(c.base);
    ASSERT_TRUE(base);
    ComPtr<IEDBaseDirection> direction;
    // Identifier 1 gives the subkey "ER" and the folder "er". The licence number 99 comes with an
    // empty dictionary path, and the empty journal checked below shows that it reaches no engine.
    ASSERT_EQ(Add(base.Get(), 1, "", 99, &direction), S_OK);
    ASSERT_TRUE(direction);

    const std::string key = DirectionsKey(c.uuid) + "\\ER";
    EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::get_RegKey), key);
    EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::get_Name), "English-Russian");
    const std::string path = c.folder + "\\er\\";
    EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::get_Path), path);
    // The stored path and the one the object reports must be the same string, trailing backslash
    // included; the file checks below append names directly to it.
    EXPECT_EQ(GetString(c.root, key, "EdBasePath"), path);
    // Every value and subkey of the system's key, with its type.
    EXPECT_EQ(GetString(c.root, key, "Name"), "English-Russian");
    EXPECT_EQ(GetString(c.root, key, "DirID"), "1");
    EXPECT_EQ(GetString(c.root, key, "Extra"), "kept");
    // A value one level down shows that the copy descends into subkeys and keeps a DWORD a DWORD.
    EXPECT_EQ(GetDword(c.root, key + "\\Options", "Level"), 3u);
    // Without a general dictionary: the system's "GenDict", no "NeedRebuild"
    // of its own, no engine, no dictionary file.
    EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::GetGenDict), "System general ER");
    EXPECT_EQ(GetString(c.root, key, "GenDict"), "System general ER");
    DWORD type = 0;
    std::vector<std::uint8_t> bytes;
    // The value is shown to be missing from the clone's key first, so the 1 that get_NeedRebuild
    // returns next cannot have been read from there.
    EXPECT_FALSE(GetValue(c.root, key, "NeedRebuild", type, bytes));
    LONG needRebuild = 0;
    EXPECT_EQ(direction->get_NeedRebuild(&needRebuild), S_OK);
    EXPECT_EQ(needRebuild, 1);
    EXPECT_TRUE(journal.Lines().empty());
    EXPECT_FALSE(Files().FileExists(path + "gendict.er"));
    // Only the flex file the search lists first, under its lower-case name.
    EXPECT_EQ(ReadFile(path + "flex.er"), "flex of er");
    EXPECT_FALSE(Files().FileExists(path + "flex.erx"));
    // The key went below the base's own root only.
    const HKEY other = c.root == HKEY_LOCAL_MACHINE ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    EXPECT_FALSE(KeyExists(other, key));

    // Count starts at 0, so a call that succeeds without storing anything still fails the
    // comparison with 1.
    SHORT count = 0;
    EXPECT_EQ(base->get_Count(&count), S_OK);
    EXPECT_EQ(count, 1);
  }
}

// Each round is a complete installation: the dictionary is copied to the direction's folder, its
// title and the rebuild flag go into the key, and the journal gives the exact order of the engine
// calls.
TEST_F(AddDirectionTest, InstallsAGeneralDictionaryThroughTheEngine) {
  ComPtr<IEDBase> base = Base("Private one");
  ASSERT_TRUE(base);
  // One negative number and the largest LONG, 2147483647: a sign lost or a value cut short on the
  // way would change the "licence" line of the journal.
  for (const LONG licence : {LONG{-123456789}, LONG{0x7FFFFFFF}}) {
    SCOPED_TRACE(licence);
    EngineJournal journal;
    ComPtr<IEDBaseDirection> direction;
    ASSERT_EQ(Add(base.Get(), 2, EngineData("general.gd"), licence, &direction), S_OK);
    ASSERT_TRUE(direction);
    const std::string key = DirectionsKey(kPrivateUuid) + "\\RE";
    const std::string target = privatePath + "\\re\\gendict.re";
    EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::GetGenDict), "General English-Russian");
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, key, "GenDict"), "General English-Russian");
    // With a dictionary the flag is written to the key itself, whereas a clone without one reports
    // 1 with no such value stored.
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, key, "NeedRebuild"), 1u);
    EXPECT_EQ(ReadFile(target), ReadFile(EngineData("general.gd")));
    EXPECT_EQ(ReadFile(privatePath + "\\re\\flex.re"), "flex of re");

    // The engine opened the copy in the direction's folder, and the licence
    // number reached slot 30 unchanged (the engine refuses the negative one
    // there, which changes nothing).
    const std::vector<std::string> lines = journal.Lines();
    // The first journal line is left out of the comparison, so eight lines give the seven expected
    // calls. An empty journal has to be handled apart, because begin() + 1 would point past its
    // end; it gives an empty list, and the comparison then fails in the ordinary way.
    const std::vector<std::string> calls(lines.begin() + (lines.empty() ? 0 : 1), lines.end());
    // The order counts as much as the calls: the licence is passed after the dictionary's
    // information is read, and the dictionary is released before the opener that gave it.
    const std::vector<std::string> expected = {"open " + target,
                                               "query " + platform::GuidText(engine::kDictionaryInterface) + " ok",
                                               "select 19",
                                               "info",
                                               "licence " + std::to_string(licence),
                                               "release dictionary",
                                               "release opener"};
    EXPECT_EQ(calls, expected);
    // Nobody uses the engine any more: it has been unloaded again.
    EXPECT_FALSE(EngineLoaded());
    // Needed for the next round: a direction the base still has is handed back as it is, without
    // engine calls, so the second licence number would never reach the journal.
    ASSERT_EQ(base->RemoveDirection(2), S_OK);
  }
}

TEST_F(AddDirectionTest, AGeneralDictionaryFromAFolderOfAnyScriptIsInstalled) {
  // The client's file is copied through the wide file calls; the engine
  // opens the copy in the direction's folder.
  const std::string folder = ScratchFolder() + "\\\xD0\xA1\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8C "
                             "\xCE\x9B\xCE\xB5\xCE\xBE \xE8\xBE\x9E\xE5\x85\xB8 M\xC3\xA9";
  ASSERT_TRUE(Files().MakeFolder(folder));
  // The file name has letters outside ASCII as well, so the folder and the name both have to
  // survive the conversion to wide characters.
  const std::string source = folder + "\\\xC3\xA9t\xC3\xA9.gd";
  ASSERT_TRUE(Files().CopyOneFile(EngineData("general.gd"), source, true));
  ComPtr<IEDBase> base = Base("Private one");
  ASSERT_TRUE(base);
  ComPtr<IEDBaseDirection> direction;
  ASSERT_EQ(Add(base.Get(), 2, source, 7, &direction), S_OK);
  EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::GetGenDict), "General English-Russian");
  // Compared with the engine's own data file and not with the copy made above, so both copying
  // steps must have kept the bytes.
  EXPECT_EQ(ReadFile(privatePath + "\\re\\gendict.re"), ReadFile(EngineData("general.gd")));
  ASSERT_EQ(base->RemoveDirection(2), S_OK);
}

TEST_F(AddDirectionTest, KeepsWhatIsAlreadyInPlace) {
  // A dictionary file already in the direction's folder stays, and the
  // engine opens that one.
  ASSERT_TRUE(Files().MakeFolder(privatePath + "\\er"));
  // The file in place and the one passed to Add carry different titles, "Medical" and "General
  // English-Russian", so the title reported afterwards tells which of them the engine opened.
  WriteFile(privatePath + "\\er\\gendict.er", ReadFile(EngineData("medical.gd")));
  // A key already there keeps its values; the missing ones are added.
  const std::string key = DirectionsKey(kPrivateUuid) + "\\ER";
  SetString(HKEY_CURRENT_USER, key, "Prefix", "er");
  // The system's key has "kept" under this name, so finding "mine" afterwards proves that the
  // clone did not overwrite it. "Name" is not set here and must come from the system's key.
  SetString(HKEY_CURRENT_USER, key, "Extra", "mine");

  ComPtr<IEDBase> base = Base("Private one");
  ASSERT_TRUE(base);
  ComPtr<IEDBaseDirection> direction;
  ASSERT_EQ(Add(base.Get(), 1, EngineData("general.gd"), 0, &direction), S_OK);
  ASSERT_TRUE(direction);
  EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::GetGenDict), "Medical");
  EXPECT_EQ(ReadFile(privatePath + "\\er\\gendict.er"), ReadFile(EngineData("medical.gd")));
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, key, "Extra"), "mine");
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, key, "Name"), "English-Russian");
}

TEST_F(AddDirectionTest, APrefixAlreadyInTheKeyNamesTheFolder) {
  const std::string key = DirectionsKey(kPrivateUuid) + "\\ER";
  SetString(HKEY_CURRENT_USER, key, "Prefix", "mine");
  ComPtr<IEDBase> base = Base("Private one");
  ASSERT_TRUE(base);
  ComPtr<IEDBaseDirection> direction;
  ASSERT_EQ(Add(base.Get(), 1, "", 0, &direction), S_OK);
  ASSERT_TRUE(direction);
  // The prefix changes the folder only: the registry subkey is still "ER", while the path ends in
  // "mine" instead of "er".
  EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::get_Path), privatePath + "\\mine\\");
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, key, "EdBasePath"), privatePath + "\\mine\\");
  EXPECT_TRUE(Files().FolderExists(privatePath + "\\mine"));
  // No flex files for that prefix: none copied, and still a success.
  EXPECT_EQ(Files().ListFolder(privatePath + "\\mine\\*.*").size(), 2u);  // "." and ".."
}

TEST_F(AddDirectionTest, AFailedInstallationTakesTheDirectionAwayAgain) {
  struct Case {
    const char* what;
    std::string genDict;
    bool unregister;
  };
  // The last case passes the file that installs without trouble in the other tests, so the missing
  // registration alone makes it fail.
  const Case cases[] = {
      {"the engine refuses the file", EngineData("not_a_dictionary.txt"), false},
      {"the engine refuses it at slot 9", EngineData("broken_entry.gd"), false},
      {"the source file is missing", scratch + "\\no such file.gd", false},
      {"the engine is not registered", EngineData("general.gd"), true},
  };
  // One base object goes through all four failures and the final success, so a direction left in
  // the object's own list would show as well as one left in the registry or on the disk.
  ComPtr<IEDBase> base = Base("Public one");
  ASSERT_TRUE(base);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unregister) {
      ASSERT_EQ(UnregisterEngine(), S_OK);
    }
    ComPtr<IUnknown> out;
    Bstr text(c.genDict);
    EXPECT_EQ(base->AddDirection(2, text.Get(), 5, out.Put()), E_FAIL);
    EXPECT_FALSE(out);
    // The registration is restored within the same round, because the successful installation
    // after the loop needs the engine.
    if (c.unregister) {
      ASSERT_EQ(RegisterEngine(), S_OK);
    }

    SHORT count = -1;
    EXPECT_EQ(base->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, DirectionsKey(kPublicUuid) + "\\RE"));
    EXPECT_FALSE(Files().FolderExists(publicPath + "\\re"));
  }
  // Nothing of it is left behind for a later success.
  ComPtr<IEDBaseDirection> direction;
  ASSERT_EQ(Add(base.Get(), 2, EngineData("general.gd"), 0, &direction), S_OK);
  EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::GetGenDict), "General English-Russian");
}

TEST_F(AddDirectionTest, ADirectionTheBaseHasIsHandedBackUnchanged) {
  ComPtr<IEDBase> base = Base("Private one");
  ASSERT_TRUE(base);
  ComPtr<IEDBaseDirection> first;
  ASSERT_EQ(Add(base.Get(), 1, "", 0, &first), S_OK);
  // 7 differs from the 1 that a new direction reports, so reading it back below proves that the
  // second call made nothing anew.
  ASSERT_EQ(first->put_NeedRebuild(7), S_OK);

  EngineJournal journal;
  ComPtr<IEDBaseDirection> again;
  ASSERT_EQ(Add(base.Get(), 1, EngineData("general.gd"), 3, &again), S_OK);
  ASSERT_TRUE(again);
  EXPECT_EQ(Text(again.Get(), &IEDBaseDirection::GetGenDict), "System general ER");
  LONG needRebuild = 0;
  EXPECT_EQ(again->get_NeedRebuild(&needRebuild), S_OK);
  EXPECT_EQ(needRebuild, 7);
  EXPECT_TRUE(journal.Lines().empty());
  EXPECT_FALSE(Files().FileExists(privatePath + "\\er\\gendict.er"));
  SHORT count = 0;
  EXPECT_EQ(base->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
}

TEST_F(AddDirectionTest, AnIdentifierTheSystemBaseLacksIsRefusedUntouched) {
  ComPtr<IEDBase> base = Base("Private one");
  ASSERT_TRUE(base);
  ComPtr<IUnknown> out;
  Bstr none;
  EXPECT_EQ(base->AddDirection(0x77, none.Get(), 0, out.Put()), E_INVALIDARG);
  EXPECT_FALSE(out);
  // "77" is the refused identifier in hexadecimal, in case a key had been named after the number;
  // the other names would show a clone of some other direction.
  for (const char* subkey : {"ER", "RE", "DE", "77"})
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, DirectionsKey(kPrivateUuid) + "\\" + subkey));
  EXPECT_EQ(Files().ListFolder(privatePath + "\\*.*").size(), 2u);  // "." and ".."

  // The system base: its own directions come back, nothing else is added.
  ComPtr<IEDBase> system = BaseAt(*catalogue, Variant::I2(0));
  ASSERT_TRUE(system);
  ComPtr<IEDBaseDirection> own;
  // The key path lies below the system's own directions, so this is the existing direction and not
  // a clone. The count of 3 at the end confirms that neither call added one.
  EXPECT_EQ(Add(system.Get(), 2, "", 0, &own), S_OK);
  EXPECT_EQ(Text(own.Get(), &IEDBaseDirection::get_RegKey), kSystemDirections + "\\RE");
  EXPECT_EQ(system->AddDirection(0x77, none.Get(), 0, out.Put()), E_INVALIDARG);
  SHORT count = 0;
  EXPECT_EQ(system->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
}

TEST_F(AddDirectionTest, ALockedBaseChangesNothing) {
  ComPtr<IEDBase> base = Base("Private one");
  ASSERT_TRUE(base);
  ComPtr<IEDBaseDirection> kept;
  // Added before the lock, so that the refused removal below has a direction, a key and a folder
  // to leave alone.
  ASSERT_EQ(Add(base.Get(), 2, "", 0, &kept), S_OK);
  ASSERT_EQ(base->LockBase(LOCKSTATE_READ), S_OK);

  // A marker address that is compared but never dereferenced. It sits in a raw pointer because a
  // ComPtr would call Release on it when destroyed.
  IUnknown* untouched = reinterpret_cast<IUnknown*>(0x1234);
  Bstr none;
  // S_FALSE passes SUCCEEDED although nothing was added and the out pointer was not written, so a
  // caller has to test for it before using the result.
  EXPECT_EQ(base->AddDirection(1, none.Get(), 0, &untouched), S_FALSE);
  EXPECT_EQ(untouched, reinterpret_cast<IUnknown*>(0x1234));
  EXPECT_EQ(base->RemoveDirection(2), S_FALSE);
  SHORT count = 0;
  EXPECT_EQ(base->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, DirectionsKey(kPrivateUuid) + "\\ER"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, DirectionsKey(kPrivateUuid) + "\\RE"));
  EXPECT_TRUE(Files().FolderExists(privatePath + "\\re"));
}

}  // namespace
}  // namespace zx::test
