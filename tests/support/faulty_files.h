// A file system for tests that passes every call on to another one except the
// calls it is told to fail: the n-th call of one kind, or every call on a
// path that contains a given text. Failing calls change nothing on disk and
// leave the given status as the last error. Calls of each kind are counted.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace zx::test {

enum class FileCall { MakeFolder, RemoveFolder, RemoveFile, CopyOneFile, ListFolder, OpenRead, OpenWrite };
constexpr std::size_t kFileCallKinds = 7;

class FaultyFiles final : public platform::FileSystem {
 public:
  static constexpr int kEveryCall = -1;

  explicit FaultyFiles(platform::FileSystem& inner = platform::SystemFileSystem()) : inner_(inner) {}

  // The n-th call of this kind from now on (1: the next one) fails with
  // `status`, and so do the `times` - 1 calls after it (kEveryCall: all).
  void FailCall(FileCall call, int nth, DWORD status, int times = 1);
  // Every call of any kind on a path containing `text` (case ignored) fails.
  void RefusePath(const std::string& text, DWORD status = ERROR_ACCESS_DENIED);
  void ClearFaults();
  // Files opened from now on fail every read or write past their first
  // `bytes` bytes (a full disk, a failing medium); kEveryCall lifts it.
  void LimitTransfers(long long bytes) { transferLimit_ = bytes; }

  int Calls(FileCall call) const { return calls_[static_cast<std::size_t>(call)]; }
  int InjectedFailures() const { return injected_; }

  bool MakeFolder(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  bool CopyOneFile(const std::string& from, const std::string& to, bool failIfExists) override;
  std::vector<platform::FolderEntry> ListFolder(const std::string& pattern) override;
  std::unique_ptr<platform::FileReader> OpenRead(const std::string& path) override;
  std::unique_ptr<platform::FileWriter> OpenWrite(const std::string& path) override;
  bool MoveEntry(const std::string& from, const std::string& to) override { return inner_.MoveEntry(from, to); }
  bool FileExists(const std::string& path) override { return inner_.FileExists(path); }
  bool FolderExists(const std::string& path) override { return inner_.FolderExists(path); }
  DWORD LastError() const override { return injectedError_ ? lastError_ : inner_.LastError(); }

 private:
  struct CallFault {
    FileCall call;
    int skip;
    int times;
    DWORD status;
  };
  struct PathFault {
    std::string text;  // lower case
    DWORD status;
  };

  // Counts the call; true (with the status kept) when it must fail.
  bool Fault(FileCall call, const std::string& path, const std::string& other = std::string());

  platform::FileSystem& inner_;
  std::array<int, kFileCallKinds> calls_{};
  int injected_ = 0;
  bool injectedError_ = false;
  DWORD lastError_ = ERROR_SUCCESS;
  std::vector<CallFault> callFaults_;
  std::vector<PathFault> pathFaults_;
  long long transferLimit_ = kEveryCall;
};

}  // namespace zx::test
