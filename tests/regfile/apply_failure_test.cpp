// A registry call that fails while a valid file is applied: the import stops
// there and names the line; nothing after it is attempted.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/regfile/regfile_test_util.h"
#include "tests/support/sandbox.h"
#include "tools/regfile/reg_file.h"

namespace zx::regfile::test {
namespace {

// The build's registry, with the n-th value write refused.
class RefusingRegistry : public platform::Registry {
 public:
  // Writes are counted from 1, so 2 refuses the second one. With 0 the first write already counts
  // as 1, and none is refused.
  explicit RefusingRegistry(int refusedWrite) : refusedWrite_(refusedWrite) {}

  LONG OpenKey(HKEY root, const char* subKey, DWORD options, REGSAM sam, HKEY* result) override {
    return real_.OpenKey(root, subKey, options, sam, result);
  }
  LONG CreateKey(HKEY root, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM sam,
                 const SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition) override {
    // Creating keys goes through unchanged, so the key in the test file is really made and the
    // first failure is a value write.
    return real_.CreateKey(root, subKey, reserved, keyClass, options, sam, security, result, disposition);
  }
  LONG CloseKey(HKEY key) override { return real_.CloseKey(key); }
  LONG QueryValue(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) override {
    return real_.QueryValue(key, name, reserved, type, data, size);
  }
  LONG SetValue(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) override {
    // The count goes up before the comparison, and one single write is refused. A later write
    // would succeed again, so a missing later value proves that the import stopped and was not
    // merely refused once more.
    if (++writes_ == refusedWrite_) return ERROR_ACCESS_DENIED;
    return real_.SetValue(key, name, reserved, type, data, size);
  }
  LONG EnumKey(HKEY key, DWORD index, char* name, DWORD* nameLength) override {
    return real_.EnumKey(key, index, name, nameLength);
  }
  LONG EnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, DWORD* type, BYTE* data,
                 DWORD* size) override {
    return real_.EnumValue(key, index, name, nameLength, reserved, type, data, size);
  }
  LONG DeleteKey(HKEY key, const char* subKey) override { return real_.DeleteKey(key, subKey); }
  LONG DeleteValue(HKEY key, const char* name) override { return real_.DeleteValue(key, name); }

 private:
  // Everything let through reaches the system registry, where the test then looks for the values.
  platform::Registry& real_ = platform::SystemRegistry();
  int refusedWrite_;
  int writes_ = 0;
};

TEST(RegApplyFailure, StopsAtTheRefusedWriteAndNamesItsLine) {
  // Starts from a fresh machine, so that values left by an earlier test can't affect the checks
  // for existence.
  zx::test::FreshMachine();
  RefusingRegistry registry(2);
  const std::string file = JoinLines({
      "REGEDIT4",
      "[HKEY_CURRENT_USER\\Software\\Refused]",
      "\"first\"=\"1\"",
      "; the next write is refused",
      "\"second\"=\"2\"",
      "\"third\"=\"3\"",
  });
  RegError error;
  EXPECT_FALSE(ImportRegBytes(registry, file, &error));
  EXPECT_EQ(error.line, 5);
  EXPECT_NE(error.message.find("\"second\""), std::string::npos) << error.message;
  // 5 is the numeric value of ERROR_ACCESS_DENIED, so the registry's own error code has to appear
  // in the message.
  EXPECT_NE(error.message.find("error 5"), std::string::npos) << error.message;
  // The value written before the failure stays: a stopped import is not rolled back.
  EXPECT_TRUE(ReadValue(HKEY_CURRENT_USER, "Software\\Refused", "first").exists);
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, "Software\\Refused", "second").exists);
  // This write would have been the third and would have been let through, so its absence shows
  // that it was not attempted.
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, "Software\\Refused", "third").exists);
}

}  // namespace
}  // namespace zx::regfile::test
