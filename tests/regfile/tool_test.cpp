// zexedbase reg import FILE and zexedbase reg export KEY FILE, run as the
// real tool process. The tool writes the build's own registry: on Linux the
// sandbox's store (through --root), under Wine the prefix's registry, in a
// key of this test program that the test deletes again.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/platform_root.h"
#include "tests/regfile/regfile_test_util.h"
#include "tests/support/sandbox.h"
#include "tests/support/tool_process.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace zx::regfile::test {
namespace {

int ProcessId() {
#if defined(_WIN32)
  return _getpid();
#else
  return getpid();
#endif
}

using zx::test::Quote;

class RegTool : public zx::test::ToolRunner<> {
 protected:
  void SetUp() override {
    zx::test::FreshMachine();
    key_ = "HKEY_CURRENT_USER\\Software\\ZexedbaseTests\\regfile-tool-" + std::to_string(ProcessId());
  }
  void TearDown() override {
    Write("cleanup.reg", "REGEDIT4\r\n[-" + key_ + "]\r\n");
    Run("reg import " + Quote(Native("cleanup.reg")));
  }

  std::string key_;
};

TEST_F(RegTool, ImportsAFileAndExportsItBackAsTheEditorWrites) {
  const std::string file = JoinLines({
      "REGEDIT4",
      "[" + key_ + "\\Child]",
      "\"Name\"=\"value\"",
      "[" + key_ + "]",
      "@=dword:7",
  });
  Write("in.reg", file);
  ASSERT_EQ(Run("reg import " + Quote(Native("in.reg"))), 0) << errors_;
  ASSERT_EQ(Run("reg export " + Quote(key_) + " " + Quote(Native("out.reg"))), 0) << errors_;
  EXPECT_EQ(Read("out.reg"), Utf16File(JoinLines({
                                 "Windows Registry Editor Version 5.00",
                                 "",
                                 "[" + key_ + "]",
                                 "@=dword:00000007",
                                 "",
                                 "[" + key_ + "\\Child]",
                                 "\"Name\"=\"value\"",
                                 "",
                             })));
}

TEST_F(RegTool, AMalformedFileFailsWithItsLineAndChangesNothing) {
  Write("bad.reg", JoinLines({"REGEDIT4", "[" + key_ + "]", "\"v\"=\"1\"", "\"w\"=hex:1,,2"}));
  EXPECT_EQ(Run("reg import " + Quote(Native("bad.reg"))), 1);
  EXPECT_NE(errors_.find("bad.reg: line 4: "), std::string::npos) << errors_;
  EXPECT_EQ(Run("reg export " + Quote(key_) + " " + Quote(Native("out.reg"))), 1);
  EXPECT_NE(errors_.find("cannot open the key"), std::string::npos) << errors_;
}

// A key far deeper than the registry holds (and than any walk of the tree
// on the stack would survive) is refused with its line, before anything is
// written.
TEST_F(RegTool, AKeyNestedDeeperThanTheRegistryHoldsIsRefusedWithItsLine) {
  std::string deep = "[" + key_;
  for (int level = 0; level < 20000; ++level) deep += "\\k";
  deep += "]";
  Write("deep.reg", JoinLines({"REGEDIT4", "[" + key_ + "]", "\"v\"=\"1\"", deep, "\"w\"=\"2\""}));
  EXPECT_EQ(Run("reg import " + Quote(Native("deep.reg"))), 1);
  EXPECT_NE(errors_.find("deep.reg: line 4: the key is nested"), std::string::npos) << errors_;
  EXPECT_EQ(Run("reg export " + Quote(key_) + " " + Quote(Native("out.reg"))), 1);
  EXPECT_NE(errors_.find("cannot open the key"), std::string::npos) << errors_;
}

TEST_F(RegTool, WrongUsageAnswersTwo) {
  EXPECT_EQ(Run("reg"), 2);
  EXPECT_EQ(Run("reg import"), 2);
  EXPECT_EQ(Run("reg export " + Quote(key_)), 2);
  EXPECT_NE(errors_.find("usage: zexedbase reg"), std::string::npos) << errors_;
}

}  // namespace
}  // namespace zx::regfile::test
