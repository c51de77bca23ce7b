// zexedbase add, rename and remove, run as the real tool process on a
// machine seeded through the tool's own registry import. On Linux the tool
// works in the sandbox's root; under Wine in the prefix's registry, which
// the test leaves as it found it; a machine found there already fails it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/platform_root.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "tests/support/edit_machine.h"
#include "tests/support/sandbox.h"
#include "tests/edit/edit_tool_test.h"
#include "tests/support/tool_process.h"

namespace zx::test {
namespace {

TEST_F(EditToolTest, AddsRenamesAndRemovesBases) {
  ASSERT_EQ(Run("add Notes --user anna"), 0) << errors_;
  EXPECT_TRUE(Says("added private base Notes at position 1")) << out_;
  ASSERT_EQ(Run("add notes --public"), 0) << errors_;
  // At the position the next listing gives it: public bases come first.
  EXPECT_TRUE(Says("added public base notes(1) at position 1")) << out_;
  EXPECT_TRUE(Says("folder " + BasesFolder() + "\\{")) << out_;

  ASSERT_EQ(Run("list --json"), 0) << errors_;
  EXPECT_TRUE(Says("\"name\":\"notes(1)\"")) << out_;
  EXPECT_TRUE(Says("\"name\":\"Notes\"")) << out_;

  ASSERT_EQ(Run("rename Notes Memo"), 0) << errors_;
  EXPECT_TRUE(Says("renamed base 2 from Notes to Memo")) << out_;
  const std::string unescaped = FolderOfBase("Memo");
  ASSERT_FALSE(unescaped.empty()) << out_;
  EXPECT_TRUE(FolderExists(unescaped)) << unescaped;

  ASSERT_EQ(Run("remove memo"), 0) << errors_;
  EXPECT_TRUE(Says("removed base Memo")) << out_;
  EXPECT_FALSE(FolderExists(unescaped)) << unescaped;
  ASSERT_EQ(Run("remove 1"), 0) << errors_;
  ASSERT_EQ(Run("list --json"), 0) << errors_;
  EXPECT_FALSE(Says("\"position\":1")) << out_;

  // The tool gives no base another base's name; one named after the system
  // base by another program is the one its name removes.
  ASSERT_EQ(Run("add Other"), 0) << errors_;
  EXPECT_EQ(Run("rename Other KERNEL"), 1) << out_;
  EXPECT_TRUE(Complains("cannot rename base Other: the base at position 0 is named Kernel")) << errors_;
  NameBehindTheToolsBack("Other", "KERNEL");
  ASSERT_EQ(Run("remove kernel"), 0) << errors_;
  EXPECT_TRUE(Says("removed base KERNEL ({")) << out_;
  ASSERT_EQ(Run("list --json"), 0) << errors_;
  EXPECT_FALSE(Says("\"position\":1")) << out_;
  EXPECT_TRUE(Says("\"name\":\"Kernel\"")) << out_;
}

// Names of every script on the command line and in the tool's output
// (UTF-8 to files and pipes), whatever the system code page: added, listed,
// renamed; saved where the archive's code-page text can hold them, refused
// with the reason where it cannot, nothing written.
TEST_F(EditToolTest, NamesOfEveryScriptAreAddedListedRenamedAndSavedOrRefused) {
  const struct {
    const char* what;
    const char* name;
  } scripts[] = {
      {"Latin-1", "M\xC3\xA9" "decine"},
      {"Cyrillic", "\xD0\xA1\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8C"},
      {"Greek", "\xCE\x9B\xCE\xB5\xCE\xBE\xCE\xB9\xCE\xBA\xCF\x8C"},
      {"CJK", "\xE8\xBE\x9E\xE5\x85\xB8"},
  };
  ASSERT_EQ(Run("add Start --public"), 0) << errors_;
  std::string previous = "Start";
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.what);
    const std::string name = script.name;
    ASSERT_EQ(Run("add " + Quote(name + " new")), 0) << errors_;
    EXPECT_TRUE(Says("added private base " + name + " new at position")) << out_;
    ASSERT_EQ(Run("rename " + Quote(previous) + " " + Quote(name)), 0) << errors_;
    EXPECT_TRUE(Says(" to " + name)) << out_;
    ASSERT_EQ(Run("list --json"), 0) << errors_;
    EXPECT_TRUE(Says("\"name\":\"" + name + "\"")) << out_;
    EXPECT_TRUE(Says("\"name\":\"" + name + " new\"")) << out_;
    EXPECT_FALSE(Says("?")) << out_;
    previous = name;

