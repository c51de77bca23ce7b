// How the guard of the deleting operations reads a folder path: its root,
// its names, "." and ".." resolved as the file system resolves them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/folder_guard.h"

namespace zx::catalogue {
namespace {

TEST(FolderPartsTest, RootsNamesAndWhatHasNoPlace) {
  using Parts = std::vector<std::string>;
  const std::pair<const char*, Parts> cases[] = {
      {"C:\\Zexed\\Bases", {"C:", "Zexed", "Bases"}},
      {"C:/Zexed//Bases\\", {"C:", "Zexed", "Bases"}},
      {"C:\\Zexed\\.\\Bases\\..\\EDBase", {"C:", "Zexed", "EDBase"}},
      {"C:\\Zexed\\EDBase. ", {"C:", "Zexed", "EDBase"}},
      {"C:\\", {"C:"}},
      {"\\\\server\\share\\dir", {"\\\\server\\share", "dir"}},
      {"\\\\server\\share", {"\\\\server\\share"}},
      // Relative, rooted on whatever drive is current, or climbing above the root.
      {"Bases\\x", {}},
      {"\\Bases", {}},
      {"C:Bases", {}},
      {"C:\\a\\..\\..", {}},
      {"\\\\server", {}},
      {"", {}},
  };
  for (const auto& [path, parts] : cases) EXPECT_EQ(FolderParts(path), parts) << path;
}

TEST(FolderPartsTest, StrictlyInsideComparesNamesWithoutRegardToCase) {
  EXPECT_TRUE(StrictlyInside("C:\\B\\{X}\\er\\", "c:\\b\\{x}"));
  EXPECT_FALSE(StrictlyInside("C:\\B\\{X}\\", "C:\\B\\{X}"));
  EXPECT_FALSE(StrictlyInside("C:\\B\\{X}\\..\\{Y}\\er", "C:\\B\\{X}"));
  EXPECT_FALSE(StrictlyInside("C:\\B\\{X}\\er", "C:\\"));
  EXPECT_FALSE(StrictlyInside("C:\\B\\{X}\\er", ""));
}

}  // namespace
}  // namespace zx::catalogue
