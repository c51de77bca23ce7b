// The commands that write a file of the administrator's (a backup, an
// archive, a storage of an archive) killed at each of their durable writes
// in turn, over an earlier file of the same name: after every kill the file
// is the earlier one whole or the new one whole, and the same command then
// runs to its end over whatever the kill left and leaves nothing beside the
// file. One test per command, so that they run side by side.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/safety/safety_machine.h"
#include "tests/support/edit_machine.h"
#include "tests/support/kill_at_sync.h"
#include "tests/support/registry_seed.h"
#include "tests/support/sandbox.h"
#include "tests/support/tool_process.h"
#include "tests/support/tool_run.h"

namespace zx::test {
namespace {

struct KilledFile {
  const char* name;                // the test's name
  std::vector<std::string> words;  // "FILE" stands for the file's path
  bool backup;                     // the file is a backup of the machine, else an archive of "Pub"
  const char* reader;              // the tool's words that read the file whole, before its path
};

class FileKilledTest : public SafetyMachine, public ::testing::WithParamInterface<KilledFile> {
 protected:
  std::string File() const { return ScratchFolderNative() + "/written.zx"; }
  // What is beside the file that its name begins: temporaries left.
  std::vector<std::string> Beside() const {
    std::vector<std::string> left;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolderNative(), ignored)) {
      const std::string name = entry.path().filename().string();
      if (name != "written.zx" && name.rfind("written.zx", 0) == 0) left.push_back(name);
    }
    return left;
  }

  std::vector<std::string> Words() const {
    std::vector<std::string> words = GetParam().words;
    for (std::string& word : words)
      if (word == "FILE") word = File();
    return words;
  }

#if !defined(_WIN32)
  // What the reader says of the file; its exit code.
  int Inspect(std::string& said) const {
    const std::string out = ScratchFolderNative() + "/inspect.out";
    const int code = RunCommandLine(ToolCommand() + " " + GetParam().reader + " " + Quote(File()), out,
                                    ScratchFolderNative() + "/inspect.err");
    said = ReadNative(out);
    return code;
  }

  // The earlier file: made by the command itself on the machine changed so
  // that its file differs (the private base named "Older", or a file
  // "old.txt" in the public base's direction), and kept as bytes.
  std::string MakeEarlier() {
    if (GetParam().backup) {
      SetString(HKEY_CURRENT_USER, "SOFTWARE\\Corvane\\ZEXT6\\Zext ED\\Bases\\" + kPrivateBase, "NAME", "Older");
    } else {
      WriteFile(FolderOf(kPublicBase) + "\\er\\old.txt", "from before");
    }
    EXPECT_EQ(RunKilledAt(Words(), 0).code, 0) << "the earlier file was not made";
    std::string said;
    EXPECT_EQ(Inspect(said), 0) << said;
    EXPECT_NE(said.find(Marker()), std::string::npos) << said;
    return ReadNative(File());
  }

  // What only the earlier file holds.
  std::string Marker() const { return GetParam().backup ? "\"Older\"" : "old.txt"; }
#endif
};

