// Deleting a key with everything below it (the registry's DeleteTree, as
// RegDeleteTreeA with a subkey): the tree goes and nothing beside it, and a
// delete that fails answers the first failure it met. On Linux the store
// deletes a tree in one transaction: a process killed at any of its durable
// writes leaves all of the tree or none of it (a full disk: see the damaged
// store's tests).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/registry/registry_fixture.h"
#include "tests/support/faulty_registry.h"

#if !defined(_WIN32)
#include <cstdlib>
#include <filesystem>

#include "platform/platform_root.h"
#include "tests/support/kill_at_sync.h"
#endif

namespace zx::test {
namespace {

constexpr const char* kArea = "Software\\ZexedTest\\trees";

// Path -> the text of its value "name", for every key below a key.
using Contents = std::map<std::string, std::string>;

class TreeDeleteTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeTree());
  }

  // tree with three levels below it, each key with a value, beside a key
  // that stays.
  void MakeTree() {
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_CURRENT_USER, kArea, &area_));
    for (const char* path : {"tree", "tree\\a", "tree\\a\\b", "tree\\a\\b\\c", "tree\\d", "kept"}) {
      Key key;
      ASSERT_EQ(ERROR_SUCCESS, Create(area_.get(), path, &key)) << path;
      ASSERT_EQ(ERROR_SUCCESS, SetString(key.get(), "name", path)) << path;
    }
  }

  Contents Read() {
    Contents contents;
    for (const std::string& path : Tree(area_.get())) {
      Key key;
      EXPECT_EQ(ERROR_SUCCESS, Open(area_.get(), path.c_str(), &key, KEY_READ)) << path;
      char text[64] = {};
      DWORD size = sizeof text - 1;
      const LONG status = Reg().QueryValue(key.get(), "name", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
      contents[path] = status == ERROR_SUCCESS ? std::string(text) : "<" + std::to_string(status) + ">";
    }
    return contents;
  }

  static Contents Whole() {
    return {{"kept", "kept"},      {"tree", "tree"},       {"tree\\a", "tree\\a"}, {"tree\\a\\b", "tree\\a\\b"},
            {"tree\\a\\b\\c", "tree\\a\\b\\c"}, {"tree\\d", "tree\\d"}};
  }
  static Contents Gone() { return {{"kept", "kept"}}; }

  Key area_;
};

