// Two administration tools working on the same base at the same moment, as
// real processes, many rounds: whichever comes second finds the base as the
// first left it, and the machine always satisfies the rules of the safety
// machine: no base listed without its folder, nothing made again below a
// removed base, no folder outside the bases folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/safety/safety_machine.h"
#include "tests/support/sandbox.h"
#include "tests/support/tool_process.h"

namespace zx::test {
namespace {

class RacingToolsTest : public SafetyMachine {};

TEST_F(RacingToolsTest, ChangesToOneBaseByTwoToolsLeaveItWholeOrGone) {
#if defined(_WIN32)
  GTEST_SKIP() << "the tools work on the prefix's registry, which this program does not read";
#else
  using Words = std::vector<std::string>;
  const std::string gendict = SourcePath("tests\\data\\engine\\general.gd");
  const std::pair<Words, Words> races[] = {
      {{"remove", "Pub"}, {"add-direction", "Pub", "1B"}},
      {{"remove", "Pub"}, {"move", "Pub", "--private"}},
      {{"remove", "Pub"}, {"remove-direction", "Pub", "1A"}},
      {{"remove", "Pub"}, {"set-gendict", "Pub", "1A", gendict}},
      {{"remove", "Pub"}, {"rename", "Pub", "Renamed"}},
      {{"move", "Pub", "--private"}, {"add-direction", "Pub", "1B"}},
      {{"remove", "Pub"}, {"remove", "Pub"}},
  };
  constexpr int kRounds = 4;
  for (const auto& [first, second] : races) {
    const std::string what = first[0] + " against " + second[0];
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
      Seed();
      int codes[2];
      {
        ToolProcess a(round % 2 ? second : first);
        ToolProcess b(round % 2 ? first : second);
        codes[0] = a.Wait();
        codes[1] = b.Wait();
      }
      for (const int code : codes) EXPECT_TRUE(code == 0 || code == 1) << what << ": exit code " << code;
      for (const std::string& broken : Violations(true)) ADD_FAILURE() << what << ", round " << round << ": " << broken;
    }
  }
#endif
}

}  // namespace
}  // namespace zx::test