    const std::string archive = Native("saved.zxb");
    std::filesystem::remove(archive);
    std::string bytes;
    if (platform::ToCodePageExact(name, &bytes)) {
      ASSERT_EQ(Run("save " + Quote(name) + " " + Quote(archive)), 0) << errors_;
      EXPECT_TRUE(Says("saved base " + name)) << out_;
      ASSERT_EQ(Run("load " + Quote(archive)), 0) << errors_;
      EXPECT_TRUE(Says("base " + name + "(1)")) << out_;
      ASSERT_EQ(Run("remove " + Quote(name + "(1)")), 0) << errors_;
    } else {
      EXPECT_EQ(Run("save " + Quote(name) + " " + Quote(archive) + " --quiet"), 1) << out_;
      EXPECT_TRUE(Complains("the system code page cannot hold")) << errors_;
      EXPECT_FALSE(std::filesystem::exists(archive));
    }
    ASSERT_EQ(Run("remove " + Quote(name + " new")), 0) << errors_;
  }
}

TEST_F(EditToolTest, AFolderThatCannotBeWhollyDeletedIsReportedAfterTheBaseHasGone) {
  ASSERT_EQ(Run("add Stubborn"), 0) << errors_;
  const std::string folder = FolderOfBase("Stubborn");
  ASSERT_TRUE(FolderExists(folder)) << folder;
  WriteFile(folder + "\\kept.dat", "read-only");
  SetReadOnly(folder + "\\kept.dat", true);
  EXPECT_EQ(Run("remove Stubborn"), 1);
  const bool kept = FileExists(folder + "\\kept.dat");
  SetReadOnly(folder + "\\kept.dat", false);
  EXPECT_TRUE(kept);
  EXPECT_TRUE(Says("removed base Stubborn")) << out_;
  EXPECT_TRUE(Complains("could not be wholly deleted")) << errors_;
  ASSERT_EQ(Run("list --json"), 0) << errors_;
  EXPECT_FALSE(Says("Stubborn")) << out_;
}

TEST_F(EditToolTest, RefusalsExplainThemselvesWithNonZeroCodes) {
  struct Case {
    const char* words;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"remove 0", 1, "it is the system base"},
      {"remove Kernel", 1, "cannot remove base Kernel"},
      {"remove Nobody", 1, "no base Nobody"},
      {"rename 7 Other", 1, "no base 7"},
      {"remove", 2, "usage: zexedbase remove BASE"},
      {"rename Kernel", 2, "usage: zexedbase rename BASE NEWNAME"},
      {"add", 2, "usage: zexedbase add NAME"},
      {"add A B", 2, "usage: zexedbase add NAME"},
      {"add A --bogus", 2, "unknown option --bogus"},
      {"add A --user", 2, "--user needs a value"},
      {"add A --user \"\"", 2, "the user name must not be empty"},
      {"remove 1 --public", 2, "unknown option --public"},
      // Names that every command would read otherwise, or that another base has.
      {"add \"\"", 1, "cannot add base : a base's name must not be empty"},
      {"add 12", 1, "cannot add base 12: a name made only of digits would read as a position"},
      {"rename 0 \"\"", 1, "a base's name must not be empty"},
      {"rename 0 007", 1, "a name made only of digits would read as a position: 007"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.words), c.code) << c.words << ": " << errors_;
    EXPECT_TRUE(Complains(c.message)) << c.words << ": " << errors_;
  }
  // Nothing was added or removed on the way.
  ASSERT_EQ(Run("list --json"), 0);
  EXPECT_FALSE(Says("\"position\":1")) << out_;
  EXPECT_TRUE(Says("\"name\":\"Kernel\"")) << out_;
}