TEST_F(TreeDeleteTest, TheTreeGoesAndNothingBesideIt) {
  Key inside;
  ASSERT_EQ(ERROR_SUCCESS, Open(area_.get(), "tree\\a\\b", &inside, KEY_READ));
  ASSERT_EQ(Whole(), Read());
  EXPECT_EQ(ERROR_SUCCESS, Reg().DeleteTree(area_.get(), "TREE"));
  EXPECT_EQ(Gone(), Read());
  // A key held open below it is gone too.
  DWORD size = 0;
  EXPECT_EQ(ERROR_KEY_DELETED, Reg().QueryValue(inside.get(), "name", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().DeleteTree(area_.get(), "tree"));
  EXPECT_EQ(Gone(), Read());
}

// The form that walks the tree through the plain calls, deepest keys first:
// a call that fails ends the walk, its status is the answer, and what was
// not reached stays, the top key always among it.
TEST_F(TreeDeleteTest, AFailingDeleteAnswersItsFirstFailure) {
  struct Case {
    const char* what;
    RegistryCall call;
    int nth;
    LONG status;
  };
  const Case cases[] = {
      {"opening the tree", RegistryCall::OpenKey, 1, ERROR_ACCESS_DENIED},
      {"opening a key inside", RegistryCall::OpenKey, 3, ERROR_REGISTRY_IO_FAILED},
      {"listing a key inside", RegistryCall::EnumKey, 2, ERROR_REGISTRY_CORRUPT},
      {"the first key's deletion", RegistryCall::DeleteKey, 1, ERROR_ACCESS_DENIED},
      {"the top key's deletion", RegistryCall::DeleteKey, 4, ERROR_DISK_FULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyRegistry faulty;
    faulty.FailCall(c.call, c.nth, c.status, FaultyRegistry::kEveryCall);
    EXPECT_EQ(c.status, faulty.Registry::DeleteTree(area_.get(), "tree"));
    EXPECT_EQ(1, faulty.InjectedFailures());
    const Contents left = Read();
    EXPECT_EQ(1u, left.count("tree"));
    EXPECT_EQ(1u, left.count("kept"));
    faulty.ClearFaults();
    EXPECT_EQ(ERROR_SUCCESS, faulty.Registry::DeleteTree(area_.get(), "tree"));
    EXPECT_EQ(Gone(), Read());
    ASSERT_NO_FATAL_FAILURE(MakeTree());
  }
}

#if !defined(_WIN32)
constexpr const char* kRootVariable = "ZX_TREE_CHILD_ROOT";
constexpr const char* kFormVariable = "ZX_TREE_CHILD_FORM";

// Runs this test program again as a child that deletes the tree, killed at
// its n-th durable write; true when it was killed there, false when it
// ended by itself (with `code`).
bool DeleteInChildKilledAt(const std::string& form, long n, int* code) {
  KilledRun run = RunProgramKilledAt(
      {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
       "--gtest_filter=TreeDeleteChild.DISABLED_Delete", "--gtest_brief=1"},
      {std::string(kRootVariable) + "=" + platform::Root(), std::string(kFormVariable) + "=" + form}, n);
  *code = run.code;
  return run.killed;
}

// The child's side: the store's own tree deletion, or, to show that this
// test sees a part left, the walk through the plain calls.
TEST(TreeDeleteChild, DISABLED_Delete) {
  const char* root = std::getenv(kRootVariable);
  const char* form = std::getenv(kFormVariable);
  if (!root || !form) GTEST_SKIP() << "only run as a child of the tree deletion tests";
  platform::SetRoot(root);
  HKEY area = nullptr;
  if (Reg().OpenKey(HKEY_CURRENT_USER, kArea, 0, KEY_ALL_ACCESS, &area) != ERROR_SUCCESS) std::_Exit(10);
  platform::Registry& registry = Reg();
  const LONG status =
      std::string(form) == "walk" ? registry.Registry::DeleteTree(area, "tree") : registry.DeleteTree(area, "tree");
  // Ends without closing anything: what was committed must not depend on it.
  std::_Exit(status == ERROR_SUCCESS ? 0 : 11);
}

TEST_F(TreeDeleteTest, KilledAtAnyDurableWriteTheStoreLeavesAllOfTheTreeOrNone) {
  struct Form {
    const char* name;
    bool oneTransaction;
  };
  for (const Form form : {Form{"store", true}, Form{"walk", false}}) {
    SCOPED_TRACE(form.name);
    long kills = 0;
    long parts = 0;
    bool ended = false;
    for (long n = 1; n <= 100 && !ended; ++n) {
      int code = -1;
      const bool killed = DeleteInChildKilledAt(form.name, n, &code);
      if (!killed) {
        ASSERT_EQ(0, code) << "the child not killed at sync " << n;
        ended = true;
      }
      // As the next process finds it.
      area_.Close();
      platform::SetRoot(platform::Root());
      ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, kArea, &area_));
      const Contents left = Read();
      if (killed) {
        ++kills;
        if (left != Whole() && left != Gone()) ++parts;
        if (form.oneTransaction) {
          EXPECT_TRUE(left == Whole() || left == Gone()) << "killed at sync " << n << ", " << left.size() << " keys";
        }
        // Every run starts from the whole tree.
        ASSERT_NO_FATAL_FAILURE(MakeTree());
      } else {
        EXPECT_EQ(Gone(), left);
      }
    }
    EXPECT_TRUE(ended) << "the child was killed at every one of 100 syncs";
    EXPECT_GT(kills, 0) << "no durable write of the deletion was reached";
    // Deleted key by key, a kill between two keys leaves a part: that this
    // test sees it shows it would see the store's deletion do the same.
    if (!form.oneTransaction) {
      EXPECT_GT(parts, 0) << "no kill left a part of the walked tree";
    }
    ASSERT_NO_FATAL_FAILURE(MakeTree());
  }
}
#endif

}  // namespace
}  // namespace zx::test
