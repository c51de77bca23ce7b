// Nothing is lost on a crash: a writer process is killed at random moments;
// afterwards the file is always a valid compound file holding every element
// the writer had completed, with exactly its bytes, and nothing half-written.
// Also share-exclusive access across processes. POSIX only: it forks.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/compound/compound.h"
#include "tests/support/format_checker.h"
#include "tests/compound/storage_api.h"
#include "tests/support/sandbox.h"

namespace zx::test::compound {
namespace {

std::size_t SizeOf(int i) {
  static const std::size_t sizes[] = {10, 3000, 5000, 70000, 4095, 4096, 200000, 64};
  return sizes[i % 8];
}
std::u16string StreamName(int i) { return W("s" + std::to_string(i)); }
std::u16string FolderName(int i) { return W("d" + std::to_string(i % 5)); }

// The writer: creates (or opens) the file and writes streams one after the
// other, reporting each one completed on the pipe.
[[noreturn]] void Writer(const std::string& path, bool create, int first, int pipeOut) {
  ComPtr<IStorage> root;
  if (FAILED(create ? Engine().create(path, kCreate, root.Put()) : Engine().open(path, kWrite, root.Put()))) _exit(3);
  ComPtr<IStorage> folders[5];
  for (int f = 0; f < 5; ++f) {
    const std::u16string name = FolderName(f);
    if (FAILED(root->OpenStorage(O(name), nullptr, kWrite, nullptr, 0, folders[f].Put())) &&
        FAILED(root->CreateStorage(O(name), kCreate, 0, 0, folders[f].Put())))
      _exit(4);
  }
  for (int i = first; i < first + 400; ++i) {
    // Overwrites an older stream now and then: its old bytes or its new
    // ones, never a mix.
    if (i % 7 == 0 && i - 35 >= 0) {
      if (FAILED(WriteStream(folders[(i - 35) % 5].Get(), StreamName(i - 35), Pattern(SizeOf(i - 35), 1000 + i - 35))))
        _exit(5);
    }
    if (FAILED(WriteStream(folders[i % 5].Get(), StreamName(i), Pattern(SizeOf(i), i)))) _exit(5);
    if (write(pipeOut, &i, sizeof i) != sizeof i) _exit(6);
  }
  _exit(0);
}

struct Outcome {
  int completed = -1;  // last element the writer reported
  bool finished = false;
};

Outcome RunAndKill(const std::string& path, bool create, int first, std::chrono::microseconds after) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    Writer(path, create, first, fds[1]);
  }
  close(fds[1]);
  // Waits until the moment chosen (or the writer's end), then kills it.
  const auto deadline = std::chrono::steady_clock::now() + after;
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  Outcome outcome;
  outcome.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  int done;
  while (read(fds[0], &done, sizeof done) == sizeof done) outcome.completed = done;
  close(fds[0]);
  return outcome;
}

// Every stream up to `completed` is there with its bytes (the original or the
// rewritten ones); past it, a stream is either whole or missing, and once
// one is missing none after it is there.
void Verify(const std::string& path, int first, const Outcome& outcome, const std::string& trial) {
  const FormatReport report = CheckFormat(ReadFileBytes(Native(path)));
  ASSERT_TRUE(report.ok()) << trial << "\n" << report.Text();
  ComPtr<IStorage> root;
  ASSERT_EQ(Engine().open(path, kRead, root.Put()), S_OK) << trial;
  bool gap = false;
  for (int i = 0; i < first + 400; ++i) {
    ComPtr<IStorage> folder;
    std::vector<std::uint8_t> bytes;
    HRESULT hr = root->OpenStorage(O(FolderName(i)), nullptr, kRead, nullptr, 0, folder.Put());
    if (SUCCEEDED(hr)) bytes = ReadStream(folder.Get(), StreamName(i), &hr);
    const bool present = SUCCEEDED(hr);
    if (i <= outcome.completed) {
      ASSERT_TRUE(present) << trial << ": completed stream " << i << " lost";
    }
    if (i >= first) {
      if (!present) gap = true;
      ASSERT_FALSE(present && gap) << trial << ": stream " << i << " after a missing one";
    }
    if (present) {
      ASSERT_TRUE(bytes == Pattern(SizeOf(i), i) || bytes == Pattern(SizeOf(i), 1000 + i))
          << trial << ": stream " << i << " has wrong bytes (" << bytes.size() << ")";
    }
  }
}