// Every command reads BASE alike: plain digits are a position and anything
// else a name, and --name makes any BASE a name.
TEST_F(EditToolTest, EveryCommandReadsBaseAlikeAndReachesNumbersByName) {
  ASSERT_EQ(Run("add Seven"), 0) << errors_;  // at position 1
  NameBehindTheToolsBack("Seven", "7");
  struct Case {
    std::string words;
    int code;
    const char* says;  // in the output, or in the errors when code is not 0
  };
  const Case cases[] = {
      {"show " + Quote(" 1"), 1, "no base  1"},
      {"show -0", 1, "no base -0"},
      {"show +1", 1, "no base +1"},
      {"show 7", 1, "no base 7"},
      {"show 1 --json", 0, "\"name\":\"7\""},
      {"show 0001 --json", 0, "\"name\":\"7\""},
      {"show --name 7 --json", 0, "\"name\":\"7\""},
      {"rename " + Quote(" 1") + " Other", 1, "no base  1"},
      {"rename -0 Other", 1, "no base -0"},
      {"remove " + Quote(" 1"), 1, "no base  1"},
      {"remove -0", 1, "no base -0"},
      {"save 7 " + Quote(Native("seven.cfb")), 1, "no base 7"},
      {"save --name 7 " + Quote(Native("seven.cfb")), 0, "saved base 7"},
      {"rename 7 Seven", 1, "no base 7"},
      {"rename --name 7 Seven", 0, "renamed base 1 from 7 to Seven"},
      {"add +1", 0, "added private base +1"},
      {"remove +1 --name", 0, "removed base +1"},
      {"remove 1", 0, "removed base Seven"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.words), c.code) << c.words << ": " << errors_;
    EXPECT_TRUE(c.code == 0 ? Says(c.says) : Complains(c.says)) << c.words << ": " << out_ << errors_;
  }
  ASSERT_EQ(Run("list --json"), 0);
  EXPECT_FALSE(Says("\"position\":1")) << out_;
}

// The tool's own machine without a system base: every catalogue command says
// so and fails, and `add` makes nothing anywhere, the current folder
// included.
TEST_F(EditToolTest, RootWithoutAnInstalledSystemIsToldAndNothingIsMade) {
  const std::string work = ScratchFolderNative() + "/work";
  std::filesystem::create_directories(work);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(work);
  struct Back {
    std::filesystem::path to;
    ~Back() { std::filesystem::current_path(to); }
  } back{previous};

  ASSERT_NO_FATAL_FAILURE(ImportKeys("uninstall.reg", "[-HKEY_LOCAL_MACHINE\\" + kSystemKey + "]\r\n"));
  for (const char* words : {"list", "list --json", "show 0", "add Notes --public", "add Notes", "remove 1"}) {
    EXPECT_EQ(Run(words), 1) << words;
    EXPECT_TRUE(Complains("holds no installed system")) << words << ": " << errors_;
    EXPECT_TRUE(out_.empty()) << words << ": " << out_;
  }
  EXPECT_TRUE(std::filesystem::is_empty(work));
  EXPECT_FALSE(FolderExists(BasesFolder()));
  // Installed again, the catalogue holds the system base alone.
  ASSERT_EQ(Run("reg import " + Quote(Native("seed.reg"))), 0) << errors_;
  ASSERT_EQ(Run("list --json"), 0) << errors_;
  EXPECT_FALSE(Says("\"position\":1")) << out_;
}

