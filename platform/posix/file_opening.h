// Opening files on the Linux build with the sharing of the component's two
// ways of opening: readers share with readers, a writer shares with nobody.
// Both take flock locks on their own open file description (shared for
// readers, exclusive for writers), so the rule holds between two openings in
// one process and between processes.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/files.h"

namespace zx::platform::files {

// A file descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }
  int Get() const { return fd_; }
  bool Close();

 private:
  int fd_;
};

bool ReadSome(int fd, void* buffer, std::size_t size, std::size_t* done);
bool WriteAll(int fd, const void* buffer, std::size_t size);

// Opens native for reading, shared with other readers only; -1 with the
// status recorded on failure (ERROR_ACCESS_DENIED for anything but a
// regular file).
int OpenShared(const std::string& native, struct stat* info);

// Opens native for writing with nobody else, creating it where it is
// missing (or failing where it exists, with exclusive), and empties it.
int OpenAlone(const std::string& native, bool exclusive, mode_t mode);

// True when another opening, in this process or another, holds native.
bool IsOpenElsewhere(const std::string& native);

std::unique_ptr<FileReader> MakeReader(int fd, std::uint64_t length);
std::unique_ptr<FileWriter> MakeWriter(int fd);

}  // namespace zx::platform::files
