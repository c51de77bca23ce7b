#include "platform/posix/file_opening.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/file_status.h"

namespace zx::platform::files {

// Zero bytes read is a success and marks the end of the file; a read interrupted by a signal is
// repeated.
bool ReadSome(int fd, void* buffer, std::size_t size, std::size_t* done) {
  for (;;) {
    const ssize_t n = read(fd, buffer, size);
    if (n >= 0) return *done = static_cast<std::size_t>(n), true;
    if (errno != EINTR) return *done = 0, false;
  }
}

// One write may take only part of the data: if 4 of 10 bytes go out, the loop continues with the
// remaining 6.
bool WriteAll(int fd, const void* buffer, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

Descriptor OpenShared(const std::string& native, struct stat* info) {
  // Only a regular file is read: opening a pipe or a device would wait for a
  // writer or read without end. Opened without waiting, then checked; on a
  // regular file the flag changes no read, so it stays.
  Descriptor fd(open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.IsOpen()) return SetError(ErrorFor(errno, native)), Descriptor();
  if (fstat(fd.Get(), info) != 0 || !S_ISREG(info->st_mode)) return SetError(ERROR_ACCESS_DENIED), Descriptor();
  if (flock(fd.Get(), LOCK_SH | LOCK_NB) != 0) return SetError(ErrorFor(errno, native)), Descriptor();
  return fd;
}

Descriptor OpenAlone(const std::string& native, bool exclusive, mode_t mode) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (exclusive ? O_EXCL : 0);
  Descriptor fd(open(native.c_str(), flags, mode));
  if (!fd.IsOpen()) {
    const int error = errno;
    if (error == EEXIST) return SetError(ERROR_FILE_EXISTS), Descriptor();
    return SetError(ErrorFor(error, native)), Descriptor();
  }
  // Locked before it is emptied: a file someone reads stays whole. A new
  // file is empty already, and emptying it again would make the file system
  // start writing it out at its close, file by file.
  struct stat info{};
  if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || fstat(fd.Get(), &info) != 0 ||
      (info.st_size != 0 && ftruncate(fd.Get(), 0) != 0))
    return SetError(ErrorFor(errno, native)), Descriptor();
  return fd;
}

// The probe has its own open file description, so its lock request conflicts even with a holder in
// this process. A file that cannot be opened counts as not held.
bool IsOpenElsewhere(const std::string& native) {
  Descriptor probe(open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (probe.Get() < 0) return false;
  return flock(probe.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

namespace {

class PosixReader final : public FileReader {
 public:
  PosixReader(Descriptor fd, std::uint64_t length) : fd_(std::move(fd)), length_(length) {}
  std::uint64_t Length() const override { return length_; }
  bool Read(void* buffer, std::size_t size, std::size_t* done) override {
    std::size_t ignored = 0;
    if (!done) done = &ignored;
    if (!ReadSome(fd_.Get(), buffer, size, done)) return SetError(ERROR_READ_FAULT);
    return true;
  }

 private:
  Descriptor fd_;
  std::uint64_t length_;
};

class PosixWriter final : public FileWriter {
 public:
  explicit PosixWriter(Descriptor fd) : fd_(std::move(fd)) {}
  bool Write(const void* buffer, std::size_t size) override {
    if (fd_.Get() < 0) return SetError(ERROR_INVALID_HANDLE);
    errno = 0;
    if (!WriteAll(fd_.Get(), buffer, size)) return SetError(errno ? ErrorFor(errno, {}) : ERROR_WRITE_FAULT);
    return true;
  }
  // The file was emptied when it was opened and written from its start
  // only, so its length is already the position.
  bool Finish() override {
    if (fd_.Get() < 0) return SetError(ERROR_INVALID_HANDLE);
    if (!fd_.Close()) return SetError(ErrorFor(errno, {}));
    return SetError(ERROR_SUCCESS);
  }

 private:
  Descriptor fd_;
};

}  // namespace

std::unique_ptr<FileReader> MakeReader(Descriptor fd, std::uint64_t length) {
  return std::make_unique<PosixReader>(std::move(fd), length);
}

std::unique_ptr<FileWriter> MakeWriter(Descriptor fd) { return std::make_unique<PosixWriter>(std::move(fd)); }

}  // namespace zx::platform::files
