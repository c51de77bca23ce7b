// A test on an empty machine of its own.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/sandbox.h"

namespace zx::test {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { FreshMachine(); }
};

}  // namespace zx::test
