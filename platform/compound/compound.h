// The compound-file engine: structured storage in the Compound File Binary
// format, in direct mode, with the platform's interfaces. The Linux build's
// StgCreateDocfile/StgOpenStorage forward here; the Windows build's tests use
// it beside the platform's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com.h"

namespace zx::compound {

// When a file's changes become its state on disk: at every release or
// destruction of an element (a process killed later leaves what was
// released), or only at Commit and at the release of the root, for a new
// file that is of use only whole (an archive being saved): its directory and
// tables are then written once instead of at every element, and a process
// killed before the end leaves an empty file.
enum class CommitPoints { kEveryRelease, kWhenAsked };

// path is the file's native path (UTF-8). displayName is what the root's
// Stat reports as its name (the caller's spelling of the path); empty means
// path itself. version 3 writes 512-byte sectors, 4 writes 4096-byte ones.
HRESULT CreateDocfile(const std::string& path, DWORD mode, IStorage** out, const std::u16string& displayName = {},
                      int version = 3, CommitPoints points = CommitPoints::kEveryRelease);
HRESULT OpenStorage(const std::string& path, DWORD mode, IStorage** out, const std::u16string& displayName = {});

// A version 3 file (512-byte sectors) cannot pass 2 GB: when a write would
// take one near that size, the file is rewritten as version 4 (4096-byte
// sectors) beside itself and renamed into place, open elements staying
// valid. This sets the size at which that happens (the default keeps a
// margin below 2 GB; tests use small ones). Not offered on Windows, where
// such a file answers STG_E_DOCFILETOOLARGE instead.
void SetVersion3Limit(std::uint64_t bytes);

// Opens a file image held in memory, for reading only.
HRESULT OpenImage(const void* data, std::size_t size, IStorage** out);
// Opens an image in memory for reading and writing (mode 0x12); changes go
// into *image, which must outlive the storage.
HRESULT OpenImageForWriting(std::vector<std::uint8_t>* image, IStorage** out);

}  // namespace zx::compound
