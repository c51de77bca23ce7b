// The sharing rule between processes: a file that another process holds
// open for writing cannot be opened, and one it reads can only be read.
// Windows enforces this itself; the Linux build's locks are tested here.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "tests/files/files_test_support.h"

namespace zx::test {
namespace {

// A child process that holds path open (for writing or reading) until it is
// told to let go.
class Holder {
 public:
  Holder(const std::string& path, bool write) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      platform::FileSystem& fs = platform::SystemFileSystem();
      std::unique_ptr<platform::FileWriter> writer;
      std::unique_ptr<platform::FileReader> reader;
      if (write) writer = fs.OpenWrite(path);
      else reader = fs.OpenRead(path);
      const char held = (writer || reader) ? 'y' : 'n';
      if (::write(ready_[1], &held, 1) != 1) _exit(2);
      char ignored;
      if (::read(release_[0], &ignored, 1) < 0) _exit(2);
      _exit(0);
    }
    char held = 'n';
    if (::read(ready_[0], &held, 1) == 1) holding_ = held == 'y';
  }
  ~Holder() {
    if (pid_ > 0) {
      const char go = 'g';
      if (::write(release_[1], &go, 1) != 1) kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    for (int fd : {ready_[0], ready_[1], release_[0], release_[1]})
      if (fd >= 0) close(fd);
  }
  bool Holding() const { return holding_; }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool holding_ = false;
};

TEST_F(FilesTest, AnotherProcessWriting) {
  WriteFile(At("shared"), "before");
  {
    Holder writer(At("shared"), true);
    ASSERT_TRUE(writer.Holding());
    EXPECT_FALSE(fs().OpenRead(At("shared")));
    EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(fs().OpenWrite(At("shared")));
    EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(fs().RemoveFile(At("shared")));
    EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_TRUE(fs().OpenRead(At("shared")));
}

TEST_F(FilesTest, AnotherProcessReading) {
  WriteFile(At("shared"), "content");
  {
    Holder reader(At("shared"), false);
    ASSERT_TRUE(reader.Holding());
    EXPECT_EQ(ReadFile(At("shared")), "content");
    EXPECT_FALSE(fs().OpenWrite(At("shared")));
    EXPECT_EQ(fs().LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(fs().CopyOneFile(At("shared"), At("shared"), false));
  }
  EXPECT_TRUE(fs().OpenWrite(At("shared")));
}

}  // namespace
}  // namespace zx::test

#endif
