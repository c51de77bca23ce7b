// The machine-wide lock of the operations that change bases: another
// process waits while it is held, another thread of the same process too,
// and the thread holding it may take it again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#if defined(_WIN32)
#include "platform/com.h"

#include <aclapi.h>
#else
#include <sys/stat.h>
#endif

#include "platform/bases_lock.h"
#include "tests/support/sandbox.h"
#include "tests/support/tool_process.h"

namespace zx::test {
namespace {

using namespace std::chrono_literals;

// A machine on which the tool's catalogue commands go on to the lock: the
// tool's own machine (the sandbox's on Linux, the prefix's under Wine) holds
// an installed system for the test.
class BasesLockTest : public ToolMachine<> {
 protected:
  void SetUp() override { FreshMachine(); }
  void TearDown() override {
    if (installed_) EmptyMachine();
  }
  void InstallSystemForTheTool() {
    ExpectEmptyMachine();
    if (HasFatalFailure()) return;
    installed_ = true;
    ImportKeys("install.reg", "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Zerode6DO\\Directions]\r\n\"EdBasePath\"=" +
                                  RegString(ScratchFolder() + "\\EDBase") + "\r\n");
  }

 private:
  bool installed_ = false;
};

const std::string kNotice = "waiting for another program's change to the bases";

TEST_F(BasesLockTest, AnotherProcessWaitsUntilTheLockIsReleased) {
  ASSERT_NO_FATAL_FAILURE(InstallSystemForTheTool());
  std::unique_ptr<ToolProcess> tool;
  {
    platform::BasesLock lock;
    ASSERT_EQ(lock.Status(), S_OK);
    // Removing the system base takes the lock before it is refused, and
    // changes nothing wherever the tool runs. The tool's notice, given once
    // it has waited a while, shows it waiting; by then it has said nothing
    // else and has not ended.
    tool = std::make_unique<ToolProcess>(std::vector<std::string>{"remove", "0"}, std::string(), true);
    ASSERT_TRUE(tool->Started());
    const std::string said = tool->ErrorsUntil(kNotice);
    ASSERT_NE(said.find(kNotice), std::string::npos) << said;
    EXPECT_EQ(said.substr(said.find(kNotice) + kNotice.size()).find_first_not_of(".\r\n"), std::string::npos)
        << "the tool went on while the lock was held: " << said;
    EXPECT_FALSE(tool->Ended()) << "the tool went on while the lock was held";
  }
  // Released, it goes on to the refusal.
  const std::string rest = tool->ErrorsToEnd();
  EXPECT_EQ(tool->Wait(), 1) << rest;
  EXPECT_FALSE(rest.empty()) << "the tool said nothing after its wait";
}

TEST_F(BasesLockTest, TheToolTellsOfItsWaitAndGoesOn) {
  ASSERT_NO_FATAL_FAILURE(InstallSystemForTheTool());
  std::unique_ptr<ToolProcess> tool;
  {
    platform::BasesLock lock;
    ASSERT_EQ(lock.Status(), S_OK);
    tool = std::make_unique<ToolProcess>(std::vector<std::string>{"remove", "0"}, std::string(), true);
    ASSERT_TRUE(tool->Started());
    // Read until the tool has said it: it is waiting, and still running.
    const std::string said = tool->ErrorsUntil(kNotice);
    EXPECT_NE(said.find(kNotice), std::string::npos) << said;
    EXPECT_FALSE(tool->Ended()) << "the tool went on while the lock was held";
  }
  // Released, it goes on: the system base is refused as ever.
  const std::string rest = tool->ErrorsToEnd();
  EXPECT_EQ(tool->Wait(), 1) << rest;
  EXPECT_EQ(rest.find(kNotice), std::string::npos) << "told once";
}

TEST_F(BasesLockTest, EveryLocalUserCanTakeIt) {
  platform::BasesLock lock;
  ASSERT_EQ(lock.Status(), S_OK);
#if defined(_WIN32)
  // The mutex's descriptor lets every authenticated user wait on it and
  // release it, whoever made it.
  HANDLE mutex = OpenMutexA(READ_CONTROL, FALSE, "Global\\ZexEDBases.Bases");
  ASSERT_TRUE(mutex);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(mutex, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor),
            ERROR_SUCCESS);
  CloseHandle(mutex);
  ASSERT_TRUE(dacl);
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID users = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &users));
  DWORD granted = 0;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && EqualSid(&allowed->SidStart, users))
      granted |= allowed->Mask;
  }
  FreeSid(users);
  LocalFree(descriptor);
  EXPECT_EQ(granted & (SYNCHRONIZE | MUTEX_MODIFY_STATE), static_cast<DWORD>(SYNCHRONIZE | MUTEX_MODIFY_STATE));
#else
  // The lock file can be opened for reading by every user, and a file
  // opened for reading takes the lock.
  struct stat status {};
  ASSERT_EQ(stat((platform::Root() + "/bases.lock").c_str(), &status), 0);
  EXPECT_NE(status.st_mode & S_IROTH, 0u);
#endif
}

TEST_F(BasesLockTest, TheHoldingThreadTakesItAgainAndOthersWait) {
  std::atomic<bool> taken{false};
  std::thread other;
  {
    platform::BasesLock outer;
    ASSERT_EQ(outer.Status(), S_OK);
    {
      platform::BasesLock inner;
      EXPECT_EQ(inner.Status(), S_OK);
    }
    other = std::thread([&] {
      platform::BasesLock lock;
      taken = lock.Status() == S_OK;
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(taken) << "another thread took the lock while it was held";
  }
  other.join();
  EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace zx::test
