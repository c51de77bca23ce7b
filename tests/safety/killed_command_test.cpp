// The commands that read archives and users lists, and the final release
// of a catalogue in edit mode, killed at each of their durable writes in
// turn: after every kill the machine satisfies the rules of the safety
// machine (every listed base and direction whole and listed once, nothing
// another base uses deleted). One test per command, so that they run side
// by side.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/bstr.h"
#include "platform/variant.h"
#include "tests/safety/safety_machine.h"
#include "tests/support/kill_at_sync.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

// What a command needs on the fresh machine before it runs.
enum class Needs {
  kNothing,
  kArchive,           // the base "Pub" saved into the archive
  kArchiveUnlisted,   // that archive, with "Pub" removed from the machine
  kDelivered,         // that, delivered for anna into the bases folder
};

struct KilledCommand {
  const char* name;  // the test's name
  Needs needs;
  std::vector<std::string> words;  // "ARCHIVE" stands for the archive's path
};

class KilledCommandTest : public SafetyMachine, public ::testing::WithParamInterface<KilledCommand> {
 protected:
  std::string Archive() const { return ScratchFolderNative() + "/pub.zxa"; }

  std::vector<std::string> Words() const {
    std::vector<std::string> words = GetParam().words;
    for (std::string& word : words)
      if (word == "ARCHIVE") word = Archive();
    return words;
  }

#if !defined(_WIN32)
  // Runs the tool whole (never killed); its exit code.
  static int Run(const std::vector<std::string>& words) { return RunKilledAt(words, 0).code; }

  void Prepare() {
    const Needs needs = GetParam().needs;
    if (needs == Needs::kNothing) return;
    ASSERT_EQ(Run({"save", "Pub", Archive(), "--quiet"}), 0);
    if (needs == Needs::kArchive) return;
    ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
    Bstr editor("editor");
    catalogue->SetEditMode(editor.Get(), 1);
    ASSERT_EQ(catalogue->RemoveBase(*Variant::AdoptBstr(platform::ToBstr("Pub"))), S_OK);
    catalogue->SetEditMode(editor.Get(), 0);
    catalogue.Reset();
    if (needs == Needs::kArchiveUnlisted) return;
    ASSERT_EQ(Run({"deliver", Archive(), "--user", "anna"}), 0);
  }
#endif
};

TEST_P(KilledCommandTest, LeavesEveryListedBaseWhole) {
#if defined(_WIN32)
  GTEST_SKIP() << "the registry's writes are the wineserver's, out of reach of the tool's process";
#else
  const int kills = KillAtEverySync(Words(), [&] { Prepare(); });
  // A command that was never killed has tested nothing.
  EXPECT_GE(kills, 2);
#endif
}

std::string KilledCommandName(const ::testing::TestParamInfo<KilledCommand>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Commands, KilledCommandTest,
    ::testing::Values(KilledCommand{"load", Needs::kArchive, {"load", "ARCHIVE", "--user", "anna"}},
                      KilledCommand{"load_public", Needs::kArchive, {"load", "ARCHIVE", "--public", "--user", "anna"}},
                      KilledCommand{"deliver", Needs::kArchiveUnlisted, {"deliver", "ARCHIVE", "--user", "anna"}},
                      KilledCommand{"deliver_public", Needs::kArchiveUnlisted,
                                    {"deliver", "ARCHIVE", "--user", "anna", "--public"}},
                      KilledCommand{"load_user_bases", Needs::kDelivered, {"load-user-bases", "anna"}},
                      // The final release writes the edit user's entry of the users list.
                      KilledCommand{"final_release", Needs::kNothing, {"rename", "Priv", "Mine", "--user", "anna"}}),
    KilledCommandName);

}  // namespace
}  // namespace zx::test
