// The Linux registry store across processes and across reopening: what one
// process writes, the next call of another sees; what was committed is there
// after the store is opened again, also when the writer was killed.
// On Windows the registry itself provides all this.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/platform_root.h"
#include "tests/registry/registry_fixture.h"

// Exercises one store from two processes by starting this same test binary again as a child that
// runs a single disabled test. The parent creates the key "child" below Test(), the child reaches
// it as HKEY_CURRENT_USER\Software\ZexedTest\child in the same root, and two environment variables
// carry the root and the task. The child's exit code names the step that failed, so a test waits
// for it before judging the data. Reopening is imitated inside the parent by switching the
// platform root away and back, which invalidates the handles opened before.
extern char** environ;

namespace zx::test {
namespace {

constexpr const char* kChildRootVariable = "ZX_REGISTRY_CHILD_ROOT";
constexpr const char* kChildTaskVariable = "ZX_REGISTRY_CHILD_TASK";
constexpr int kChildKeys = 100;
constexpr int kRaceValues = 200;

// Runs this test program again as a child doing one task in the given root.
pid_t StartChild(const std::string& task) {
  // Must outlive the spawn call: env below holds raw pointers into these strings, not copies.
  std::vector<std::string> settings = {std::string(kChildRootVariable) + "=" + platform::Root(),
                                       std::string(kChildTaskVariable) + "=" + task};
  std::vector<char*> env;
  for (char** entry = environ; *entry; ++entry) env.push_back(*entry);
  for (std::string& setting : settings) env.push_back(setting.data());
  // posix_spawn finds the end of the environment by this null entry.
  env.push_back(nullptr);
  std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  // googletest passes over tests whose names begin with DISABLED_, which keeps the child's task
  // out of a normal run; this flag lets the filter below select it.
  std::string all = "--gtest_also_run_disabled_tests";
  std::string filter = "--gtest_filter=RegistryChild.DISABLED_Task";
  std::string quiet = "--gtest_brief=1";
  char* argv[] = {program.data(), all.data(), filter.data(), quiet.data(), nullptr};
  pid_t pid = -1;
  // Failure comes back as a nonzero return value. The -1 given instead of a pid makes the caller's
  // ASSERT_GT(child, 0) stop the test before it waits.
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, env.data()) != 0) return -1;
  return pid;
}

// Blocks until the child ends and folds both ways of ending into one number, as shells do: an exit
// code stays as it is, a signal gives 128 plus its number, so SIGKILL (9) gives 137. A failed wait
// gives -1, which matches neither.
int WaitChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Data(int i) { return "value " + std::to_string(i); }

