// A folder of its own for each file test, on a fresh machine, and small
// helpers to write and read whole files through the file layer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/sandbox.h"

namespace zx::test {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshMachine();
    folder_ = ScratchFolder() + "\\fs";
    ASSERT_TRUE(fs().MakeFolder(folder_));
  }
  platform::FileSystem& fs() { return platform::SystemFileSystem(); }
  std::string At(const std::string& relative) const { return folder_ + "\\" + relative; }

  void WriteFile(const std::string& path, const std::string& content);
  std::string ReadFile(const std::string& path);
  std::vector<std::string> Names(const std::string& pattern);

  std::string folder_;
};

}  // namespace zx::test
