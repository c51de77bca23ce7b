// The machine-wide lock of the operations that change bases: another
// process waits while it is held, another thread of the same process too,
// and the thread holding it may take it again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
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

// The tool's own machine holds an installed system while one lives, so that
// the tool's catalogue commands go on to the lock: the sandbox's on Linux,
// the prefix's under Wine, where one already there is left as it is.
class SystemForTheTool {
 public:
  SystemForTheTool() {
    if (ToolProcess({"list"}).Wait() == 0) return;
    Import("install.reg", "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Zerode6DO\\Directions]\r\n\"EdBasePath\"=\"" +
                              Escaped(ScratchFolder() + "\\EDBase") + "\"\r\n");
    installed_ = true;
  }
  ~SystemForTheTool() {
    if (installed_) Import("uninstall.reg", "[-HKEY_LOCAL_MACHINE\\Software\\Corvane\\Zerode6DO]\r\n");
  }

 private:
  static std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
  }
  static void Import(const std::string& name, const std::string& keys) {
    const std::string path = ScratchFolderNative() + "/" + name;
    std::ofstream(path, std::ios::binary) << "REGEDIT4\r\n\r\n" << keys;
    EXPECT_EQ(ToolProcess({"reg", "import", path}).Wait(), 0) << name;
  }
  bool installed_ = false;
};

TEST(BasesLockTest, AnotherProcessWaitsUntilTheLockIsReleased) {
  FreshMachine();
  SystemForTheTool system;
  std::unique_ptr<ToolProcess> tool;
  {
    platform::BasesLock lock;
    ASSERT_EQ(lock.Status(), S_OK);
    // Removing the system base takes the lock before it is refused, and
    // changes nothing wherever the tool runs.
    tool = std::make_unique<ToolProcess>(std::vector<std::string>{"remove", "0"});
    ASSERT_TRUE(tool->Started());
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(tool->Ended()) << "the tool went on while the lock was held";
  }
  EXPECT_EQ(tool->Wait(), 1);
}

TEST(BasesLockTest, TheToolTellsOfItsWaitAndGoesOn) {
  FreshMachine();
  SystemForTheTool system;
  const std::string notice = "waiting for another program's change to the bases";
  std::unique_ptr<ToolProcess> tool;
  {
    platform::BasesLock lock;
    ASSERT_EQ(lock.Status(), S_OK);
    tool = std::make_unique<ToolProcess>(std::vector<std::string>{"remove", "0"}, std::string(), true);
    ASSERT_TRUE(tool->Started());
    // Read until the tool has said it: it is waiting, and still running.
    const std::string said = tool->ErrorsUntil(notice);
    EXPECT_NE(said.find(notice), std::string::npos) << said;
    EXPECT_FALSE(tool->Ended()) << "the tool went on while the lock was held";
  }
  // Released, it goes on: the system base is refused as ever.
  const std::string rest = tool->ErrorsToEnd();
  EXPECT_EQ(tool->Wait(), 1) << rest;
  EXPECT_EQ(rest.find(notice), std::string::npos) << "told once";
}

TEST(BasesLockTest, EveryLocalUserCanTakeIt) {
  FreshMachine();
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

TEST(BasesLockTest, TheHoldingThreadTakesItAgainAndOthersWait) {
  FreshMachine();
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
