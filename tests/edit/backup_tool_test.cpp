// zexedbase backup, restore and inspect of a backup, run as the real tool
// process on the edit tests' machine: a public and two private bases, one
// direction each but one, their folders and files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "tests/edit/edit_tool_test.h"
#include "tests/support/tool_process.h"

namespace zx::test {
namespace {

// Runs the real tool for backup, inspect and restore and judges it by exit code, by its messages
// and by the machine before and after. SetUp builds the bases of kBases in the registry and on
// disk, and Machine() turns listing and files into one string, so "brought back" and "nothing
// changed" are string comparisons. The usual path is backup, RemoveAll, restore, compare;
// WithDescription puts another description into a copy of the backup. Machine() and RemoveAll run
// the tool too and replace out_, so messages must be checked before calling them.
struct SeededBase {
  bool isPublic;
  std::string uuid;
  std::string name;
  bool withDirection;
};
// The order counts: the index is the number of the base's storage in the backup, and index + 1 is
// its position on the machine, after the system base at 0. Public comes before private.
const SeededBase kBases[] = {
    {true, "{AAAA0000-1111-2222-3333-000000000001}", "Pub", true},
    {false, "{BBBB0000-1111-2222-3333-000000000002}", "Priv", true},
    {false, "{CCCC0000-1111-2222-3333-000000000003}", "Bare", false},
};

class BackupToolTest : public EditToolTest {
 protected:
  void SetUp() override {
    EditToolTest::SetUp();
    // A failed ASSERT in the parent's SetUp leaves just that function, so it has to be asked about
    // here before the machine is used.
    if (HasFatalFailure()) return;
    std::string reg;
    for (const SeededBase& base : kBases) {
      const std::string key = std::string(base.isPublic ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") +
                              kBasesKey + "\\" + base.uuid;
      const std::string folder = FolderOf(base.uuid);
      // Text for one registry import: the base key with its NAME, then its Directions key, whose
      // two folder values both name the base's own folder.
      reg += "\r\n[" + key + "]\r\n\"NAME\"=\"" + base.name + "\"\r\n\r\n[" + key + "\\Directions]\r\n\"EdBasePath\"=" +
             RegString(folder) + "\r\n\"Path\"=" + RegString(folder) + "\r\n";
      platform::SystemFileSystem().MakeFolder(BasesFolder());
      platform::SystemFileSystem().MakeFolder(folder);
      // Bare stops here with a folder but no files and no direction key, which covers the empty
      // base in backup and restore.
      if (!base.withDirection) continue;
      reg += "\r\n[" + key + "\\Directions\\EngRus]\r\n\"Name\"=\"English-Russian\"\r\n\"Prefix\"=\"er\"\r\n"
             "\"DirID\"=\"1A\"\r\n\"GenDict\"=\"" + base.name + " terms\"\r\n\"EdBasePath\"=" +
             RegString(folder + "\\er") + "\r\n";
      platform::SystemFileSystem().MakeFolder(folder + "\\er");
      WriteFile(folder + "\\er\\gendict.er", "the dictionary of " + base.name);
      // The contents differ from base to base, 3000 times "P" for Pub and for Priv, with the name
      // in gendict.er telling those two apart, so files restored into the wrong folder change
      // Machine().
      WriteFile(folder + "\\er\\notes.txt", std::string(3000, base.name[0]));
    }
    ImportKeys("bases.reg", reg);
    backup_ = Native("machine.zxb");
  }

  // The machine as every reader sees it: the listing and the files of every
  // seeded identifier's folder.
  std::string Machine() {
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
    // string.
    EXPECT_EQ(Run("list --json"), 0) << errors_;
    std::string text = out_;
    for (const SeededBase& base : kBases) {
      text += "\n" + base.uuid + ":";
      // The identifiers come from kBases, not from the listing, so files left in the folder of a
      // base that is no longer registered still show.
      for (const auto& [name, bytes] : FilesBelow(FolderOf(base.uuid))) text += " " + name + "=" + bytes;
    }
    return text;
  }
  void RemoveAll() {
    for (const SeededBase& base : kBases) ASSERT_EQ(Run("remove " + base.name + " --user editor"), 0) << errors_;
    ASSERT_EQ(Run("list --json"), 0);
    // The system base holds position 0, so no position 1 means that no other base is left.
    ASSERT_EQ(out_.find("\"position\":1"), std::string::npos) << out_;
  }

  // A copy of the backup, by that name in the scratch folder, with its
  // description written anew.
  void WithDescription(const std::string& name, const std::string& description) {
    // Starts from the whole real backup, so the storages of the bases stay valid and the
    // description alone decides the outcome.
    WriteNative(Native(name), ReadNative(backup_));
    std::u16string path;
    ASSERT_TRUE(platform::ToUtf16Exact(ScratchFolder() + "\\" + name, &path));
    // Declared before the stream, so it is released after it; both are closed when the method
    // returns, before the tool opens the file.
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(reinterpret_cast<const OLECHAR*>(path.c_str()), nullptr,
                             STGM_SHARE_EXCLUSIVE | STGM_READWRITE, nullptr, 0, root.Put()),
              S_OK);
    ComPtr<IStream> stream;
    // STGM_CREATE replaces the stream of that name, so nothing of a longer old description remains
    // behind a shorter new one.
    ASSERT_EQ(root->CreateStream(reinterpret_cast<const OLECHAR*>(u"Backup"),
                                 STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, stream.Put()),
              S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(description.data(), static_cast<ULONG>(description.size()), &written), S_OK);
  }