#if !defined(_WIN32)
// On a terminal a name's control characters are shown, not obeyed; into a
// file or a pipe every byte goes as it is.
TEST_F(EditToolTest, NamesWithControlCharactersAreEscapedOnATerminal) {
  ASSERT_EQ(Run("add " + Quote("red\x1b[31m\x07\xc2\x9b")), 0) << errors_;
  EXPECT_TRUE(Says("added private base red\x1b[31m\x07\xc2\x9b at")) << out_;
  ASSERT_EQ(Run("list"), 0) << errors_;
  EXPECT_TRUE(Says("red\x1b[31m\x07\xc2\x9b")) << out_;
  // script(1) runs the tool on a pseudo-terminal of its own.
  for (const char* command : {"list", "show 1", "rename 1 " "'blue\x1b[34m'"}) {
    ASSERT_EQ(RunCommandLine("script -qec '" + Tool() + " " + command + "' /dev/null", Native("tty.txt"),
                             Native("tty-err.txt")),
              0)
        << command << ": " << Read("tty-err.txt");
    const std::string shown = Read("tty.txt");
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << command << ": " << shown;
    EXPECT_EQ(shown.find('\x07'), std::string::npos) << command << ": " << shown;
    EXPECT_NE(shown.find("red\\x1B[31m\\x07\\u009B"), std::string::npos) << command << ": " << shown;
  }
}
#endif

#if !defined(_WIN32)
// A mistyped root holds nothing: said, and not made.
TEST_F(EditToolTest, MistypedRootIsToldAndNotMade) {
  const std::string typo = ScratchFolderNative() + "/no-such-root";
  for (const char* words : {"list", "add Notes --public"}) {
    EXPECT_EQ(Run("--root " + Quote(typo) + " " + words), 1) << words;
    EXPECT_TRUE(Complains(typo + " holds no installed system")) << words << ": " << errors_;
    EXPECT_TRUE(Complains("is --root right?")) << errors_;
  }
  EXPECT_FALSE(std::filesystem::exists(typo));
}

// A damaged machine store: the tool names the database file, fails, and
// neither reads it as empty nor writes anything.
TEST_F(EditToolTest, DamagedStoreIsNamedAndNothingIsMade) {
  const std::string registry = platform::Root() + "/registry";
  const std::string store = registry + "/HKEY_LOCAL_MACHINE.db";
  // Whatever the tool left in the log is moved into the database file by
  // the last connection's close.
  {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, platform::SystemRegistry().OpenKey(HKEY_LOCAL_MACHINE, kSystemKey.c_str(), 0, KEY_READ, &key));
    platform::SystemRegistry().CloseKey(key);
    platform::SetRoot(platform::Root());
  }
  const std::string whole = ReadNative(store);
  ASSERT_GT(whole.size(), 4096u);
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* told;
  };
  const Case cases[] = {
      {"cut short", [&] { WriteNative(store, whole.substr(0, whole.size() / 2)); }, " is damaged"},
      {"cut to nothing", [&] { WriteNative(store, ""); }, " is damaged"},
      {"garbage", [&] { WriteNative(store, std::string(whole.size(), '\x5A')); }, " is damaged"},
      {"registry folder a file",
       [&] {
         std::filesystem::rename(registry, registry + ".moved");
         WriteNative(registry, "a file");
       },
       " cannot be read"},
  };
  const std::string work = ScratchFolderNative() + "/work";
  std::filesystem::create_directories(work);
  for (const Case& c : cases) {
    c.damage();
    const std::string damaged = ReadNative(std::filesystem::is_directory(registry) ? store : registry);
    for (const char* words : {"list", "add Notes --public"}) {
      EXPECT_EQ(Run(words), 1) << c.what << ": " << words;
      EXPECT_TRUE(Complains("the registry database " + store + " (HKEY_LOCAL_MACHINE)" + c.told))
          << c.what << ": " << errors_;
      EXPECT_TRUE(out_.empty()) << c.what << ": " << out_;
    }
    EXPECT_EQ(damaged, ReadNative(std::filesystem::is_directory(registry) ? store : registry)) << c.what;
    EXPECT_FALSE(FolderExists(BasesFolder())) << c.what;
    if (!std::filesystem::is_directory(registry)) {
      std::filesystem::remove(registry);
      std::filesystem::rename(registry + ".moved", registry);
    }
    WriteNative(store, whole);
  }
  ASSERT_EQ(Run("list"), 0) << errors_;
}
#endif

}  // namespace
}  // namespace zx::test
