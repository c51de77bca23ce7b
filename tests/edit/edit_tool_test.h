// The edit tests' machine for the real tool process, seeded through the
// tool's own registry import: a system base "Kernel" with the direction
// EngRus (er, 0x1A). On Linux the tool works in the sandbox's root; under
// Wine in the build prefix's registry, the tests' alone: a system found there
// was left by a run that did not finish, and fails the test.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/strings.h"
#include "tests/support/edit_machine.h"
#include "tests/support/sandbox.h"
#include "tests/support/tool_process.h"

namespace zx::test {

inline std::string Tool() { return ToolCommand(); }

class EditToolTest : public ToolMachine<EditMachine> {
 protected:
  void SetUp() override {
    // The machine is seeded through the tool alone, which on Linux shares the
    // sandbox's registry store and under Wine works on the prefix's registry.
    FreshMachine();
    kernel_ = ScratchFolder() + "\\Kernel";
    platform::SystemFileSystem().MakeFolder(kernel_);
    platform::SystemFileSystem().MakeFolder(SystemFolder());
    ExpectEmptyMachine();
    if (HasFatalFailure()) return;
    SeedKernel(SystemFolder(), kernel_ + "\\System");
  }
  void TearDown() override { EmptyMachine(); }

  // Gives the private base a name the tool refuses to give (a number, the
  // system base's name), as another program could write it.
  void NameBehindTheToolsBack(const std::string& base, const std::string& name) {
    ASSERT_EQ(Run("show " + base + " --json"), 0) << errors_;
    const std::size_t at = out_.find("\"uuid\":\"");
    ASSERT_NE(at, std::string::npos) << out_;
    ASSERT_NE(out_.find("\"isPublic\":false"), std::string::npos) << out_;
    const std::string uuid = out_.substr(at + 8, 38);
    ImportKeys("name.reg", "[HKEY_CURRENT_USER\\" + kBasesKey + "\\" + uuid + "]\r\n\"NAME\"=" + RegString(name) + "\r\n");
  }
  // The folder that show --json reports for the base; empty when none.
  std::string FolderOfBase(const std::string& base) {
    if (Run("show " + base + " --json") != 0) return {};
    const std::size_t folderAt = out_.find("\"basePath\":\"");
    if (folderAt == std::string::npos) return {};
    const std::string folder = out_.substr(folderAt + 12, out_.find('"', folderAt + 12) - folderAt - 12);
    std::string unescaped;
    for (std::size_t i = 0; i < folder.size(); ++i) unescaped += folder[i] == '\\' ? folder[++i] : folder[i];
    return unescaped;
  }
};


}  // namespace zx::test
