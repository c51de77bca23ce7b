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
#include "platform/posix/owned_handles.h"

namespace zx::platform::files {

bool ReadSome(int fd, void* buffer, std::size_t size, std::size_t* done);
bool WriteAll(int fd, const void* buffer, std::size_t size);

// Opens native for reading, shared with other readers only; not open, with
// the status recorded, on failure (ERROR_ACCESS_DENIED for anything but a
// regular file).
Descriptor OpenShared(const std::string& native, struct stat* info);

// Opens native for writing with nobody else, creating it where it is
// missing (or failing where it exists, with exclusive), and empties it.
Descriptor OpenAlone(const std::string& native, bool exclusive, mode_t mode);

// True when another opening, in this process or another, holds native.
bool IsOpenElsewhere(const std::string& native);

std::unique_ptr<FileReader> MakeReader(Descriptor fd, std::uint64_t length);
std::unique_ptr<FileWriter> MakeWriter(Descriptor fd);

}  // namespace zx::platform::files
