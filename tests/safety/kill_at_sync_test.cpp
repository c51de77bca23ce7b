// Every changing command of the administration tool, killed at each of its
// durable writes in turn (each sync of the registry store and of the file
// layer), the way storage engines are tested: after every kill the machine
// must satisfy the rules of the safety machine, and removing everything
// listed must never take a folder the system or another base uses. Linux:
// the tool runs with a preloaded library that counts its syncs. One test per
// command, so that they run side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform_root.h"
#include "tests/safety/safety_machine.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

struct ChangingCommand {
  const char* name;                // the test's name
  std::vector<std::string> words;  // "GENDICT" stands for a general dictionary's file
};

class KillAtSyncTest : public SafetyMachine, public ::testing::WithParamInterface<ChangingCommand> {};

TEST_P(KillAtSyncTest, LeavesEveryListedBaseWhole) {
#if defined(_WIN32)
  GTEST_SKIP() << "the registry's writes are the wineserver's, out of reach of the tool's process";
#else
  std::vector<std::string> words = GetParam().words;
  for (std::string& word : words)
    if (word == "GENDICT") word = SourcePath("tests\\data\\engine\\general.gd");
  const int kills = KillAtEverySync(words);
  // A command that was never killed has tested nothing.
  EXPECT_GE(kills, 2);
#endif
}

std::string ChangingCommandName(const ::testing::TestParamInfo<ChangingCommand>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Commands, KillAtSyncTest,
    ::testing::Values(ChangingCommand{"add_public", {"add", "New", "--public"}},
                      ChangingCommand{"add_private", {"add", "New"}},
                      ChangingCommand{"remove", {"remove", "Pub"}},
                      ChangingCommand{"rename", {"rename", "Pub", "Renamed"}},
                      ChangingCommand{"add_direction", {"add-direction", "Pub", "1B"}},
                      ChangingCommand{"add_direction_gendict", {"add-direction", "Priv", "1A", "--gendict", "GENDICT"}},
                      ChangingCommand{"remove_direction", {"remove-direction", "Pub", "1A"}},
                      ChangingCommand{"set_gendict", {"set-gendict", "Pub", "1A", "GENDICT"}},
                      ChangingCommand{"set_gendict_default", {"set-gendict", "Pub", "1A"}},
                      ChangingCommand{"move_private", {"move", "Pub", "--private"}},
                      ChangingCommand{"move_public", {"move", "Priv", "--public"}}),
    ChangingCommandName);

}  // namespace
}  // namespace zx::test