TEST(CrashSafety, KilledWritersLeaveAValidFileWithEveryCompletedElement) {
  std::mt19937 random(20261222);
  int killedMidway = 0;
  for (int trial = 0; trial < 24; ++trial) {
    const std::string path = NewPath("crash");
    // Odd trials add to a file written before, opened for writing.
    const bool create = trial % 2 == 0;
    int first = 0;
    if (!create) {
      const Outcome before = RunAndKill(path, true, 0, std::chrono::seconds(30));
      ASSERT_TRUE(before.finished);
      first = 400;
    }
    const auto after = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 150000)(random));
    const Outcome outcome = RunAndKill(path, create, first, after);
    if (!outcome.finished && outcome.completed >= first) ++killedMidway;
    if (create && outcome.completed < 0) {
      // Killed before the file was made or its first element written: a
      // valid empty file or none.
      if (ReadFileBytes(Native(path)).empty()) continue;
    }
    Verify(path, first, outcome, "trial " + std::to_string(trial) + " after " + std::to_string(after.count()) + "us");
  }
  EXPECT_GE(killedMidway, 6) << "too few writers were killed while writing";
}

// Replacing a file with 0x1012 leaves the old file whole until the new one
// takes its name: afterwards the file is the old one, byte for byte, or the
// new one with every element its writer completed.
TEST(CrashSafety, ReplacingAFileKeepsTheOldOneUntilTheNewIsInPlace) {
  std::mt19937 random(7);
  int replaced = 0;
  for (int trial = 0; trial < 10; ++trial) {
    const std::string path = NewPath("replace");
    // The old file differs from every file the second writer makes: its
    // streams are numbered from 400.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunAndKill(path, true, 400, std::chrono::seconds(30)).finished);
    // Kills spread over the time a whole write takes on this machine now,
    // however loaded; the last trial lets the writer finish.
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const std::vector<std::uint8_t> old = ReadFileBytes(Native(path));
    const int spread = static_cast<int>(std::max<long long>(3000, whole.count() * 3 / 2));
    const auto after = trial == 9 ? std::chrono::microseconds(std::chrono::seconds(30))
                                  : std::chrono::microseconds(std::uniform_int_distribution<int>(0, spread)(random));
    const Outcome outcome = RunAndKill(path, true, 0, after);
    const std::string label = "trial " + std::to_string(trial) + " after " + std::to_string(after.count()) + "us";
    if (ReadFileBytes(Native(path)) == old) {
      // Only a writer that never got its new file in place leaves the old one.
      EXPECT_LT(outcome.completed, 0) << label << ": the old file is back after the new one took its name";
      continue;
    }
    ++replaced;
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().open(path, kRead, root.Put()), S_OK) << label;
    for (const Child& child : List(root.Get())) {
      ComPtr<IStorage> folder;
      ASSERT_EQ(root->OpenStorage(O(child.name), nullptr, kRead, nullptr, 0, folder.Put()), S_OK);
      for (const Child& stream : List(folder.Get()))
        EXPECT_LT(std::stoi(std::string(stream.name.begin() + 1, stream.name.end())), 400)
            << label << ": an element of the old file in the new one";
    }
    root.Reset();
    Verify(path, 0, outcome, label);
  }
  EXPECT_GT(replaced, 0) << "no writer got its new file in place";
}

