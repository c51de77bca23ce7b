// Names found without regard to case see what another program did to the
// folder meanwhile: a rename, a new file, a deletion, the folder replaced.
// The other program is a real one (the system's shell), run between the
// file layer's calls; the folder has been looked through before each change,
// so that whatever the layer keeps of it is put to the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/files/files_test_support.h"
#include "tests/support/tool_run.h"

namespace zx::test {
namespace {

struct Change {
  const char* what;
  std::string linux;    // a POSIX shell command; %F is the folder's native path
  std::string windows;  // a cmd command; %F is the folder's Windows path
};

std::string Expand(std::string command, const std::string& folder) {
  for (std::size_t at; (at = command.find("%F")) != std::string::npos;) command.replace(at, 2, folder);
  return command;
}

class OtherProgramTest : public FilesTest {
 protected:
  void Run(const Change& change) {
#if defined(_WIN32)
    const std::string command = Expand(change.windows, folder_);
    // The commands are cmd's own; /c takes the whole line in quotes.
    const std::string line = "cmd.exe /c \"" + command + "\"";
#else
    const std::string command = Expand(change.linux, platform::NativePath(folder_));
    const std::string& line = command;
#endif
    const std::string out = ScratchFolderNative() + "/other-out.txt", err = ScratchFolderNative() + "/other-err.txt";
    ASSERT_EQ(RunCommandLine(line, out, err), 0) << change.what << ": " << command << "\n" << ReadNative(err);
  }
  // The names of the folder as the layer lists them, without "." and "..".
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (const std::string& name : Names(At("*.*")))
      if (name != "." && name != "..") names.push_back(name);
    return names;
  }
};

TEST_F(OtherProgramTest, ChangesByAnotherProgramAreSeenAtOnce) {
  // Enough names that a folder's names are worth keeping.
  for (int i = 0; i < 40; ++i) WriteFile(At("Filler" + std::to_string(i) + ".dat"), "f");
  WriteFile(At("Alpha.txt"), "alpha");
  WriteFile(At("beta.dat"), "beta");
  ASSERT_TRUE(fs().FileExists(At("ALPHA.TXT")));
  ASSERT_FALSE(fs().FileExists(At("gamma.txt")));

  Run({"rename", "mv '%F/Alpha.txt' '%F/Gamma.txt'", "move \"%F\\Alpha.txt\" \"%F\\Gamma.txt\""});
  EXPECT_FALSE(fs().FileExists(At("alpha.txt")));
  EXPECT_TRUE(fs().FileExists(At("GAMMA.TXT")));
  EXPECT_EQ(ReadFile(At("gamma.TXT")), "alpha");

  // A file the other program makes is the one written by another spelling.
  ASSERT_FALSE(fs().FileExists(At("delta.log")));
  Run({"creation", "printf d > '%F/Delta.LOG'", "echo d> \"%F\\Delta.LOG\""});
  WriteFile(At("delta.log"), "written");
  EXPECT_EQ(ReadFile(At("DELTA.log")), "written");
  const std::vector<std::string> names = Listed();
  EXPECT_EQ(std::count(names.begin(), names.end(), "Delta.LOG"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "delta.log"), 0);

  Run({"deletion", "rm '%F/beta.dat'", "del \"%F\\beta.dat\""});
  EXPECT_FALSE(fs().FileExists(At("BETA.DAT")));
  WriteFile(At("BETA.DAT"), "new");
  EXPECT_EQ(ReadFile(At("beta.dat")), "new");

  // The folder moved away and another one made in its place.
  ASSERT_TRUE(fs().FileExists(At("filler7.DAT")));
  Run({"replaced folder", "mv '%F' '%F-old' && mkdir '%F' && printf e > '%F/Epsilon.txt'",
       "move \"%F\" \"%F-old\" && mkdir \"%F\" && echo e> \"%F\\Epsilon.txt\""});
  EXPECT_TRUE(fs().FileExists(At("EPSILON.TXT")));
  EXPECT_FALSE(fs().FileExists(At("filler7.DAT")));
  EXPECT_FALSE(fs().FileExists(At("gamma.txt")));
  EXPECT_TRUE(fs().FileExists(folder_ + "-old\\FILLER7.dat"));
}

#if !defined(_WIN32)
// Only Linux folders hold names that differ in case alone: the smallest
// spelling is the one a lookup takes, as before, also as names come and go.
TEST_F(OtherProgramTest, OfSeveralSpellingsTheSmallestIsTaken) {
  for (int i = 0; i < 40; ++i) WriteFile(At("Filler" + std::to_string(i) + ".dat"), "f");
  WriteFile(At("zeta"), "lower");
  EXPECT_EQ(ReadFile(At("Zeta")), "lower");
  Run({"upper-case twin", "printf upper > '%F/ZETA'", ""});
  EXPECT_EQ(ReadFile(At("Zeta")), "upper");
  Run({"twin renamed", "mv '%F/ZETA' '%F/zeTa'", ""});
  EXPECT_EQ(ReadFile(At("Zeta")), "upper");  // "zeTa" < "zeta"
  Run({"twin gone", "rm '%F/zeTa'", ""});
  EXPECT_EQ(ReadFile(At("Zeta")), "lower");
  // The exact spelling, when it is there, wins over the smallest.
  EXPECT_EQ(ReadFile(At("zeta")), "lower");
}
#endif

}  // namespace
}  // namespace zx::test
