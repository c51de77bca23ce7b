// zexedbase check and check --repair, run as the real tool on a machine made
// dirty on purpose through the registry (the tool's registry import, which
// writes keys as they stand) and the file layer, never through the
// component: every kind of finding once, each found exactly once, mended,
// and a second check that finds nothing, with every dictionary file still
// somewhere on disk. On Linux the repair is also killed at each of its
// durable writes, and a second repair must mend what the first left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/platform_root.h"
#include "tests/support/edit_machine.h"
#include "tests/support/kill_at_sync.h"
#include "tests/support/sandbox.h"
#include "tests/support/tool_process.h"


namespace zx::test {
namespace {


std::string Id(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "{C0FFEE00-0000-4000-8000-%012d}", n);
  return text;
}

platform::FileSystem& Files() { return platform::SystemFileSystem(); }

// Every file below the folder, as its name and content (where it lies does
// not matter: a repair may move it).
void Collect(const std::string& folder, std::multiset<std::string>& files) {
  for (const platform::FolderEntry& entry : Files().ListFolder(folder + "\\*")) {
    if (entry.name == "." || entry.name == "..") continue;
    if (entry.isFolder)
      Collect(entry.fullPath, files);
    else
      files.insert(entry.name + "=" + ReadFile(entry.fullPath));
  }
}

class CheckTest : public ToolMachine<> {
 protected:
  void SetUp() override {
    FreshMachine();
    kernel_ = ScratchFolder() + "\\Kernel";
    ExpectEmptyMachine();
  }
  void TearDown() override { EmptyMachine(); }

  std::string Bases() const { return kernel_ + "\\Bases"; }
  std::string Folder(int n) const { return Bases() + "\\" + Id(n); }

  // The undo hint printed after the text `after` in a repair's log.
  static std::string UndoHint(const std::string& log, const std::string& after) {
    const std::size_t at = log.find(after);
    if (at == std::string::npos) return "(no hint after " + after + ")";
    const std::size_t start = at + after.size();
    return log.substr(start, log.find(")\n", start) - start);
  }
  int Occurrences(const std::string& text) const {
    int count = 0;
    for (std::size_t at = out_.find(text); at != std::string::npos; at = out_.find(text, at + 1)) ++count;
    return count;
  }

  // A key block of the registry file.
  void Key(const std::string& root, const std::string& path, const std::vector<std::string>& values) {
    reg_ += "[" + root + "\\" + path + "]\r\n";
    for (const std::string& value : values) reg_ += value + "\r\n";
    reg_ += "\r\n";
  }
  static std::string Str(const std::string& name, const std::string& value) {
    return "\"" + name + "\"=" + RegString(value);
  }
  void Direction(const std::string& root, const std::string& base, const std::string& subkey,
                 const std::vector<std::string>& values) {
    Key(root, kBasesKey + "\\" + base + "\\Directions\\" + subkey, values);
  }
  void Base(const std::string& root, int n, const std::string& name, const std::string& folder) {
    Key(root, kBasesKey + "\\" + Id(n), {Str("NAME", name)});
    Key(root, kBasesKey + "\\" + Id(n) + "\\Directions", {Str("EdBasePath", folder), Str("Path", folder)});
  }
  void DictionaryFolder(const std::string& folder, const std::string& prefix, bool flex) {
    ASSERT_TRUE(Files().MakeFolder(folder + "\\" + prefix)) << folder;
    WriteFile(folder + "\\" + prefix + "\\gendict." + prefix, "words of " + folder + " " + prefix);
    if (flex) WriteFile(folder + "\\" + prefix + "\\flex." + prefix, "flex " + prefix);
  }

