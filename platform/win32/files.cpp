// The file layer of the Windows build: the platform's wide file calls, with
// the component's UTF-8 paths in UTF-16.
#include "platform/files.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/strings.h"
#include "platform/win32/sync_batch.h"

namespace zx::platform {
namespace {

// Like GetLastError, one status per thread, taken right after each call.
thread_local DWORD lastError = ERROR_SUCCESS;

// Must wrap the call directly, because another system call in between could replace the error.
// Success resets the status to ERROR_SUCCESS, so an old error does not linger.
bool Record(BOOL ok) {
  lastError = ok ? ERROR_SUCCESS : GetLastError();
  return ok != FALSE;
}

// A path for the wide calls. Text that is no UTF-8 names no file: the call
// is not made, and the status says why.
class WidePath {
 public:
  explicit WidePath(const std::string& path) : valid_(ToUtf16Exact(path, &wide_)) {
    if (!valid_) lastError = ERROR_NO_UNICODE_TRANSLATION;
  }
  bool Valid() const { return valid_; }
  const wchar_t* Get() const { return reinterpret_cast<const wchar_t*>(wide_.c_str()); }
  const std::u16string& Text() const { return wide_; }

 private:
  std::u16string wide_;
  bool valid_;
};

std::string Narrow(const wchar_t* text) { return FromUtf16(reinterpret_cast<const char16_t*>(text)); }

// Sole owner of a file handle, with INVALID_HANDLE_VALUE as the empty state. Close and Release
// both return to that state, so the destructor cannot close a handle twice.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  HANDLE Get() const { return h_; }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
  // Hands the handle on to a new owner.
  HANDLE Release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  // True when there was nothing to close.
  bool Close() {
    if (!Valid()) return true;
    const BOOL ok = CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return ok != FALSE;
  }

 private:
  HANDLE h_;
};

// Owns the handle it is given. The length is the one measured at opening and is not refreshed.
class Win32Reader final : public FileReader {
 public:
  Win32Reader(HANDLE h, std::uint64_t length) : h_(h), length_(length) {}
  std::uint64_t Length() const override { return length_; }
  bool Read(void* buffer, std::size_t size, std::size_t* done) override {
    DWORD got = 0;
    // ReadFile counts in 32 bits, so a larger request is shortened and the caller has to go by
    // *done. At the end of the file the read succeeds with 0 bytes.
    const DWORD want = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(size);
    const bool ok = Record(ReadFile(h_.Get(), buffer, want, &got, nullptr));
    if (done) *done = ok ? got : 0;
    return ok;
  }

 private:
  Handle h_;
  std::uint64_t length_;
};

class Win32Writer final : public FileWriter {
 public:
  // held: the path the file was opened by, when a batch flushes it (empty
  // when none does).
  Win32Writer(HANDLE h, std::u16string held) : h_(h), held_(std::move(held)) {}
  bool Write(const void* buffer, std::size_t size) override {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (size > 0) {
      const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!Record(WriteFile(h_.Get(), bytes, chunk, &written, nullptr))) return false;
      if (written == 0) return Record(FALSE);
      bytes += written;
      size -= written;
    }
    return true;
  }
  // The file was opened empty and is only written forwards: its length is
  // already where the writing ended.
  bool Finish() override {
    if (!h_.Valid()) return Record(FALSE);
    if (!Record(h_.Close())) return false;
    if (held_.empty()) return true;
    DWORD error = ERROR_SUCCESS;
    if (!files::HoldWritten(std::move(held_), &error)) return lastError = error, false;
    return true;
  }

 private:
  Handle h_;
  std::u16string held_;
};

