// The component's module in tests: where it is, and a machine on which it
// is registered through its own DllRegisterServer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/activation.h"
#include "tests/support/machine_fixture.h"

namespace zx::test {

// The module as a Windows path (drive Z: is the file system's root on both
// builds).
inline std::string ComponentModulePath() {
  std::string path = "Z:";
  for (char c : std::string(ZX_COMPONENT_FILE)) path += (c == '/') ? '\\' : c;
  return path;
}

class RegisteredComponentTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(apartment_.Status()));
    ASSERT_EQ(platform::RegisterServerModule(ComponentModulePath()), S_OK);
  }

 private:
  platform::Apartment apartment_;
};

}  // namespace zx::test
