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

class EditToolTest : public EditMachine {
 protected:
  void SetUp() override {
    // The machine is seeded through the tool alone, which on Linux shares the
    // sandbox's registry store and under Wine works on the prefix's registry.
    FreshMachine();
    kernel_ = ScratchFolder() + "\\Kernel";
    platform::SystemFileSystem().MakeFolder(kernel_);
    platform::SystemFileSystem().MakeFolder(SystemFolder());
    // Under Wine the tool's machine is the build's prefix, the tests' alone:
    // a system found there was left by a run that did not finish, and is
    // left as found for a look; the test fails rather than pass untested.
    if (Run("list --json") == 0) {
      foundMachine_ = true;
      FAIL() << "the tool's machine holds a system already, left by an earlier run; remove the Windows build's "
                "wineprefix to start again";
    }
    ASSERT_TRUE(Complains("holds no installed system")) << errors_;
    Write("seed.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\" + kSystemKey + "]\r\n\"NAME\"=\"Kernel\"\r\n\r\n" +
                          "[HKEY_LOCAL_MACHINE\\" + kSystemKey + "\\Directions]\r\n\"EdBasePath\"=" +
                          RegString(SystemFolder()) + "\r\n\"Path\"=" + RegString(kernel_ + "\\System") +
                          "\r\n\r\n[HKEY_LOCAL_MACHINE\\" + kSystemKey +
                          "\\Directions\\EngRus]\r\n\"Name\"=\"English-Russian\"\r\n\"Prefix\"=\"er\"\r\n"
                          "\"DirID\"=\"1A\"\r\n");
    ASSERT_EQ(Run("reg import " + Quote(Native("seed.reg"))), 0) << errors_;
  }
  void TearDown() override {
    if (foundMachine_) return;
    Write("cleanup.reg", "REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\Software\\Corvane]\r\n\r\n"
                         "[-HKEY_CURRENT_USER\\Software\\Corvane]\r\n");
    Run("reg import " + Quote(Native("cleanup.reg")));
  }

  static std::string Native(const std::string& name) { return ScratchFolderNative() + "/" + name; }
  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Native(name), std::ios::binary) << bytes;
  }
  static std::string ReadNative(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteNative(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(Native(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Runs the tool; its exit code, with its output in out_ and errors_.
  int Run(const std::string& words) {
    const int status = RunCommandLine(Tool() + " " + words, Native("out.txt"), Native("err.txt"));
    out_ = Read("out.txt");
    errors_ = Read("err.txt");
    return status;
  }
  // Gives the private base a name the tool refuses to give (a number, the
  // system base's name), as another program could write it.
  void NameBehindTheToolsBack(const std::string& base, const std::string& name) {
    ASSERT_EQ(Run("show " + base + " --json"), 0) << errors_;
    const std::size_t at = out_.find("\"uuid\":\"");
    ASSERT_NE(at, std::string::npos) << out_;
    ASSERT_NE(out_.find("\"isPublic\":false"), std::string::npos) << out_;
    const std::string uuid = out_.substr(at + 8, 38);
    Write("name.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvane\\ZEXT6\\Zext ED\\Bases\\" + uuid +
                          "]\r\n\"NAME\"=" + RegString(name) + "\r\n");
    ASSERT_EQ(Run("reg import " + Quote(Native("name.reg"))), 0) << errors_;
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
  bool Says(const std::string& text) const { return out_.find(text) != std::string::npos; }
  bool Complains(const std::string& text) const { return errors_.find(text) != std::string::npos; }

  std::string out_;
  std::string errors_;
  bool foundMachine_ = false;
};


}  // namespace zx::test
