// zexedbase save, load and inspect as the real tool process, in the test's
// own platform root (the Windows tool is run against the Linux one by the
// check that crosses the builds).
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/platform_root.h"
#include "tests/support/storage_machine.h"
#include "tests/support/registry_seed.h"
#include "tests/support/sandbox.h"
#include "tests/support/kill_at_sync.h"
#include "tests/support/tool_process.h"
#include "tests/support/tool_run.h"
#include "platform/bstr.h"
#include "platform/variant.h"
#include "storage/statuses.h"

namespace zx::test {
namespace {

namespace fs = std::filesystem;

class ArchiveToolTest : public ToolRunner<StorageMachine> {
 protected:
  void SetUp() override {
    StorageMachine::SetUp();
    SeedLawBase();
  }

  // Enough files in "Law" that a save or load of it takes a while.
  void AddManyFiles() {
    for (int i = 0; i < 3000; ++i)
      WriteFile(LawFolder() + "\\re\\f" + std::to_string(i) + ".txt", std::string(2000, 'r'));
  }
  // The tool started with the words, its errors into err.txt; the process.
  pid_t StartTool(const std::vector<std::string>& words) {
    std::vector<std::string> args = {ZX_TOOL_PATH, "--root", platform::Root()};
    args.insert(args.end(), words.begin(), words.end());
    return StartProgram(args, "/dev/null", ScratchFolderNative() + "/err.txt");
  }
  // Ctrl-C for the tool, held while it is sent so that it comes now; the
  // exit code, -1 when it did not exit by itself (the signal ended it).
  static int Interrupt(pid_t child) {
    kill(child, SIGSTOP);
    kill(child, SIGINT);
    kill(child, SIGCONT);
    return WaitForProgram(child);
  }
};

TEST_F(ArchiveToolTest, SaveInspectAndLoad) {
  const std::string archive = Native("law.zxa");
  ASSERT_EQ(Run("save Law " + Quote(archive)), 0) << errors_;
  EXPECT_EQ(out_, "saved base Law (" + kGuidA + ", 7 files) to " + archive + "\n");
  EXPECT_EQ(errors_, "") << "no bar when standard error is no terminal";
  EXPECT_FALSE(fs::exists(archive + ".saving"));

  ASSERT_EQ(Run("inspect --json " + Quote(archive)), 0) << errors_;
  std::string expected = "{\"name\":\"Law\",\"uuid\":\"" + kGuidA +
                         "\",\"directions\":[{\"prefix\":\"er\",\"genDict\":\"Legal\",\"files\":[";
  // The storage lists its children in its own order, which the check below
  // takes from the file itself.
  ComPtr<IStorage> root = OpenFile(ScratchFolder() + "\\law.zxa");
  ComPtr<IStorage> files = GetStorage(root.Get(), "Files");
  ComPtr<IStorage> er = GetStorage(files.Get(), "er");
  bool first = true;
  for (const Child& child : Children(er.Get())) {
    std::size_t size = 0;
    for (const SeededFile& file : LawFiles())
      if (file.name == child.name) size = file.bytes.size();
    expected += std::string(first ? "" : ",") + "{\"name\":\"" + child.name + "\",\"size\":" + std::to_string(size) + "}";
    first = false;
  }
  er.Reset();
  files.Reset();
  root.Reset();
  expected += "]},{\"prefix\":\"re\",\"genDict\":\"\",\"files\":[]}],\"ignored\":[]}\n";
  EXPECT_EQ(out_, expected);

  ASSERT_EQ(Run("load " + Quote(archive) + " --user editor"), 0) << errors_;
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  ASSERT_EQ(catalogue->State().bases.size(), 3u);
  const catalogue::BaseRecord& loaded = catalogue->State().bases[2];
  EXPECT_EQ(loaded.name, "Law(1)");
  EXPECT_EQ(loaded.isPublic, 0);
  EXPECT_EQ(out_, "loaded private base Law(1) at position 2\n  identifier " + loaded.uuid + "\n  folder " +
                      loaded.basePath + "\n  registry key " + loaded.regKey + "\n");
}

TEST_F(ArchiveToolTest, FailedSaveLeavesTheEarlierArchive) {
  const std::string archive = Native("law.zxa");
  ASSERT_EQ(Run("save 1 " + Quote(archive)), 0) << errors_;
  const std::string before = ReadNative(archive);
  // A name longer than an element name may be: the save fails half-way.
  WriteFile(LawFolder() + "\\er\\a-file-name-longer-than-thirty-one.txt", "x");
  EXPECT_EQ(Run("save Law " + Quote(archive)), 1);
  EXPECT_NE(errors_.find("cannot save base Law to " + archive), std::string::npos) << errors_;
  EXPECT_EQ(ReadNative(archive), before);
  EXPECT_FALSE(fs::exists(archive + ".saving"));

  EXPECT_EQ(Run("save Nobody " + Quote(archive)), 1);
  EXPECT_NE(errors_.find("Nobody"), std::string::npos) << errors_;
  EXPECT_EQ(Run("save Law"), 2);
  EXPECT_EQ(ReadNative(archive), before);
}

TEST_F(ArchiveToolTest, OneFileCarriesSeveralBasesInStorages) {
  SeedBase(false, kGuidB, "Bare", FolderOf(kGuidB), {});
  const std::string file = Native("several.cfb");
  ASSERT_EQ(Run("save Law " + Quote(file) + " --storage first"), 0) << errors_;
  ASSERT_EQ(Run("save Bare " + Quote(file) + " --storage second"), 0) << errors_;
  ComPtr<IStorage> root = OpenFile(ScratchFolder() + "\\several.cfb");
  ASSERT_TRUE(root);
  EXPECT_EQ(SortedNames(root.Get()), (std::vector<std::string>{"first", "second"}));
  ComPtr<IStorage> first = GetStorage(root.Get(), "first");
  ComPtr<IStorage> second = GetStorage(root.Get(), "second");
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  ASSERT_EQ(catalogue->LoadBaseFromStorage(first.Get(), nullptr), S_OK);
  ASSERT_EQ(catalogue->LoadBaseFromStorage(second.Get(), nullptr), S_OK);
  EXPECT_EQ(catalogue->State().bases[3].name, "Law");
  EXPECT_EQ(catalogue->State().bases[4].name, "Bare");
  first.Reset();
  second.Reset();
  root.Reset();

  // A failing save into a storage takes its unfinished storage out again.
  WriteFile(LawFolder() + "\\er\\a-file-name-longer-than-thirty-one.txt", "x");
  EXPECT_EQ(Run("save Law " + Quote(file) + " --storage third"), 1);
  root = OpenFile(ScratchFolder() + "\\several.cfb");
  EXPECT_EQ(SortedNames(root.Get()), (std::vector<std::string>{"first", "second"}));
}

TEST_F(ArchiveToolTest, InspectShowsWhatAReaderPassesOverAndRefusals) {
  EXPECT_EQ(Run("inspect " + Quote(Native("missing.zxa"))), 1);
  EXPECT_NE(errors_.find("missing.zxa as an archive of a base: there is no such file"), std::string::npos) << errors_;
  WriteFile(ScratchFolder() + "\\text.zxa", "plain text");
  EXPECT_EQ(Run("inspect " + Quote(Native("text.zxa"))), 1);

  {
    ComPtr<IStorage> root = CreateFile(ScratchFolder() + "\\odd.zxa");
    ComPtr<IStorage> info = MakeStorage(root.Get(), "BaseInfo");
    WriteDescription(info.Get(), InfoBytes("Odd", kGuidB), {{"de", "German"}, {"er", "x"}});
    ComPtr<IStorage> files = MakeStorage(root.Get(), "Files");
    ComPtr<IStorage> de = MakeStorage(files.Get(), "de");
    PutStream(de.Get(), "gendict.de", "german");
    ComPtr<IStorage> er = MakeStorage(files.Get(), "er");
    PutStream(er.Get(), "CON", "device");
    MakeStorage(er.Get(), "nested");
    PutStream(root.Get(), "Extra", "x");
  }
  ASSERT_EQ(Run("inspect " + Quote(Native("odd.zxa"))), 0) << errors_;
  EXPECT_NE(out_.find("direction de  general dictionary \"German\"  (not on this machine: passed over)"),
            std::string::npos)
      << out_;
  EXPECT_NE(out_.find("CON  6 bytes  (not a plain file name: a reader refuses the archive)"), std::string::npos)
      << out_;
  for (const char* ignored : {"passed over: BaseInfo/de", "passed over: Files/de", "passed over: Files/er/nested",
                              "passed over: Extra"})
    EXPECT_NE(out_.find(ignored), std::string::npos) << ignored << "\n" << out_;

  EXPECT_EQ(Run("load " + Quote(Native("odd.zxa"))), 1);
  EXPECT_NE(errors_.find("would not stay inside its direction's folder"), std::string::npos) << errors_;
}

TEST_F(ArchiveToolTest, InterruptedSaveStopsAndKeepsTheEarlierArchive) {
  const std::string archive = Native("law.zxa");
  ASSERT_EQ(Run("save Law " + Quote(archive)), 0) << errors_;
  const std::string before = ReadNative(archive);
  AddManyFiles();
  const pid_t child = StartTool({"save", "Law", archive, "--quiet"});
  ASSERT_GE(child, 0);
  // Held the moment its new file appears, so that the interrupt surely comes
  // while it writes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(archive + ".saving") && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) FAIL() << "the save ended before it began writing";
  }
  EXPECT_EQ(Interrupt(child), 130);
  EXPECT_NE(ReadNative(ScratchFolderNative() + "/err.txt").find("save stopped; " + archive + " is unchanged"),
            std::string::npos);
  EXPECT_EQ(ReadNative(archive), before);
  EXPECT_FALSE(fs::exists(archive + ".saving"));
}

TEST_F(ArchiveToolTest, InterruptedLoadRemovesThePartlyRestoredBase) {
  AddManyFiles();
  const std::string archive = Native("law.zxa");
  ASSERT_EQ(Run("save Law " + Quote(archive) + " --quiet"), 0) << errors_;
  const std::vector<std::string> before = BaseFolders();
  const std::size_t listed = NewCatalogue()->State().bases.size();
  const pid_t child = StartTool({"load", archive, "--user", "anna", "--quiet"});
  ASSERT_GE(child, 0);
  // Held once the new base's folder holds restored files, so that the
  // interrupt surely comes while it restores.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool restoring = false;
  while (!restoring && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& folder : BaseFolders())
      if (folder != kGuidA && !platform::SystemFileSystem().ListFolder(FolderOf(folder) + "\\re\\f*.txt").empty())
        restoring = true;
    int status = 0;
    if (!restoring && waitpid(child, &status, WNOHANG) == child) FAIL() << "the load ended before it restored";
  }
  ASSERT_TRUE(restoring);
  EXPECT_EQ(Interrupt(child), 130);
  const std::string said = ReadNative(ScratchFolderNative() + "/err.txt");
  EXPECT_NE(said.find("load stopped after "), std::string::npos) << said;
  EXPECT_NE(said.find("the partly restored base was removed, nothing was added"), std::string::npos) << said;
  // Nothing added: no base listed, no folder left.
  EXPECT_EQ(NewCatalogue()->State().bases.size(), listed);
  EXPECT_EQ(BaseFolders(), before);
}