// Gives "" for every failure, so a missing value looks like an empty one; tests for absence call
// QueryValue themselves and compare the status. The size passed is one less than the zeroed
// buffer, so the text ends in a NUL even if the stored bytes have none.
std::string ReadChildString(HKEY key, const char* name) {
  char text[64] = {};
  DWORD size = sizeof text - 1;
  if (Reg().QueryValue(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS) return "";
  return std::string(text);
}

// The child's side. It is skipped unless started by StartChild.
class RegistryChild : public RegistryTest {
 protected:
  // Replaces the fixture's setup with nothing: the child must work in the parent's root, which the
  // test body sets, on the key the parent has already made.
  void SetUp() override {}
  static int RunTask(const std::string& task);
};

// Each step that can fail returns its own code, 10 to 20, so a failed ASSERT_EQ(0,
// WaitChild(child)) in the parent shows where the child stopped. 0 means the whole task was done.
int RegistryChild::RunTask(const std::string& task) {
  Key area;
  if (Create(HKEY_CURRENT_USER, "Software\\ZexedTest\\child", &area) != ERROR_SUCCESS) return 10;
  if (task == "write") {
    for (int i = 0; i < kChildKeys; ++i) {
      Key key;
      if (Create(area.get(), ("k" + std::to_string(i)).c_str(), &key) != ERROR_SUCCESS) return 11;
      if (SetString(key.get(), "data", Data(i)) != ERROR_SUCCESS) return 12;
    }
    // The parent still holds a handle to this key and expects it to answer ERROR_KEY_DELETED
    // afterwards.
    if (Reg().DeleteKey(area.get(), "doomed") != ERROR_SUCCESS) return 13;
    return 0;
  }
  // The names c0 to c199 never meet the parent's p0 to p199, so each write adds a value and the
  // final count reveals a lost one.
  if (task == "race") {
    for (int i = 0; i < kRaceValues; ++i)
      if (SetString(area.get(), ("c" + std::to_string(i)).c_str(), Data(i)) != ERROR_SUCCESS) return 14;
    return 0;
  }
  if (task == "rewrite") {
    if (SetString(area.get(), "data", "changed") != ERROR_SUCCESS) return 17;
    if (Reg().DeleteValue(area.get(), "gone") != ERROR_SUCCESS) return 18;
    if (SetString(area.get(), "new", "added") != ERROR_SUCCESS) return 19;
    return 0;
  }
  // Ends only by a failure or by the parent's kill. Key k(i) is made before its data and before
  // k(i+1), so at most the newest key can lack its value.
  if (task == "forever") {
    for (int i = 0;; ++i) {
      Key key;
      if (Create(area.get(), ("k" + std::to_string(i)).c_str(), &key) != ERROR_SUCCESS) return 15;
      if (SetString(key.get(), "data", Data(i)) != ERROR_SUCCESS) return 16;
    }
  }
  return 20;
}

TEST_F(RegistryChild, DISABLED_Task) {
  const char* root = std::getenv(kChildRootVariable);
  const char* task = std::getenv(kChildTaskVariable);
  if (!root || !task) GTEST_SKIP() << "only run as a child of the store tests";
  // Has to come before RunTask, whose first registry call would otherwise go to a different root
  // than the parent's.
  platform::SetRoot(root);
  // Ends without closing anything: what was committed must not depend on it.
  std::_Exit(RunTask(task));
}

TEST_F(RegistryTest, WritesOfAnotherProcessAreSeenAtTheNextCall) {
  Key area;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "child", &area));
  Make(area.get(), "doomed");
  Key doomed;
  ASSERT_EQ(ERROR_SUCCESS, Open(area.get(), "doomed", &doomed));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(doomed.get(), "v", 1));
  // Lists both keys before the child runs, so that an answer remembered from here would show up as
  // a stale one below.
  EXPECT_EQ(std::vector<std::string>{"doomed"}, SubkeyNames(area.get()));
  EXPECT_EQ(std::vector<std::string>{"v"}, ValueNames(doomed.get()));

  const pid_t child = StartChild("write");
  ASSERT_GT(child, 0);
  ASSERT_EQ(0, WaitChild(child));

  std::vector<std::string> expected;
  for (int i = 0; i < kChildKeys; ++i) expected.push_back("k" + std::to_string(i));
  // Sorted as text, the order expected of SubkeyNames: k0, k1, k10, k11 and so on, with k2 after
  // k19. "doomed" is not in the list, so the comparison also proves its deletion.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, SubkeyNames(area.get()));
  Key key;
  ASSERT_EQ(ERROR_SUCCESS, Open(area.get(), "k37", &key, KEY_READ));
  EXPECT_EQ(Data(37), ReadChildString(key.get(), "data"));
  char name[32];
  DWORD length = sizeof name;
  EXPECT_EQ(ERROR_KEY_DELETED, Reg().EnumValue(doomed.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RegistryTest, ValuesReadBeforeAnotherProcessChangesThemAreReadAfresh) {
  Key area;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "child", &area));
  ASSERT_EQ(ERROR_SUCCESS, SetString(area.get(), "data", "original"));
  ASSERT_EQ(ERROR_SUCCESS, SetString(area.get(), "gone", "soon"));
  Key reader;
  // An empty subkey name opens the same key again, giving a second handle that only reads.
  ASSERT_EQ(ERROR_SUCCESS, Open(area.get(), "", &reader, KEY_READ));
  EXPECT_EQ("original", ReadChildString(reader.get(), "data"));
  EXPECT_EQ("soon", ReadChildString(reader.get(), "gone"));
  // Asks for the value while it is still missing, so that a remembered "not found" would be caught
  // once the child has added it.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().QueryValue(reader.get(), "new", nullptr, nullptr, nullptr, nullptr));

  const pid_t child = StartChild("rewrite");
  ASSERT_GT(child, 0);
  ASSERT_EQ(0, WaitChild(child));

  EXPECT_EQ("changed", ReadChildString(reader.get(), "data"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().QueryValue(reader.get(), "gone", nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ("added", ReadChildString(reader.get(), "new"));
}

TEST_F(RegistryTest, TwoProcessesWritingTheSameKeyLoseNothing) {
  Key area;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "child", &area));
  const pid_t child = StartChild("race");
  ASSERT_GT(child, 0);
  // Runs while the child may be writing to the same key; nothing coordinates the two sides, so the
  // store itself must keep their writes apart.
  for (int i = 0; i < kRaceValues; ++i)
    ASSERT_EQ(ERROR_SUCCESS, SetString(area.get(), ("p" + std::to_string(i)).c_str(), Data(i)));
  ASSERT_EQ(0, WaitChild(child));
  EXPECT_EQ(static_cast<std::size_t>(2 * kRaceValues), ValueNames(area.get()).size());
  EXPECT_EQ(Data(kRaceValues - 1), ReadChildString(area.get(), ("c" + std::to_string(kRaceValues - 1)).c_str()));
}

