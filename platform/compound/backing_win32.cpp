// Files on Windows: a handle opened without sharing, so that a second open
// fails with a sharing violation as the platform's own storage does.
#if defined(_WIN32)

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/compound/backing.h"
#include "platform/compound/status.h"
#include "platform/unicode.h"

namespace zx::compound {
namespace {

// Reads and writes a file through a Win32 handle and turns failures into storage status codes.
// Open creates the handles, and a File then owns one and closes it when destroyed. Replacing a
// file fills a side file, syncs and closes it, and only then renames it over the target, so a
// failed write leaves the old contents under the target's name. Paths arrive as UTF-8 and are
// widened for the system calls.
std::wstring Wide(const std::string& path) {
  const std::u16string text = platform::unicode::Utf8ToUtf16(path);
  return std::wstring(text.begin(), text.end());
}

class File final : public Backing {
 public:
  explicit File(HANDLE handle) : handle_(handle) {}
  ~File() override { CloseHandle(handle_); }

  // Loops until size bytes have arrived or the file ends; a returned count below size means the
  // end was reached, while real failures go through Fail.
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      OVERLAPPED at{};
      // The 64-bit position is split in two halves: 0x100000010 gives Offset 0x10 and OffsetHigh
      // 1.
      at.Offset = static_cast<DWORD>(offset + done);
      at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
      // ReadFile takes a 32-bit count, so a pass asks for at most 1 GiB and a 3 GiB read needs at
      // least three.
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(handle_, static_cast<char*>(buffer) + done, want, &got, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        Fail(STG_E_READFAULT);
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }
  void WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset + done);
      at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
      DWORD put = 0;
      // A write that succeeds with zero bytes counts as a failure, since the loop would otherwise
      // never advance.
      if (!WriteFile(handle_, static_cast<const char*>(buffer) + done, want, &put, &at) || put == 0)
        Fail(GetLastError() == ERROR_DISK_FULL ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT);
      done += put;
    }
  }
  std::uint64_t Size() override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) Fail(STG_E_READFAULT);
    return static_cast<std::uint64_t>(size.QuadPart);
  }
  void SetSize(std::uint64_t size) override {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts or extends at the file pointer, so the pointer has to move first. ReadAt
    // and WriteAt pass their own offsets and do not care where it is left.
    if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) Fail(STG_E_WRITEFAULT);
  }
  void Sync() override {
    if (!FlushFileBuffers(handle_)) Fail(STG_E_WRITEFAULT);
  }

 private:
  HANDLE handle_;
};

HRESULT OpenStatus(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return STG_E_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND:
      return STG_E_PATHNOTFOUND;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return STG_E_SHAREVIOLATION;
    case ERROR_TOO_MANY_OPEN_FILES:
      return STG_E_TOOMANYOPENFILES;
    default:
      return STG_E_ACCESSDENIED;
  }
}

HANDLE Open(const std::wstring& path, Access access, Sharing sharing, DWORD disposition) {
  const DWORD rights = access == Access::kReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  // Zero admits no other handle at all; FILE_SHARE_READ admits other readers but no writer.
  const DWORD share = sharing == Sharing::kExclusive ? 0 : FILE_SHARE_READ;
  return CreateFileW(path.c_str(), rights, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The backing that owns the handle from now on; without the memory to make
// it the handle is closed and the failure goes on as running out of memory.
std::unique_ptr<Backing> Owning(HANDLE handle) {
  std::unique_ptr<Backing> file(new (std::nothrow) File(handle));
  if (!file) {
    CloseHandle(handle);
    throw std::bad_alloc();
  }
  return file;
}

// Removes the side files of the file at wide that a process ended before it
// renamed them left: a side file is held without sharing for as long as its
// maker lives, so one that can be deleted is nobody's.
void RemoveLeftSideFiles(const std::wstring& wide) {
  const std::size_t slash = wide.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : wide.substr(0, slash + 1);
  const std::wstring leaf = slash == std::wstring::npos ? wide : wide.substr(slash + 1);
  const std::wstring start = leaf + L".~zx";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((wide + L".~zx*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  // The search is closed also when memory runs out on the way.
  struct Closer {
    HANDLE search;
    ~Closer() { FindClose(search); }
  } closer{search};
  std::vector<std::wstring> sides;
  do {
    const std::wstring name = found.cFileName;
    if (name.size() <= start.size() || name.compare(0, start.size(), start) != 0) continue;
    const std::wstring rest = name.substr(start.size());
    const std::size_t dash = rest.find(L'-');
    if (dash == 0 || dash == std::wstring::npos || dash + 1 == rest.size() ||
        rest.find_first_not_of(L"0123456789-") != std::wstring::npos || rest.find(L'-', dash + 1) != std::wstring::npos)
      continue;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) sides.push_back(folder + name);
  } while (FindNextFileW(search, &found));
  for (const std::wstring& side : sides) DeleteFileW(side.c_str());
}

}  // namespace

HRESULT OpenFileBacking(const std::string& path, Access access, Sharing sharing, std::unique_ptr<Backing>* out) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return STG_E_ACCESSDENIED;
  HANDLE handle = Open(wide, access, sharing, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return OpenStatus(GetLastError());
  *out = Owning(handle);
  return S_OK;
}

HRESULT ReplaceFileBacking(const std::string& path, const std::vector<std::uint8_t>& image, bool failIfExists,
                           std::unique_ptr<Backing>* out) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && failIfExists) return STG_E_FILEALREADYEXISTS;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return STG_E_ACCESSDENIED;
  if (exists) {
    // A file held open elsewhere is left alone.
    HANDLE probe = Open(wide, Access::kRead, Sharing::kExclusive, OPEN_EXISTING);
    if (probe == INVALID_HANDLE_VALUE) return E_FAIL;
    CloseHandle(probe);
  }
  RemoveLeftSideFiles(wide);
  static std::atomic<unsigned> counter{0};
  const std::wstring side = wide + L".~zx" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
  HANDLE handle = Open(side, Access::kReadWrite, Sharing::kExclusive, CREATE_NEW);
  if (handle == INVALID_HANDLE_VALUE) return E_FAIL;
  HRESULT status = Guard([&] {
    File file(handle);
    file.WriteAt(0, image.data(), image.size());
    file.Sync();
    return S_OK;
  });
  if (status == S_OK && !MoveFileExW(side.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    status = E_FAIL;
  if (status != S_OK) {
    DeleteFileW(side.c_str());
    return status;
  }
  // Between the rename and this open another opener could slip in; it then
  // holds the file and we report the sharing failure as the platform does.
  handle = Open(wide, Access::kReadWrite, Sharing::kExclusive, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return E_FAIL;
  *out = Owning(handle);
  return S_OK;
}

HRESULT CreateSideFile(const std::string&, std::unique_ptr<Backing>*) { return E_NOTIMPL; }

// The rename is written through at once: there is no separate folder sync.
bool RenameFile(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool SyncFolderOf(const std::string&) { return true; }

}  // namespace zx::compound

#endif