// Saving into a storage of an archive that already holds it never destroys
// what it held: the tool writes a whole new file beside it and puts it in
// place only when complete. Killed at any of its durable writes, or failing
// part-way, the save leaves the earlier base in the storage whole and the
// other storages as they were.
TEST_F(ArchiveToolTest, SavingIntoAStorageNeverDestroysWhatItHeld) {
  SeedBase(false, kGuidB, "Bare", FolderOf(kGuidB), {});
  const std::string file = Native("several.cfb");
  ASSERT_EQ(Run("save Law " + Quote(file) + " --storage M1"), 0) << errors_;
  ASSERT_EQ(Run("save Bare " + Quote(file) + " --storage M2"), 0) << errors_;
  // What a reader of the file finds: every element's path and bytes.
  const auto tree = [&] {
    std::map<std::string, std::string> found;
    ComPtr<IStorage> root = OpenFile(ScratchFolder() + "\\several.cfb");
    if (!root) return found;
    std::function<void(IStorage*, const std::string&)> walk = [&](IStorage* storage, const std::string& at) {
      for (const Child& child : Children(storage)) {
        if (child.type == STGTY_STORAGE) {
          ComPtr<IStorage> inner = GetStorage(storage, child.name);
          found[at + child.name + "/"] = "";
          walk(inner.Get(), at + child.name + "/");
        } else {
          found[at + child.name] = StreamBytes(storage, child.name);
        }
      }
    };
    walk(root.Get(), "");
    return found;
  };
  const std::map<std::string, std::string> earlier = tree();
  ASSERT_GT(earlier.count("M1/Files/er/"), 0u);
  ASSERT_GT(earlier.count("M2/BaseInfo/Info"), 0u);

  // The base changed since: more files, so that the new save takes several
  // writes.
  for (int i = 0; i < 40; ++i) WriteFile(LawFolder() + "\\er\\n" + std::to_string(i) + ".txt", std::string(5000, 'n'));
  // The whole new save: M1 with every new file, M2 as it was.
  const auto complete = [&](const std::map<std::string, std::string>& now) {
    for (int i = 0; i < 40; ++i)
      if (now.count("M1/Files/er/n" + std::to_string(i) + ".txt") == 0) return false;
    for (const auto& [where, bytes] : earlier)
      if (where.rfind("M2/", 0) == 0 && (now.count(where) == 0 || now.at(where) != bytes)) return false;
    return true;
  };
  int kills = 0;
  for (long n = 1; n < 200; ++n) {
    const KilledRun run = RunKilledAt({"save", "Law", file, "--storage", "M1", "--quiet"}, n);
    if (!run.killed) {
      EXPECT_EQ(run.code, 0);
      break;
    }
    ++kills;
    const std::map<std::string, std::string> now = tree();
    // Killed before the rename, the earlier file; after it, the new one.
    ASSERT_TRUE(now == earlier || complete(now)) << "killed at sync " << n << ": " << now.size() << " elements, "
                                                 << earlier.size() << " before";
  }
  EXPECT_GE(kills, 2) << "the save was never killed while it wrote";
  EXPECT_TRUE(complete(tree()));
  EXPECT_FALSE(fs::exists(file + ".saving"));

  // A save that fails part-way (a name longer than an element name may be)
  // leaves the file as it was, byte for byte.
  const std::string whole = ReadNative(file);
  WriteFile(LawFolder() + "\\er\\a-file-name-longer-than-thirty-one.txt", "x");
  EXPECT_EQ(Run("save Law " + Quote(file) + " --storage M1"), 1);
  EXPECT_NE(errors_.find("is as it was"), std::string::npos) << errors_;
  EXPECT_EQ(ReadNative(file), whole);
  EXPECT_FALSE(fs::exists(file + ".saving"));
}

