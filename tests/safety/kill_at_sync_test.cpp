// Every changing command of the administration tool, killed at each of its
// durable writes in turn (each sync of the registry store and of the file
// layer), the way storage engines are tested: after every kill the machine
// must satisfy the rules of the safety machine, and removing everything
// listed must never take a folder the system or another base uses. Linux:
// the tool runs with a preloaded library that counts its syncs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform_root.h"
#include "tests/safety/safety_machine.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

using KillAtSyncTest = SafetyMachine;

TEST_F(KillAtSyncTest, EveryChangingCommandLeavesEveryListedBaseWhole) {
#if defined(_WIN32)
  GTEST_SKIP() << "the registry's writes are the wineserver's, out of reach of the tool's process";
#else
  const std::string gendict = SourcePath("tests\\data\\engine\\general.gd");
  const std::vector<std::vector<std::string>> commands = {
      {"add", "New", "--public"},
      {"add", "New"},
      {"remove", "Pub"},
      {"rename", "Pub", "Renamed"},
      {"add-direction", "Pub", "1B"},
      {"add-direction", "Priv", "1A", "--gendict", gendict},
      {"remove-direction", "Pub", "1A"},
      {"set-gendict", "Pub", "1A", gendict},
      {"set-gendict", "Pub", "1A"},
      {"move", "Pub", "--private"},
      {"move", "Priv", "--public"},
  };
  for (const std::vector<std::string>& words : commands) {
    const int kills = KillAtEverySync(words);
    // A command that was never killed has tested nothing.
    EXPECT_GE(kills, 2) << words[0];
    if (HasFailure()) break;
  }
#endif
}

}  // namespace
}  // namespace zx::test
