// The structured-storage calls of the storage work, each throwing a
// StorageFailure with the call's status when it fails: creating and opening
// child storages and streams with the base storage's modes, writing and
// reading streams, and walking a storage's children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/com.h"
#include "platform/com_ptr.h"

namespace zx::storage {

// Create (replacing an element of the same name) and open for reading; both
// share-exclusive and direct.
inline constexpr DWORD kCreateMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;  // 0x1012
inline constexpr DWORD kReadMode = STGM_SHARE_EXCLUSIVE | STGM_READ;                       // 0x10

// The element name of a name, and the name of an element name;
// kNotInCodePage when a character has no exact counterpart.
std::u16string ElementName(std::string_view narrow);
std::string NarrowName(std::u16string_view element);
// A file path for the structured-storage functions, converted as exactly.
inline std::u16string WidePath(std::string_view path) { return ElementName(path); }
// The texts inside the streams of a base description are bytes of the
// system code page: a text as written there and as read back;
// kNotInCodePage when the code page has no exact form of a character.
std::string CodePageText(std::string_view text);
std::string TextOfCodePage(std::string_view bytes);

ComPtr<IStorage> CreateChildStorage(IStorage* parent, const std::u16string& name);
ComPtr<IStorage> OpenChildStorage(IStorage* parent, const std::u16string& name);
ComPtr<IStream> CreateChildStream(IStorage* parent, const std::u16string& name);
ComPtr<IStream> OpenChildStream(IStorage* parent, const std::u16string& name);

// Writes every byte; a failing or short write fails with its status
// (STG_E_WRITEFAULT when the stream took fewer bytes without saying why).
void WriteAll(IStream* stream, const void* data, std::size_t size);
// One read of up to size bytes; the number read. A failing read fails with
// its status.
ULONG ReadOnce(IStream* stream, void* buffer, ULONG size);
// The stream's size as it reports it.
std::uint64_t StreamSize(IStream* stream);

struct Element {
  std::u16string name;
  DWORD type = 0;  // STGTY_STORAGE or STGTY_STREAM
};
// Hands each direct child to visit, in the order the storage enumerates
// them; the walk ends at the first result of Next other than S_OK.
void ForEachElement(IStorage* storage, const std::function<void(const Element&)>& visit);
// As ForEachElement, but a Next that fails fails the walk with its status:
// for walks that must see every child or say why not.
void ForEachElementWhole(IStorage* storage, const std::function<void(const Element&)>& visit);

// Opens every storage and reads every stream below the storage, failing
// with the first status met: whether a compound file reads back whole.
void ReadThroughStorage(IStorage* storage);
// The direct child of parent named name read through: a storage as
// ReadThroughStorage reads it, a stream to its end.
void ReadThroughChild(IStorage* parent, const std::u16string& name, DWORD type);
// Copies every child of from into to, storages with everything below them
// and streams byte for byte, except the direct child named skip (compared
// without regard to case, as the format compares names; empty: none).
void CopyElements(IStorage* from, IStorage* to, const std::u16string& skip);

}  // namespace zx::storage
