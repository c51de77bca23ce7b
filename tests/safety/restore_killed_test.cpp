// A restore of a machine's backup, killed at each of its durable writes in
// turn: besides the rules of the safety machine, every listed base of the
// backup's identifiers is either the one that was there before (when
// replacing) or the backup's, whole (name, root, directions and every file),
// never a mix; once the restore completes, every base is the backup's. One
// test per way of restoring, so that they run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/bstr.h"
#include "platform/files.h"
#include "platform/variant.h"
#include "tests/safety/safety_machine.h"
#include "tests/support/edit_machine.h"
#include "tests/support/kill_at_sync.h"
#include "tests/support/registry_seed.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

#if !defined(_WIN32)
// A listed base as a client sees it: what a restore must bring back whole.
struct BaseState {
  std::string name;
  std::int32_t isPublic = 0;
  std::vector<std::string> prefixes;          // of its directions, sorted
  std::map<std::string, std::string> files;  // below its folder, by the path inside it
  bool operator==(const BaseState&) const = default;
};

// Every listed base by its identifier; a base listed twice is a failure.
std::map<std::string, BaseState> ListedBases(const std::string& when) {
  ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
  std::map<std::string, BaseState> bases;
  const catalogue::Catalogue& state = catalogue->State();
  for (std::size_t at = 1; at < state.bases.size(); ++at) {
    const catalogue::BaseRecord& record = state.bases[at];
    BaseState base{record.name, record.isPublic, {}, {}};
    for (const catalogue::DirectionRecord& direction : record.directions) base.prefixes.push_back(direction.prefix);
    std::sort(base.prefixes.begin(), base.prefixes.end());
    if (!record.basePath.empty()) base.files = FilesBelow(record.basePath);
    if (!bases.emplace(record.uuid, base).second) ADD_FAILURE() << when << ": " << record.uuid << " is listed twice";
  }
  return bases;
}
#endif

// How the backup of the seeded machine is restored.
enum class Onto {
  kEmptied,  // the machine without its two bases
  kEdited,   // the machine with both bases changed since, with --replace
};

struct KilledRestore {
  const char* name;  // the test's name
  Onto onto;
};

class RestoreKilledTest : public SafetyMachine, public ::testing::WithParamInterface<KilledRestore> {};

TEST_P(RestoreKilledTest, ListsNoBaseHalfRestored) {
#if defined(_WIN32)
  GTEST_SKIP() << "the registry's writes are the wineserver's, out of reach of the tool's process";
#else
  const std::string backup = ScratchFolderNative() + "/machine.zxb";
  ASSERT_EQ(RunKilledAt({"backup", backup, "--quiet"}, 0).code, 0);
  std::string bytes;
  {
    std::ifstream in(backup, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(bytes.empty());
  const std::map<std::string, BaseState> saved = ListedBases("backed up");
  ASSERT_EQ(saved.size(), 2u);

  const bool replacing = GetParam().onto == Onto::kEdited;
  std::map<std::string, BaseState> before;
  const auto prepare = [&] {
    std::ofstream(backup, std::ios::binary | std::ios::trunc) << bytes;
    if (replacing) {
      WriteFile(FolderOf(kPublicBase) + "\\er\\local.txt", "edited since");
      SetString(HKEY_CURRENT_USER, "SOFTWARE\\Corvane\\ZEXT6\\Zext ED\\Bases\\" + kPrivateBase, "NAME", "Edited");
      before = ListedBases("edited");
      ASSERT_EQ(before.size(), 2u);
      ASSERT_FALSE(before == saved);
      return;
    }
    ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
    Bstr editor("editor");
    catalogue->SetEditMode(editor.Get(), 1);
    ASSERT_EQ(catalogue->RemoveBase(*Variant::I4(2)), S_OK);
    ASSERT_EQ(catalogue->RemoveBase(*Variant::I4(1)), S_OK);
    catalogue->SetEditMode(editor.Get(), 0);
    catalogue.Reset();
    before = ListedBases("emptied");
    ASSERT_TRUE(before.empty());
  };
  const auto inspect = [&](const std::string& when, bool completed) {
    const std::map<std::string, BaseState> now = ListedBases(when);
    for (const auto& [uuid, base] : now) {
      const auto savedBase = saved.find(uuid);
      if (savedBase == saved.end()) continue;
      const auto earlier = before.find(uuid);
      const bool asBefore = !completed && earlier != before.end() && earlier->second == base;
      EXPECT_TRUE(base == savedBase->second || asBefore) << when << ": base " << uuid << " is listed half restored";
    }
    if (completed) {
      EXPECT_EQ(now.size(), saved.size()) << when;
    }
  };
  std::vector<std::string> words = {"restore", backup, "--user", "editor", "--quiet"};
  if (replacing) words.push_back("--replace");
  const int kills = KillAtEverySync(words, prepare, inspect);
  // A restore that was never killed has tested nothing.
  EXPECT_GE(kills, 4);
#endif
}

std::string KilledRestoreName(const ::testing::TestParamInfo<KilledRestore>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Ways, RestoreKilledTest,
                         ::testing::Values(KilledRestore{"into_emptied", Onto::kEmptied},
                                           KilledRestore{"replacing", Onto::kEdited}),
                         KilledRestoreName);

}  // namespace
}  // namespace zx::test