class Win32FileSystem final : public FileSystem {
 public:
  bool MakeFolder(const std::string& path) override {
    const WidePath wide(path);
    return wide.Valid() && Record(CreateDirectoryW(wide.Get(), nullptr));
  }
  bool RemoveFolder(const std::string& path) override {
    const WidePath wide(path);
    return wide.Valid() && Record(RemoveDirectoryW(wide.Get()));
  }
  bool RemoveFile(const std::string& path) override {
    const WidePath wide(path);
    return wide.Valid() && Record(DeleteFileW(wide.Get()));
  }
  bool CopyOneFile(const std::string& from, const std::string& to, bool failIfExists) override {
    const WidePath source(from);
    const WidePath target(to);
    return source.Valid() && target.Valid() &&
           Record(CopyFileW(source.Get(), target.Get(), failIfExists ? TRUE : FALSE));
  }

  bool MoveEntry(const std::string& from, const std::string& to) override {
    const WidePath source(from);
    const WidePath target(to);
    return source.Valid() && target.Valid() && Record(MoveFileExW(source.Get(), target.Get(), MOVEFILE_WRITE_THROUGH));
  }

  std::vector<FolderEntry> ListFolder(const std::string& pattern) override {
    std::vector<FolderEntry> entries;
    const std::size_t split = pattern.find_last_of("\\/");
    const std::string prefix = split == std::string::npos ? std::string() : pattern.substr(0, split) + "\\";
    const WidePath wide(pattern);
    if (!wide.Valid()) return entries;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(wide.Get(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      lastError = GetLastError();
      return entries;
    }
    // Closed however the listing ends, running out of memory among the ways.
    struct Search {
      HANDLE handle;
      ~Search() { FindClose(handle); }
    } owner{search};
    do {
      FolderEntry entry;
      entry.name = Narrow(found.cFileName);
      entry.fullPath = prefix + entry.name;
      entry.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      entry.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    lastError = GetLastError();
    return entries;
  }

  std::unique_ptr<FileReader> OpenRead(const std::string& path) override {
    const WidePath wide(path);
    if (!wide.Valid()) return nullptr;
    Handle h(CreateFileW(wide.Get(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
    if (!Record(h.Valid())) return nullptr;
    LARGE_INTEGER size{};
    if (!Record(GetFileSizeEx(h.Get(), &size))) return nullptr;
    // The handle is handed on once its new owner is made.
    auto reader = std::make_unique<Win32Reader>(h.Get(), static_cast<std::uint64_t>(size.QuadPart));
    h.Release();
    return reader;
  }

  std::unique_ptr<FileWriter> OpenWrite(const std::string& path) override {
    const WidePath wide(path);
    if (!wide.Valid()) return nullptr;
    Handle h(CreateFileW(wide.Get(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!Record(h.Valid())) return nullptr;
    // In a batch the file is named by registry entries written after it:
    // the batch flushes it.
    auto writer = std::make_unique<Win32Writer>(h.Get(), files::InSyncBatch() ? wide.Text() : std::u16string());
    h.Release();
    return writer;
  }

  bool FileExists(const std::string& path) override {
    const WidePath wide(path);
    if (!wide.Valid()) return false;
    const DWORD attributes = GetFileAttributesW(wide.Get());
    if (!Record(attributes != INVALID_FILE_ATTRIBUTES)) return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return lastError = ERROR_FILE_NOT_FOUND, false;
    return true;
  }

  bool FolderExists(const std::string& path) override {
    const WidePath wide(path);
    if (!wide.Valid()) return false;
    const DWORD attributes = GetFileAttributesW(wide.Get());
    if (!Record(attributes != INVALID_FILE_ATTRIBUTES)) return false;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return lastError = ERROR_PATH_NOT_FOUND, false;
    return true;
  }

  // One status serves the file system, its readers and its writers on a thread, so fetch it before
  // the next file call.
  DWORD LastError() const override { return lastError; }

};

}  // namespace

void files::SetLastError(DWORD error) { lastError = error; }

FileSystem& SystemFileSystem() {
  static Win32FileSystem fileSystem;
  return fileSystem;
}

// Paths are already in the platform's form here.
std::string NativePath(const std::string& windowsPath) { return windowsPath; }

}  // namespace zx::platform
