// Catalogue objects on different threads side by side: each thread creates
// its own catalogue object and works only through it and what it hands out,
// while the machine-wide edit lock keeps their writes apart. Nothing either
// thread made or kept is lost, and every base is listed whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/activation.h"
#include "platform/bstr.h"
#include "platform/variant.h"
#include "tests/support/edit_machine.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"

namespace zx::test {
namespace {

constexpr int kBasesPerThread = 12;

// What one thread did, told to the main thread (assertions are made there:
// GoogleTest's are not thread-safe on every build).
struct Outcome {
  std::vector<std::string> problems;
  std::vector<std::string> kept;  // names of the bases the thread left
};

std::string Hex(HRESULT status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
  return text;
}

// Adds bases, renames each, and removes every other one, through its own
// catalogue object made on this thread.
void EditOnItsOwn(int thread, std::atomic<int>& ready, Outcome& outcome) {
  platform::Apartment apartment;
  ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
  if (!catalogue) {
    outcome.problems.push_back("no catalogue");
    return;
  }
  Bstr user("editor" + std::to_string(thread));
  if (catalogue->SetEditMode(user.Get(), 1) != S_OK) outcome.problems.push_back("no edit mode");
  // Both threads start their edits together.
  ready.fetch_add(1);
  while (ready.load() < 2) std::this_thread::yield();
  for (int i = 0; i < kBasesPerThread; ++i) {
    const std::string made = "T" + std::to_string(thread) + "-" + std::to_string(i);
    Bstr name(made);
    ComPtr<IUnknown> unknown;
    const HRESULT added = catalogue->AddBase(name.Get(), i % 2, unknown.Put());
    ComPtr<IEDBase> base = As<IEDBase>(unknown.Get());
    if (added != S_OK || !base) {
      outcome.problems.push_back("add " + made + ": " + Hex(added));
      continue;
    }
    const std::string renamed = "R" + std::to_string(thread) + "-" + std::to_string(i);
    Bstr newName(renamed);
    if (const HRESULT status = base->put_Name(newName.Get()); status != S_OK)
      outcome.problems.push_back("rename " + made + ": " + Hex(status));
    if (i % 3 == 0) {
      Variant selector = Variant::AdoptBstr(platform::ToBstr(renamed));
      if (const HRESULT status = catalogue->RemoveBase(*selector); status != S_OK)
        outcome.problems.push_back("remove " + renamed + ": " + Hex(status));
    } else {
      outcome.kept.push_back(renamed);
    }
  }
  catalogue->SetEditMode(user.Get(), 0);
}

class CatalogueThreadsTest : public EditMachine {};

TEST_F(CatalogueThreadsTest, TwoThreadsEditThroughTwoCatalogueObjectsAndLoseNothing) {
  std::atomic<int> ready{0};
  Outcome outcomes[2];
  std::thread first(EditOnItsOwn, 0, std::ref(ready), std::ref(outcomes[0]));
  std::thread second(EditOnItsOwn, 1, std::ref(ready), std::ref(outcomes[1]));
  first.join();
  second.join();

  std::vector<std::string> kept;
  for (const Outcome& outcome : outcomes) {
    EXPECT_EQ(outcome.problems, std::vector<std::string>{});
    kept.insert(kept.end(), outcome.kept.begin(), outcome.kept.end());
  }
  std::sort(kept.begin(), kept.end());

  // A new catalogue object lists every base kept, once, with its folder.
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  std::vector<std::string> listed;
  for (std::size_t i = 1; i < catalogue->State().bases.size(); ++i) {
    const catalogue::BaseRecord& base = catalogue->State().bases[i];
    listed.push_back(base.name);
    EXPECT_TRUE(FolderExists(base.basePath)) << base.name;
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, kept);
  EXPECT_EQ(kept.size(), static_cast<std::size_t>(2 * (kBasesPerThread - kBasesPerThread / 3)));
  // And the registry holds exactly those, the removed ones gone.
  const std::size_t registered =
      SubkeyNames(HKEY_LOCAL_MACHINE, kBasesKey).size() + SubkeyNames(HKEY_CURRENT_USER, kBasesKey).size();
  EXPECT_EQ(registered, kept.size());
}

}  // namespace
}  // namespace zx::test
