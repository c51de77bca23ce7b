// Handles opened by the file layer and the compound-file engine stay owned
// while memory runs out: for every allocation of an operation, in turn, that
// one allocation fails, and the process holds no more handles afterwards
// than before.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <string>

#include "platform/com_ptr.h"
#include "platform/compound/compound.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tests/boundary/allocation_sweep.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

// The handles the process holds now.
long OpenHandles() {
#if defined(_WIN32)
  // One by one (GetProcessHandleCount answers 0 under Wine), up to a long
  // run of free values past the last one in use: handles take the lowest
  // free values.
  long count = 0;
  int freeRun = 0;
  for (ULONG_PTR value = 4; freeRun < 1024; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
      freeRun = 0;
    } else {
      ++freeRun;
    }
  }
  return count;
#else
  long count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
#endif
}

class HandleTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // A folder of the test's own: the scratch folder may be shared between tests.
    folder_ = ScratchFolder() + "\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(files_.MakeFolder(folder_));
    for (const char* name : {"One.txt", "Two.txt", "Three.txt"}) {
      auto writer = files_.OpenWrite(folder_ + "\\" + name);
      ASSERT_TRUE(writer);
      ASSERT_TRUE(writer->Write("text", 4));
      ASSERT_TRUE(writer->Finish());
    }
  }

  // Runs the operation with each of its allocations failing in turn; what
  // it throws is let go, the handles must not be.
  void Sweep(const char* what, const std::function<void()>& operation) {
    SCOPED_TRACE(what);
    operation();  // whatever is made once (a cache, a folder) is made now
    const long before = OpenHandles();
    for (long n = 1;; ++n) {
      FailAllocation(n);
      try {
        operation();
      } catch (const std::bad_alloc&) {
      }
      const bool failed = Disarm();
      ASSERT_EQ(OpenHandles(), before) << "after failing allocation " << n;
      if (!failed) {
        EXPECT_GT(n, 1) << "no allocation";
        return;
      }
    }
  }

  platform::FileSystem& files_ = platform::SystemFileSystem();
  std::string folder_;
};

TEST_F(HandleTest, FileOperationsKeepNoHandleWhenMemoryRunsOut) {
  Sweep("reading a file", [&] {
    auto reader = files_.OpenRead(folder_ + "\\One.txt");
    char buffer[8];
    std::size_t done = 0;
    if (reader) reader->Read(buffer, sizeof buffer, &done);
  });
  Sweep("writing a file", [&] {
    auto writer = files_.OpenWrite(folder_ + "\\Written.txt");
    if (writer) writer->Write("x", 1) && writer->Finish();
  });
  Sweep("listing a folder", [&] { files_.ListFolder(folder_ + "\\*.*"); });
  // A name spelled in another case is looked up in its folder's listing.
  Sweep("a path found without regard to case", [&] { files_.FileExists(folder_ + "\\THREE.TXT"); });
  Sweep("copying a file", [&] { files_.CopyOneFile(folder_ + "\\Two.txt", folder_ + "\\Copy.txt", false); });
}

TEST_F(HandleTest, CompoundFilesKeepNoHandleWhenMemoryRunsOut) {
  const std::string path = ScratchFolderNative() +
                           (ScratchFolderNative().find('\\') != std::string::npos ? "\\handles.cfb" : "/handles.cfb");
  constexpr DWORD kCreateMode = 0x1012;  // STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE
  constexpr DWORD kReadMode = 0x10;      // STGM_SHARE_EXCLUSIVE | STGM_READ
  Sweep("creating a compound file", [&] {
    ComPtr<IStorage> storage;
    compound::CreateDocfile(path, kCreateMode, storage.Put());
  });
  Sweep("opening a compound file", [&] {
    ComPtr<IStorage> storage;
    compound::OpenStorage(path, kReadMode, storage.Put());
  });
}

// The registry's calls answer that memory ran out, as the platform's do,
// instead of throwing, and neither hand out nor keep open a key then: the
// machine's keys among them, which the Windows build keeps a list of. (The
// Linux store's keys are entries of its own, not handles of the process.)
TEST_F(HandleTest, RegistryCallsAnswerOutOfMemoryAndKeepNoKey) {
  platform::Registry& registry = platform::SystemRegistry();
  const char* const kKey = "Software\\ZxBoundary\\A key with a name longer than short strings hold";
  HKEY made = nullptr;
  ASSERT_EQ(registry.CreateKey(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
            ERROR_SUCCESS);
  const std::string value = "a value longer than any string kept inside the string object";
  HKEY key = nullptr;
  const auto close = [&] {
    if (key) registry.CloseKey(key);
    key = nullptr;
  };
  const auto asStatus = [](LONG status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); };
  // A key the call did not open is not handed out.
  const auto handedOut = [&](LONG status) {
    if (status != ERROR_SUCCESS) {
      EXPECT_EQ(key, nullptr);
    }
    return asStatus(status);
  };
  const long before = OpenHandles();
  const Member members[] = {
      {"opening a key", [&] { return handedOut(registry.OpenKey(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key)); }, {},
       nullptr, close},
      {"creating a key",
       [&] {
         return handedOut(registry.CreateKey(made, "Made below\\Deeper", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                             nullptr));
       },
       {}, nullptr, close},
      {"writing a value",
       [&] {
         return asStatus(registry.SetValue(made, "Named value with a long name", 0, REG_SZ,
                                           reinterpret_cast<const BYTE*>(value.c_str()),
                                           static_cast<DWORD>(value.size() + 1)));
       }},
      {"reading a value",
       [&] {
         char buffer[128];
         DWORD size = sizeof buffer;
         return asStatus(registry.QueryValue(made, "Named value with a long name", nullptr, nullptr,
                                             reinterpret_cast<BYTE*>(buffer), &size));
       }},
  };
  for (const Member& member : members) SweepAllocations(member);
  EXPECT_EQ(OpenHandles(), before);
  EXPECT_EQ(registry.DeleteTree(HKEY_LOCAL_MACHINE, "Software\\ZxBoundary"), ERROR_SUCCESS);
  registry.CloseKey(made);
}

}  // namespace
}  // namespace zx::test