TEST_P(FileKilledTest, LeavesTheEarlierFileOrTheNewOneWhole) {
#if defined(_WIN32)
  GTEST_SKIP() << "the kill at a sync needs a preloaded library, which a Windows process does not take";
#else
  std::string earlier;
  const auto prepare = [&] {
    if (earlier.empty()) {
      earlier = MakeEarlier();
      ASSERT_FALSE(earlier.empty());
      Seed();
    }
    std::error_code ignored;
    for (const std::string& name : Beside()) std::filesystem::remove(ScratchFolderNative() + "/" + name, ignored);
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << earlier;
  };
  const auto inspect = [&](const std::string& when, bool completed) {
    std::string said;
    const bool asBefore = ReadNative(File()) == earlier;
    if (!asBefore || completed) {
      EXPECT_EQ(Inspect(said), 0) << when << ": the file is neither the earlier one nor a whole new one: " << said;
      EXPECT_EQ(said.find(Marker()), std::string::npos) << when << ": the file is a mix of the earlier and the new";
      EXPECT_EQ(said.find("\"problems\":[\""), std::string::npos) << when << ": " << said;
    }
    if (completed) {
      EXPECT_EQ(Beside(), std::vector<std::string>()) << when << ": temporaries beside the file are left";
      return;
    }
    // Whatever the kill left, the next run of the command completes and
    // leaves nothing beside the file.
    EXPECT_EQ(RunKilledAt(Words(), 0).code, 0) << when << ": the command run again over what the kill left failed";
    EXPECT_EQ(Beside(), std::vector<std::string>()) << when << ", then run again: temporaries are left";
    EXPECT_EQ(Inspect(said), 0) << when << ", then run again: " << said;
    EXPECT_EQ(said.find(Marker()), std::string::npos) << when << ", then run again: the earlier file is still there";
  };
  const int kills = KillAtEverySync(Words(), prepare, inspect);
  // A command that was never killed has tested nothing.
  EXPECT_GE(kills, 4);
#endif
}

// A change of a direction's general dictionary killed at each of its
// durable writes: the dictionary there before is in its place or kept aside,
// and the next change settles what the kill left: nothing stays aside, and a
// dictionary that was aside beside another is kept whole in "Lost".
class GenDictKilledTest : public SafetyMachine {};

TEST_F(GenDictKilledTest, TheNextChangeSettlesTheDictionaryKeptAside) {
#if defined(_WIN32)
  GTEST_SKIP() << "the kill at a sync needs a preloaded library, which a Windows process does not take";
#else
  const std::string target = FolderOf(kPublicBase) + "\\er\\gendict.er";
  const std::string aside = target + ".previous";
  const std::string own = "own dictionary er";
  const std::vector<std::string> words = {"set-gendict", "Pub", "1A",
                                          SourcePath("tests\\data\\engine\\general.gd"), "--quiet"};
  const auto inspect = [&](const std::string& when, bool completed) {
    if (completed) {
      EXPECT_FALSE(FileExists(aside)) << when;
      return;
    }
    const bool inPlace = FileExists(target);
    const bool keptAside = FileExists(aside);
    const std::string asideBytes = keptAside ? ReadFile(aside) : std::string();
    EXPECT_TRUE((inPlace && ReadFile(target) == own) || asideBytes == own)
        << when << ": the dictionary there before is neither in its place nor aside";
    EXPECT_EQ(RunKilledAt({"set-gendict", "Pub", "1A", "--quiet"}, 0).code, 0) << when << ", then changed again";
    EXPECT_FALSE(FileExists(aside)) << when << ", then changed again: a dictionary is left aside";
    EXPECT_EQ(ReadFile(target), "default dictionary er") << when << ", then changed again";
    if (inPlace && keptAside) {
      bool kept = false;
      for (const auto& [name, bytes] : FilesBelow(BasesFolder() + "\\Lost")) kept = kept || bytes == asideBytes;
      EXPECT_TRUE(kept) << when << ", then changed again: the dictionary that was aside is lost";
    }
  };
  const int kills = KillAtEverySync(words, {}, inspect);
  // A change that was never killed has tested nothing.
  EXPECT_GE(kills, 2);
#endif
}

std::string KilledFileName(const ::testing::TestParamInfo<KilledFile>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Files, FileKilledTest,
    ::testing::Values(KilledFile{"backup", {"backup", "FILE", "--quiet"}, true, "inspect --json"},
                      KilledFile{"save", {"save", "Pub", "FILE", "--quiet"}, false, "inspect --json"},
                      KilledFile{"save_storage",
                                 {"save", "Pub", "FILE", "--storage", "M1", "--quiet"},
                                 false,
                                 "cfb ls --json"}),
    KilledFileName);

}  // namespace
}  // namespace zx::test