  // The system base with the directions er (1A) and re (1B), their flex
  // files and default dictionaries, and one whole public base.
  void SeedClean() {
    reg_.clear();
    for (const std::string& folder : {kernel_, kernel_ + "\\EDBase", kernel_ + "\\System", Bases()})
      ASSERT_TRUE(Files().MakeFolder(folder)) << folder;
    Key("HKEY_LOCAL_MACHINE", kSystemKey, {Str("NAME", "Kernel")});
    Key("HKEY_LOCAL_MACHINE", kSystemKey + "\\Directions",
        {Str("EdBasePath", kernel_ + "\\EDBase"), Str("Path", kernel_ + "\\System")});
    Key("HKEY_LOCAL_MACHINE", kSystemKey + "\\Directions\\EngRus",
        {Str("Name", "English-Russian"), Str("Prefix", "er"), Str("DirID", "1A")});
    Key("HKEY_LOCAL_MACHINE", kSystemKey + "\\Directions\\RusEng",
        {Str("Name", "Russian-English"), Str("Prefix", "re"), Str("DirID", "1B")});
    for (const char* prefix : {"er", "re"}) {
      DictionaryFolder(kernel_ + "\\EDBase", prefix, false);
      ASSERT_TRUE(Files().MakeFolder(kernel_ + "\\System\\" + prefix));
      WriteFile(kernel_ + "\\System\\" + prefix + "\\FLEX." + prefix, std::string("system flex ") + prefix);
      DictionaryFolder(Bases(), prefix, false);
    }
    Base("HKEY_LOCAL_MACHINE", 1, "Good", Folder(1));
    Direction("HKEY_LOCAL_MACHINE", Id(1), "EngRus", {Str("Name", "English-Russian"), Str("Prefix", "er"),
                                                       Str("DirID", "1A")});
    ASSERT_TRUE(Files().MakeFolder(Folder(1)));
    DictionaryFolder(Folder(1), "er", true);
  }

  // Every kind of finding that --repair mends, once each.
  void SeedDirty() {
    SeedClean();
    const std::string good = Id(1);
    // A folder and a file in the bases folder that belong to nothing.
    ASSERT_TRUE(Files().MakeFolder(Folder(10)));
    DictionaryFolder(Folder(10), "er", true);
    WriteFile(Bases() + "\\notes.txt", "left here by someone");
    // Registrations that point at nothing or at what is not theirs.
    Base("HKEY_LOCAL_MACHINE", 2, "Gone", Folder(2));
    Base("HKEY_CURRENT_USER", 3, "Intruder", kernel_ + "\\EDBase");
    Base("HKEY_CURRENT_USER", 5, "Copycat", Folder(1));
    Key("HKEY_CURRENT_USER", kBasesKey + "\\" + Id(7), {Str("NAME", "Cut short")});
    ASSERT_TRUE(Files().MakeFolder(Folder(7)));
    DictionaryFolder(Folder(7), "re", true);
    // A move cut short: whole under the machine, a part of it under the user.
    Base("HKEY_LOCAL_MACHINE", 4, "Twice", Folder(4));
    Direction("HKEY_LOCAL_MACHINE", Id(4), "EngRus", {Str("Prefix", "er"), Str("DirID", "1A")});
    Key("HKEY_CURRENT_USER", kBasesKey + "\\" + Id(4), {Str("NAME", "Twice")});
    ASSERT_TRUE(Files().MakeFolder(Folder(4)));
    DictionaryFolder(Folder(4), "er", true);
    // A base without its name.
    Key("HKEY_CURRENT_USER", kBasesKey + "\\" + Id(8) + "\\Directions", {Str("EdBasePath", Folder(8))});
    ASSERT_TRUE(Files().MakeFolder(Folder(8)));
    // Directions of the good base that are broken in every way.
    Direction("HKEY_LOCAL_MACHINE", good, "NoPrefix", {Str("Name", "Half"), Str("DirID", "1B")});
    Direction("HKEY_LOCAL_MACHINE", good, "Climber", {Str("Prefix", "..\\..\\EDBase\\er"), Str("DirID", "1A")});
    Direction("HKEY_LOCAL_MACHINE", good, "Stranger", {Str("Prefix", "xx"), Str("DirID", "7F")});
    Direction("HKEY_LOCAL_MACHINE", good, "RusEng", {Str("Prefix", "re"), Str("DirID", "1B")});
    // A direction whose folder lacks the system's flex file.
    Base("HKEY_CURRENT_USER", 6, "Flexless", Folder(6));
    Direction("HKEY_CURRENT_USER", Id(6), "EngRus", {Str("Prefix", "er"), Str("DirID", "1A")});
    ASSERT_TRUE(Files().MakeFolder(Folder(6)));
    DictionaryFolder(Folder(6), "er", false);
    Import();
  }

  void Import() { ImportKeys("machine.reg", reg_); }

