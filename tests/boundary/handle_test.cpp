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
#include "tests/boundary/failing_allocator.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

// The handles the process holds now.
long OpenHandles() {
#if defined(_WIN32)
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return static_cast<long>(count);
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
  constexpr DWORD kCreate = 0x1012;  // STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE
  constexpr DWORD kRead = 0x10;      // STGM_SHARE_EXCLUSIVE | STGM_READ
  Sweep("creating a compound file", [&] {
    ComPtr<IStorage> storage;
    compound::CreateDocfile(path, kCreate, storage.Put());
  });
  Sweep("opening a compound file", [&] {
    ComPtr<IStorage> storage;
    compound::OpenStorage(path, kRead, storage.Put());
  });
}

}  // namespace
}  // namespace zx::test