// A new file written whole (an archive being saved) keeps the empty state it
// was made in, on disk, through every release, and takes its new state in
// one step at Commit; its tables are then written once. A writer killed
// before that leaves a valid empty file, never a part of the elements.
TEST(CrashSafety, AFileThatCommitsWhenAskedChangesOnDiskOnlyAtCommit) {
  const std::string path = NewPath("whole");
  ComPtr<IStorage> root;
  ASSERT_EQ(zx::compound::CreateDocfile(Native(path), kCreate, root.Put(), {}, 3,
                                        zx::compound::CommitPoints::kWhenAsked),
            S_OK);
  const std::vector<std::uint8_t> made = ReadFileBytes(Native(path));
  {
    ComPtr<IStorage> folder;
    ASSERT_EQ(root->CreateStorage(O(u"d"), kCreate, 0, 0, folder.Put()), S_OK);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(WriteStream(folder.Get(), StreamName(i), Pattern(SizeOf(i), i)), S_OK);
    ASSERT_EQ(folder->DestroyElement(O(StreamName(3))), S_OK);
  }
  // Every element released: the header is still the one the file was made
  // with, and the file reads as the empty file it was.
  const std::vector<std::uint8_t> released = ReadFileBytes(Native(path));
  ASSERT_GE(released.size(), 512u);
  EXPECT_TRUE(std::equal(made.begin(), made.begin() + 512, released.begin()));
  {
    const FormatReport report = CheckFormat(released);
    EXPECT_TRUE(report.ok()) << report.Text();
    ComPtr<IStorage> before;
    ASSERT_EQ(zx::compound::OpenImage(released.data(), released.size(), before.Put()), S_OK);
    EXPECT_TRUE(List(before.Get()).empty());
  }
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  const std::vector<std::uint8_t> committed = ReadFileBytes(Native(path));
  const FormatReport report = CheckFormat(committed);
  ASSERT_TRUE(report.ok()) << report.Text();
  ComPtr<IStorage> after;
  ASSERT_EQ(zx::compound::OpenImage(committed.data(), committed.size(), after.Put()), S_OK);
  ComPtr<IStorage> folder;
  ASSERT_EQ(after->OpenStorage(O(u"d"), nullptr, kRead, nullptr, 0, folder.Put()), S_OK);
  EXPECT_EQ(List(folder.Get()).size(), 39u);
  for (int i = 0; i < 40; ++i) {
    HRESULT status = S_OK;
    const std::vector<std::uint8_t> bytes = ReadStream(folder.Get(), StreamName(i), &status);
    if (i == 3) {
      EXPECT_EQ(status, STG_E_FILENOTFOUND);
    } else {
      EXPECT_EQ(status, S_OK) << i;
      EXPECT_EQ(bytes, Pattern(SizeOf(i), i)) << i;
    }
  }
}

TEST(ProcessSharing, AFileOpenInAnotherProcessCannotBeOpened) {
  const std::string path = NewPath("shared");
  {
    ComPtr<IStorage> root;
    ASSERT_EQ(Engine().create(path, kCreate, root.Put()), S_OK);
  }
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  if (child == 0) {
    ComPtr<IStorage> root;
    const char ok = SUCCEEDED(Engine().open(path, kRead, root.Put())) ? 1 : 0;
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    char go;
    if (read(release[0], &go, 1) != 1) _exit(2);
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 1);
  ComPtr<IStorage> root;
  EXPECT_EQ(Engine().open(path, kRead, root.Put()), STG_E_SHAREVIOLATION);
  EXPECT_EQ(Engine().open(path, kWrite, root.Put()), STG_E_SHAREVIOLATION);
  EXPECT_EQ(Engine().create(path, kCreate, root.Put()), E_FAIL);
  const char go = 1;
  ASSERT_EQ(write(release[1], &go, 1), 1);
  int status;
  waitpid(child, &status, 0);
  EXPECT_EQ(Engine().open(path, kWrite, root.Put()), S_OK);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

}  // namespace
}  // namespace zx::test::compound

#endif