  std::string backup_;
};

TEST_F(BackupToolTest, RoundTripBringsEveryBaseBackWithItsIdentifierNameRootAndFiles) {
  const std::string before = Machine();
  ASSERT_EQ(Run("backup " + Quote(backup_)), 0) << errors_;
  // Four files: gendict.er and notes.txt in each of Pub and Priv, none in Bare.
  EXPECT_TRUE(Says("backed up 3 bases (4 files) to " + backup_)) << out_;
  for (const SeededBase& base : kBases)
    EXPECT_TRUE(Says(std::string(base.isPublic ? "public" : "private") + " base " + base.name + " " + base.uuid))
        << out_;
  // The name the backup is written under while in progress; after success it must be gone, leaving
  // the finished file alone.
  EXPECT_FALSE(FileExists(ScratchFolder() + "\\machine.zxb.saving"));

  ASSERT_EQ(Run("inspect " + Quote(backup_)), 0) << errors_;
  EXPECT_TRUE(Says("backup " + backup_ + ": 3 bases")) << out_;
  EXPECT_TRUE(Says("storage 1: private base Priv " + std::string(kBases[1].uuid))) << out_;
  EXPECT_TRUE(Says("direction er  general dictionary \"Pub terms\"  2 files")) << out_;
  EXPECT_FALSE(Says("refuses")) << out_;

  // With the bases gone, whatever the comparison below finds must have come out of the backup.
  RemoveAll();
  ASSERT_EQ(Run("restore " + Quote(backup_) + " --user editor"), 0) << errors_;
  EXPECT_TRUE(Says("restored 3 bases from " + backup_)) << out_;
  // Bare is the third base after the system base, so the old order is kept too.
  EXPECT_TRUE(Says("private base Bare " + std::string(kBases[2].uuid) + " at position 3")) << out_;
  EXPECT_EQ(Machine(), before);
  ASSERT_EQ(Run("check"), 0) << out_ << errors_;
}

TEST_F(BackupToolTest, ABaseOnTheMachineIsRefusedWithNothingChangedUnlessReplaced) {
  ASSERT_EQ(Run("backup " + Quote(backup_)), 0) << errors_;
  const std::string saved = Machine();
  // Two kinds of change since the backup: a file that the backup does not hold, and below a new
  // name for another base.
  WriteFile(FolderOf(kBases[0].uuid) + "\\er\\local.txt", "edited since");
  // Renaming keeps the identifier. The base is still recognised as the Priv of the backup, which
  // shows that the match goes by identifier and not by name.
  ASSERT_EQ(Run("rename Priv Edited --user editor"), 0) << errors_;
  const std::string edited = Machine();

  EXPECT_EQ(Run("restore " + Quote(backup_) + " --user editor"), 1);
  // All three are named, also Bare, which was not edited: being there is enough for the refusal,
  // whether or not the base differs.
  for (const SeededBase& base : kBases)
    EXPECT_TRUE(Complains(base.uuid + " of the backup is on this machine")) << errors_;
  EXPECT_TRUE(Complains("--replace replaces")) << errors_;
  EXPECT_TRUE(Complains("nothing was restored")) << errors_;
  EXPECT_EQ(Machine(), edited);

  ASSERT_EQ(Run("restore " + Quote(backup_) + " --replace --user editor"), 0) << errors_;
  EXPECT_TRUE(Says("in place of the base of that identifier")) << out_;
  // Equal to the state at the backup, not to the edited one: local.txt is gone and the name is
  // Priv again, so replacing does not merge the folders.
  EXPECT_EQ(Machine(), saved);
  ASSERT_EQ(Run("check"), 0) << out_ << errors_;
}

TEST_F(BackupToolTest, HostileBackupsAreRefusedBeforeAnythingChanges) {
  ASSERT_EQ(Run("backup " + Quote(backup_)), 0) << errors_;
  const std::string pub = kBases[0].uuid;
  // Puts its arguments into the JSON as they are, without escaping, so a case can pass JSON
  // escapes: "\\n" in the source becomes a line break once the tool has parsed it.
  const auto entry = [](const std::string& storage, const std::string& uuid, const std::string& name,
                        const std::string& root) {
    return "{\"storage\":\"" + storage + "\",\"uuid\":\"" + uuid + "\",\"name\":\"" + name + "\",\"root\":\"" + root +
           "\",\"owner\":\"\"}";
  };
  const auto description = [](const std::string& bases) {
    return "{\"format\":\"zexedbase machine backup\",\"version\":1,\"bases\":[" + bases + "]}";
  };
  // The entry that matches storage 0, accepted at the end of the test. Most cases spoil one part
  // of it, so the message told points at that part.
  const std::string good = entry("0", pub, "Pub", "HKEY_LOCAL_MACHINE");
  struct Case {
    std::string what;
    std::string text;
    std::string told;
  };
  // Each case must reach the check it is meant for, hence the message. The blanks after the
  // oversized text leave the JSON valid, so size is the one thing wrong with it. Storage 7 is
  // missing because three bases fill 0 to 2. One "listed twice" case repeats the identifier under
  // another storage, the other repeats the whole entry.
  const Case cases[] = {
      {"no JSON", "{\"format\":", "not JSON text"},
      {"no UTF-8", description(entry("0", pub, "P\xFF", "HKEY_LOCAL_MACHINE")), "not JSON text (or not UTF-8)"},
      {"nested deep", std::string(100000, '['), "nests deeper"},
      {"larger than 1 MiB", description(good) + std::string((1 << 20) + 1, ' '), "larger than 1 MiB"},
      {"another format", "{\"format\":\"other\",\"version\":1,\"bases\":[]}", "\"format\" is not"},
      {"another version", "{\"format\":\"zexedbase machine backup\",\"version\":2,\"bases\":[]}", "\"version\" is not 1"},
      {"no bases", "{\"format\":\"zexedbase machine backup\",\"version\":1,\"bases\":{}}", "no array \"bases\""},
      {"an entry without a name", description("{\"storage\":\"0\",\"uuid\":\"" + pub + "\"}"), "\"name\" is missing"},
      {"a path for an identifier", description(entry("0", "..\\\\..\\\\Windows", "Pub", "HKEY_LOCAL_MACHINE")),
       "not a GUID in registry form"},
      {"a storage that is a path", description(entry("../0", pub, "Pub", "HKEY_LOCAL_MACHINE")), "not a number"},
      {"a missing storage", description(entry("7", pub, "Pub", "HKEY_LOCAL_MACHINE")), "no storage \"7\""},
      {"another root", description(entry("0", pub, "Pub", "HKEY_CLASSES_ROOT")), "neither HKEY_LOCAL_MACHINE"},
      {"a name with a line break", description(entry("0", pub, "Pub\\nUUID={0}", "HKEY_LOCAL_MACHINE")),
       "holds a control character"},
      {"an empty name", description(entry("0", pub, "", "HKEY_LOCAL_MACHINE")), "is empty"},
      {"another identifier than its storage's",
       description(entry("0", "{DDDD0000-1111-2222-3333-000000000004}", "Pub", "HKEY_LOCAL_MACHINE")),
       "not the one its entry names"},
      {"another name than its storage's", description(entry("0", pub, "Other", "HKEY_LOCAL_MACHINE")),
       "not the one its entry names"},
      {"an identifier twice", description(good + "," + entry("1", pub, "Priv", "HKEY_CURRENT_USER")), "listed twice"},
      {"a storage twice", description(good + "," + good), "listed twice"},
  };
  // On an empty machine no case can be refused merely because its base is already there.
  RemoveAll();
  const std::string emptied = Machine();
  const std::string hostile = Native("hostile.zxb");
  for (const Case& c : cases) {
    WithDescription("hostile.zxb", c.text);
    // An ASSERT in WithDescription returns from that method alone; without this check the tool
    // would run on a half-written file.
    if (HasFatalFailure()) return;
    EXPECT_EQ(Run("restore " + Quote(hostile) + " --user editor"), 1) << c.what;
    EXPECT_TRUE(Complains(c.told)) << c.what << ": " << errors_;
  }
  // What any of them made would still be there.
  EXPECT_EQ(Machine(), emptied);
  // An archive of one base is no backup.
  ASSERT_EQ(Run("save 0 " + Quote(Native("one.zxa"))), 0) << errors_;
  EXPECT_EQ(Run("restore " + Quote(Native("one.zxa")) + " --user editor"), 1);
  EXPECT_TRUE(Complains("is no backup of a machine")) << errors_;

  // The same file with its own description restores.
  WithDescription("hostile.zxb", description(good));
  // The counterpart of the cases above: the way the file is rewritten is not itself a reason to
  // refuse. One entry for three storages restores one base.
  ASSERT_EQ(Run("restore " + Quote(hostile) + " --user editor"), 0) << errors_;
  EXPECT_TRUE(Says("restored 1 base from " + hostile)) << out_;
}

#if !defined(_WIN32)
// Whether the file or folder appeared before the process ended (a minute at
// most).
bool Appears(const std::string& nativePath, ToolProcess& process) {
  // A steady clock, so that a change of the system time cannot stretch or cut the minute.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(nativePath)) return true;
    // Asked after the existence check, so a path made just before the process ended still counts.
    // Without it, a tool that failed at once would cost the full minute.
    if (process.Ended()) return false;
    // Yields instead of sleeping, because the path may be there for a short time only and the
    // interrupt has to fall within it.
    std::this_thread::yield();
  }
  return false;
}

// Ctrl-C in the middle of the work: an interrupted backup leaves FILE as it
// was and nothing beside it; an interrupted restore takes the base it was
// restoring away again; both say so and exit 130.
TEST_F(BackupToolTest, CtrlCStopsBackupAndRestoreAndKeepsWhatWasThere) {
  // Enough files that both are surely at work when the interrupt comes.
  for (int i = 0; i < 3000; ++i)
    WriteFile(FolderOf(kBases[0].uuid) + "\\er\\f" + std::to_string(i) + ".txt", std::string(2000, 'p'));
  // This complete backup is the file that the interrupted one must leave unchanged, and the source
  // of the restore further down.
  ASSERT_EQ(Run("backup " + Quote(backup_)), 0) << errors_;
  const std::string before = ReadNative(backup_);
  const std::string errors = Native("interrupted.txt");
  {
    ToolProcess backup({"backup", backup_, "--quiet"}, errors);
    // The file in progress is the sign that the tool is writing; an earlier interrupt could hit it
    // before there was anything to clean up.
    ASSERT_TRUE(Appears(backup_ + ".saving", backup));
    backup.Interrupt();
    // 128 plus 2, the number of SIGINT: the shell's convention for a program ended by Ctrl-C.
    EXPECT_EQ(backup.Wait(), 130);
  }
  EXPECT_NE(ReadNative(errors).find("backup stopped; " + backup_ + " is unchanged"), std::string::npos)
      << ReadNative(errors);
  EXPECT_EQ(ReadNative(backup_), before);
  EXPECT_FALSE(std::filesystem::exists(backup_ + ".saving"));

  // The restore is caught by the appearance of Pub's folder, so that folder must be gone before it
  // starts, or Appears would return at once.
  RemoveAll();
  const std::string emptied = Machine();
  {
    ToolProcess restore({"restore", backup_, "--user", "editor", "--quiet"}, errors);
    // Pub is the first base in the backup, so its folder shows that the restore has begun and no
    // base is finished yet; hence "no base was restored" below.
    ASSERT_TRUE(Appears(platform::NativePath(FolderOf(kBases[0].uuid)), restore));
    restore.Interrupt();
    EXPECT_EQ(restore.Wait(), 130);
  }
  const std::string told = ReadNative(errors);
  EXPECT_NE(told.find("restore stopped; public base Pub " + std::string(kBases[0].uuid) + " is not restored"),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("no base was restored"), std::string::npos) << told;
  // Covers the registry through the listing and the disk through the files, so a half-restored Pub
  // would show in either.
  EXPECT_EQ(Machine(), emptied);
}
#endif

}  // namespace
}  // namespace zx::test