// The writer never saves a file that the reader refuses: a save that meets
// such a name fails before it writes anything, naming the file.
TEST_F(ArchiveToolTest, ASaveNeverWritesWhatAReaderRefuses) {
  const std::string archive = Native("law.zxa");
  ASSERT_EQ(Run("save Law " + Quote(archive) + " --storage M1"), 0) << errors_;
  const std::string before = ReadNative(archive);
  // "?" is a plain byte to Linux; no reader takes it as a file name.
  std::ofstream(platform::NativePath(LawFolder() + "\\er") + "/notes?.txt") << "notes";
  for (const std::string& storage : {std::string(), std::string(" --storage M1"), std::string(" --storage M2")}) {
    SCOPED_TRACE(storage);
    EXPECT_EQ(Run("save Law " + Quote(archive) + storage), 1);
    EXPECT_NE(errors_.find("the file er\\notes?.txt has a name that no reader of the archive takes"),
              std::string::npos)
        << errors_;
    EXPECT_EQ(ReadNative(archive), before);
    EXPECT_EQ(Run("save Law " + Quote(Native("new.zxa")) + storage), 1);
    EXPECT_FALSE(fs::exists(Native("new.zxa")));
    EXPECT_FALSE(fs::exists(Native("new.zxa.saving")));
  }
  // The component itself refuses it before it makes the file.
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  Bstr path(ScratchFolder() + "\\direct.zxa");
  Variant law = Variant::I4(1);
  EXPECT_EQ(catalogue->SaveArchive(*law, path.Get(), nullptr), storage::kFileNameRefused);
  EXPECT_FALSE(fs::exists(Native("direct.zxa")));
}

}  // namespace
}  // namespace zx::test

#else

namespace zx::test {
namespace {

TEST(ArchiveToolTest, RunOnLinuxAndUnderWineByTheCrossBuildCheck) {
  GTEST_SKIP() << "skipped on Windows: these tests start the tool and interrupt it with POSIX signals; the Windows "
                  "tool's save, load and a Ctrl-C during load (SIGINT to its Wine process) are run by "
                  "scripts/ci-archive-both-builds.sh. A Windows program cannot send a console Ctrl-C here: "
                  "GenerateConsoleCtrlEvent answers ERROR_INVALID_ACCESS under Wine, the programs having no console";
}

}  // namespace
}  // namespace zx::test

#endif
