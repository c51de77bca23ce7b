// The file-layer results that deleting a base's folder relies on, held to the
// platform on both builds: read-only files refuse deletion, and links are
// listed as links and removed as themselves.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/edit_machine.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

class FileRulesTest : public EditMachine {
 protected:
  platform::FileSystem& files = platform::SystemFileSystem();
};

TEST_F(FileRulesTest, ReadOnlyFileRefusesDeletionUntilMadeWritable) {
  const std::string file = ScratchFolder() + "\\locked.txt";
  WriteFile(file, "x");
  SetReadOnly(file, true);
  EXPECT_FALSE(files.RemoveFile(file));
  EXPECT_TRUE(FileExists(file));
  SetReadOnly(file, false);
  EXPECT_TRUE(files.RemoveFile(file));
  EXPECT_FALSE(FileExists(file));
}

TEST_F(FileRulesTest, LinksAreListedAndRemovedAsThemselves) {
  const std::string target = ScratchFolder() + "\\target";
  files.MakeFolder(target);
  WriteFile(target + "\\inside.txt", "x");
  const std::string holder = ScratchFolder() + "\\holder";
  files.MakeFolder(holder);
  if (!MakeFolderLink(holder + "\\link", target)) GTEST_SKIP() << "this platform makes no folder links here";
  files.MakeFolder(holder + "\\plain");

  bool sawLink = false, sawPlain = false;
  for (const platform::FolderEntry& entry : files.ListFolder(holder + "\\*.*")) {
    if (entry.name == "link") {
      sawLink = true;
      EXPECT_TRUE(entry.isLink);
      EXPECT_TRUE(entry.isFolder) << "it leads to a folder";
    } else if (entry.name == "plain") {
      sawPlain = true;
      EXPECT_FALSE(entry.isLink);
    }
  }
  EXPECT_TRUE(sawLink && sawPlain);
  // Listed by its own path, a link shows itself too.
  const std::vector<platform::FolderEntry> self = files.ListFolder(holder + "\\link");
  ASSERT_EQ(self.size(), 1u);
  EXPECT_TRUE(self[0].isLink);

  EXPECT_FALSE(files.RemoveFile(holder + "\\link")) << "a link to a folder is removed as a folder";
  EXPECT_TRUE(files.RemoveFolder(holder + "\\link"));
  EXPECT_FALSE(FolderExists(holder + "\\link"));
  EXPECT_TRUE(FileExists(target + "\\inside.txt"));
}

}  // namespace
}  // namespace zx::test