TEST_F(RegistryTest, KilledWriterLeavesAUsableStore) {
  Key area;
  ASSERT_EQ(ERROR_SUCCESS, Create(Test(), "child", &area));
  const pid_t child = StartChild("forever");
  ASSERT_GT(child, 0);
  // Bounds the wait: if the child fails or hangs, the loop ends after 60 seconds and the checks
  // below report it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (SubkeyNames(area.get()).size() < 50 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(child, SIGKILL);
  // Expects 137. An exit code of 15 or 16 would mean that the child had failed by itself before
  // the signal.
  EXPECT_EQ(128 + SIGKILL, WaitChild(child));

  // Reopen the store as a new process would, then check what the child made.
  const std::string root = platform::Root();
  platform::SetRoot(root + "-elsewhere");
  platform::SetRoot(root);
  // The handle from before the switch no longer works, so the key is opened again from its root.
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, "Software\\ZexedTest\\child", &area));
  const std::size_t made = SubkeyNames(area.get()).size();
  ASSERT_GE(made, 50u);
  // Keys k0..k(made-1) exist; each has its data, except perhaps the last,
  // whose value the child may not have reached.
  for (std::size_t i = 0; i + 1 < made; ++i) {
    // With made = 53 this covers k0 to k51 and leaves out k52. A gap in the numbering fails the
    // Open.
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, Open(area.get(), ("k" + std::to_string(i)).c_str(), &key, KEY_READ)) << i;
    EXPECT_EQ(Data(static_cast<int>(i)), ReadChildString(key.get(), "data")) << i;
  }
  // Reading alone would not show whether the killed writer left something behind that blocks later
  // writes.
  EXPECT_EQ(ERROR_SUCCESS, SetString(area.get(), "after", "still writable"));
  EXPECT_EQ("still writable", ReadChildString(area.get(), "after"));
}

TEST_F(RegistryTest, StoreKeepsDataAcrossReopeningAndDropsOldHandles) {
  ASSERT_EQ(ERROR_SUCCESS, SetString(Test(), "kept", "yes"));
  Key machine;
  ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZexedTest", &machine));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(machine.get(), "n", 42));
  Key classes;
  ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_CLASSES_ROOT, "ZexedTest.Class", &classes));

  const std::string root = platform::Root();
  const std::string registry = root + "/registry/";
  // Each of these roots has a database file of its own; the current user's lies in a directory,
  // named after the user.
  EXPECT_TRUE(std::filesystem::exists(registry + "HKEY_LOCAL_MACHINE.db"));
  EXPECT_TRUE(std::filesystem::exists(registry + "HKEY_CLASSES_ROOT.db"));
  EXPECT_TRUE(std::filesystem::exists(registry + "HKEY_CURRENT_USER/" + platform::CurrentUserName() + ".db"));

  platform::SetRoot(root + "-elsewhere");
  DWORD size = 0;
  EXPECT_EQ(ERROR_INVALID_HANDLE, Reg().QueryValue(machine.get(), "n", nullptr, nullptr, nullptr, &size));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "Software\\ZexedTest"));
  platform::SetRoot(root);
  // Coming back to the first root does not revive its old handles; they stay invalid for good.
  EXPECT_EQ(ERROR_INVALID_HANDLE, Reg().QueryValue(machine.get(), "n", nullptr, nullptr, nullptr, &size));
  // release() takes the dead handle out of its owner, so that the refusal can be checked here and
  // the variable used again below.
  EXPECT_EQ(ERROR_INVALID_HANDLE, Reg().CloseKey(machine.release()));
  classes.release();

  Key user;
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, "Software\\ZexedTest", &user, KEY_READ));
  EXPECT_EQ("yes", ReadChildString(user.get(), "kept"));
  // Written in lower case on purpose: the key was created as SOFTWARE\ZexedTest, and lookup must
  // ignore case.
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, "software\\zexedtest", &machine, KEY_READ));
  EXPECT_EQ(42u, GetDword(machine.get(), "n"));
  EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "zexedtest.class"));
  std::error_code ignored;
  // The error_code overload does not report a failed removal by throwing, so cleanup cannot fail
  // the test.
  std::filesystem::remove_all(root + "-elsewhere", ignored);
}

}  // namespace
}  // namespace zx::test

#endif  // !_WIN32
