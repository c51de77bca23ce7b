// Owners of the operating system's handles on the Linux build: a file
// descriptor and a folder listing, each closed when its owner goes, also
// when an exception leaves the code that opened it.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <utility>

namespace zx::platform {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() { Close(); }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Hands the descriptor to a new owner, which closes it.
  int Release() noexcept { return std::exchange(fd_, -1); }
  // Closes now; false when close failed (a write that did not reach the file).
  bool Close() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
};

// A folder opened for reading its entries.
class FolderListing {
 public:
  explicit FolderListing(const char* native) : dir_(::opendir(native)) {}
  // The folder of an open descriptor, which the listing then owns; when the
  // listing cannot be made the descriptor is closed with its owner.
  explicit FolderListing(Descriptor folder) : dir_(::fdopendir(folder.Get())) {
    if (dir_) folder.Release();
  }
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  ~FolderListing() {
    if (dir_) ::closedir(dir_);
  }

  bool IsOpen() const { return dir_ != nullptr; }
  // The next entry, or null at the end.
  const dirent* Next() { return ::readdir(dir_); }

 private:
  DIR* dir_;
};

}  // namespace zx::platform