  std::string kernel_;
  std::string reg_;  // the keys of the registry file that Import writes
};

TEST_F(CheckTest, ACleanMachineHasNothingToReport) {
  SeedClean();
  Import();
  EXPECT_EQ(Run("check"), 0) << out_ << errors_;
  EXPECT_NE(out_.find("nothing found"), std::string::npos) << out_;
  EXPECT_EQ(Run("check --json"), 0) << errors_;
  EXPECT_NE(out_.find("\"findings\":[]"), std::string::npos) << out_;
}

TEST_F(CheckTest, FindsEachKindOnceAndRepairKeepsEveryFile) {
  SeedDirty();
  std::multiset<std::string> before;
  Collect(kernel_, before);
  ASSERT_EQ(Run("check --json"), 1) << out_ << errors_;
  const char* kinds[] = {"orphan-folder",          "stray-file",           "missing-folder",
                         "forbidden-folder",       "shared-folder",        "incomplete-base-key",
                         "both-roots",             "base-without-name",    "direction-without-prefix",
                         "direction-outside-base", "direction-unknown",    "direction-missing-folder",
                         "direction-missing-flex"};
  for (const char* kind : kinds) EXPECT_EQ(Occurrences(std::string("\"kind\":\"") + kind + "\""), 1) << kind << "\n" << out_;
  EXPECT_EQ(Occurrences("\"kind\":"), static_cast<int>(std::size(kinds))) << out_;
  // Checking changes nothing.
  std::multiset<std::string> unchanged;
  Collect(kernel_, unchanged);
  EXPECT_EQ(unchanged, before);

  ASSERT_EQ(Run("check --repair --user anna"), 0) << out_ << errors_;
  EXPECT_NE(out_.find("moved " + Folder(10) + " to " + Bases() + "\\Lost\\" + Id(10)), std::string::npos) << out_;
  const std::string repairLog = out_;
  EXPECT_EQ(Run("check"), 0) << out_ << errors_;

  // The base that was whole stays listed with its good direction.
  ASSERT_EQ(Run("list --json"), 0) << errors_;
  EXPECT_NE(out_.find("\"name\":\"Good\""), std::string::npos) << out_;
  EXPECT_NE(out_.find("\"name\":\"Twice\",\"basePath\":" ), std::string::npos) << out_;
  EXPECT_EQ(out_.find("Intruder"), std::string::npos) << out_;
  EXPECT_TRUE(Files().FileExists(Folder(1) + "\\re\\flex.re")) << "the direction's folder was made again";
  EXPECT_TRUE(Files().FileExists(Folder(6) + "\\er\\flex.er"));

  std::multiset<std::string> after;
  Collect(kernel_, after);
  for (const std::string& file : before) EXPECT_EQ(after.count(file) >= before.count(file), true) << file;

  // A removed registration comes back from the file the repair saved, and a
  // folder moved into "Lost" goes back, each by its undo hint run as it is
  // printed (with the tool's path for its name).
  const std::string regHint = UndoHint(repairLog, Id(3) + ".reg (undo: ");
  ASSERT_EQ(regHint.rfind("zexedbase ", 0), 0u) << regHint;
  EXPECT_NE(regHint.find(" reg import "), std::string::npos) << regHint;
  ASSERT_EQ(RunLine(ToolCommand() + regHint.substr(std::string("zexedbase").size())), 0) << regHint << "\n" << errors_;
#if !defined(_WIN32)
  const std::string moveHint = UndoHint(repairLog, "\\Lost\\" + Id(10) + " (undo: ");
  ASSERT_EQ(RunLine(moveHint), 0) << moveHint << "\n" << errors_;
  EXPECT_TRUE(Files().FolderExists(Folder(10))) << moveHint;
#endif
  EXPECT_EQ(Run("check --json"), 1);
  EXPECT_EQ(Occurrences("\"kind\":\"forbidden-folder\""), 1) << out_;
}

TEST_F(CheckTest, UsersListEntriesAreCheckedAndLeftAlone) {
  SeedClean();
  Import();
  // Backup.dat written as a packed folder tree: user anna, descriptions "0"
  // (an identifier that is no GUID) and "1" (a base whose folder is gone),
  // and a delivered base "2" whose folder is there and is no orphan.
  const std::string tree = ScratchFolder() + "\\list";
  for (const std::string& folder : {tree, tree + "\\anna", tree + "\\anna\\0", tree + "\\anna\\1", tree + "\\anna\\2"})
    ASSERT_TRUE(Files().MakeFolder(folder)) << folder;
  WriteFile(tree + "\\anna\\0\\Info", std::string("NAME=Odd\nUUID=..\\..\\EDBase\n") + '\0');
  WriteFile(tree + "\\anna\\1\\Info", "NAME=Away\nUUID=" + Id(20) + "\n" + '\0');
  WriteFile(tree + "\\anna\\2\\Info", "NAME=Delivered\nUUID=" + Id(21) + "\n" + '\0');
  ASSERT_TRUE(Files().MakeFolder(Folder(21)));
  const std::string list = Bases() + "\\Backup.dat";
#if defined(_WIN32)
  ASSERT_EQ(Run("cfb pack " + Quote(tree) + " " + Quote(list)), 0) << errors_;
#else
  ASSERT_EQ(Run("cfb pack " + Quote(Native("list")) + " " + Quote(Native("Kernel/Bases/Backup.dat"))), 0) << errors_;
#endif
  std::multiset<std::string> before;
  Collect(kernel_, before);
  ASSERT_EQ(Run("check --json"), 1) << out_ << errors_;
  EXPECT_EQ(Occurrences("\"kind\":\"users-list-bad-identifier\""), 1) << out_;
  EXPECT_EQ(Occurrences("\"kind\":\"users-list-missing-folder\""), 1) << out_;
  EXPECT_EQ(Occurrences("\"kind\":"), 2) << out_;
  // Nothing the lists hold is a repair's to change.
  EXPECT_EQ(Run("check --repair --user anna"), 1) << out_ << errors_;
  std::multiset<std::string> after;
  Collect(kernel_, after);
  for (const std::string& file : before) EXPECT_GE(after.count(file), before.count(file)) << file;
  EXPECT_TRUE(Files().FolderExists(Folder(21)));
}

// A general dictionary that a killed change kept aside: with none in its
// place it goes back (the system base's er); beside one it is moved whole
// into "Lost" under a name of its own (the good base's er).
TEST_F(CheckTest, AGeneralDictionaryKeptAsideIsPutBackOrKeptInLost) {
  SeedClean();
  Import();
  const std::string systemDictionary = kernel_ + "\\EDBase\\er\\gendict.er";
  ASSERT_TRUE(Files().MoveEntry(systemDictionary, systemDictionary + ".previous"));
  const std::string baseDictionary = Folder(1) + "\\er\\gendict.er";
  WriteFile(baseDictionary + ".previous", "the words before");
  const std::string inPlace = ReadFile(baseDictionary);

  ASSERT_EQ(Run("check --json"), 1) << out_ << errors_;
  EXPECT_EQ(Occurrences("\"kind\":\"gendict-kept-aside\""), 2) << out_;
  EXPECT_EQ(Occurrences("\"kind\":"), 2) << out_;
  EXPECT_EQ(Occurrences("put it back in place as "), 1) << out_;
  EXPECT_EQ(Occurrences("move it, whole, into "), 1) << out_;
  EXPECT_TRUE(Files().FileExists(baseDictionary + ".previous")) << "checking changes nothing";

  ASSERT_EQ(Run("check --repair --user anna"), 0) << out_ << errors_;
  const std::string repairLog = out_;
  EXPECT_EQ(ReadFile(systemDictionary), "words of " + kernel_ + "\\EDBase er");
  EXPECT_FALSE(Files().FileExists(systemDictionary + ".previous"));
  const std::string kept = Bases() + "\\Lost\\" + Id(1) + " gendict.er (previous 1)";
  EXPECT_EQ(ReadFile(kept), "the words before");
  EXPECT_EQ(ReadFile(baseDictionary), inPlace);
  EXPECT_FALSE(Files().FileExists(baseDictionary + ".previous"));
  EXPECT_NE(repairLog.find("to " + kept + " (undo: "), std::string::npos) << repairLog;
  EXPECT_EQ(Run("check"), 0) << out_ << errors_;
}

TEST_F(CheckTest, MachinesThatCannotBeCheckedExitWithTwo) {
  // No system installed: nothing to check against.
  EXPECT_EQ(Run("check"), 2) << out_;
  EXPECT_NE(errors_.find("holds no installed system"), std::string::npos) << errors_;
  EXPECT_EQ(Run("check --repair"), 2);
  EXPECT_NE(errors_.find("--user"), std::string::npos) << errors_;
}

#if !defined(_WIN32)
TEST_F(CheckTest, ARepairKilledAtAnyWriteIsFinishedByTheNext) {
  long killedRuns = 0;
  for (long n = 1; n < 400; ++n) {
    FreshMachine();
    SeedDirty();
    std::multiset<std::string> before;
    Collect(kernel_, before);
    if (!RunKilledAt({"check", "--repair", "--user", "anna"}, n).killed) break;
    ++killedRuns;
    ASSERT_EQ(Run("check --repair --user anna"), 0) << "killed at sync " << n << "\n" << out_ << errors_;
    ASSERT_EQ(Run("check"), 0) << "killed at sync " << n << "\n" << out_;
    std::multiset<std::string> after;
    Collect(kernel_, after);
    for (const std::string& file : before) ASSERT_GE(after.count(file), before.count(file)) << n << ": " << file;
  }
  EXPECT_GT(killedRuns, 5) << "the repair makes durable writes";
}
#endif

}  // namespace
}  // namespace zx::test
