// Creating and opening compound files. Each entry point is a boundary as the
// interface members are: nothing thrown while the document is read or its
// root made leaves it.
#include "platform/compound/compound.h"
#include "platform/compound/backing.h"
#include "platform/compound/document.h"
#include "platform/compound/modes.h"
#include "platform/compound/status.h"
#include "platform/compound/storage_object.h"
#include "platform/unicode.h"

namespace zx::compound {
namespace {

// The common last step: loads the document, sets its commit policy before an element exists, and
// wraps entry 0, the root. Failures in Load are thrown, so callers run this inside Guard.
HRESULT Root(std::unique_ptr<Backing> backing, bool writable, DWORD mode, const std::u16string& name,
             IStorage** out, CommitPoints points = CommitPoints::kEveryRelease) {
  std::shared_ptr<Document> document = Document::Load(std::move(backing), writable);
  if (points == CommitPoints::kWhenAsked) document->CommitOnlyWhenAsked();
  // Making the root registers it with the document, which needs the mutex. The lock is declared
  // after document, so it is let go before a failed return drops this reference.
  std::lock_guard lock(document->Mutex());
  ComPtr<StorageObject> root = StorageObject::Make(document, 0, mode, name);
  if (!root) return STG_E_INSUFFICIENTMEMORY;
  *out = root.Detach();
  return S_OK;
}

// The name the root's Stat reports; without a display name the path stands in.
std::u16string NameFor(const std::string& path, const std::u16string& displayName) {
  return displayName.empty() ? platform::unicode::Utf8ToUtf16(path) : displayName;
}

}  // namespace

// The arguments are checked before the disk is touched: a version other than 3 or 4 leaves an
// existing file as it was.
HRESULT CreateDocfile(const std::string& path, DWORD mode, IStorage** out, const std::u16string& displayName,
                      int version, CommitPoints points) {
  return Guard([&]() -> HRESULT {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (path.empty()) return STG_E_INVALIDNAME;
    const HRESULT validMode = CheckFileMode(mode, true);
    if (FAILED(validMode)) return validMode;
    if (version != 3 && version != 4) return STG_E_INVALIDPARAMETER;
    std::unique_ptr<Backing> backing;
    // The new empty file replaces the old one in one step, so that a crash
    // leaves one or the other.
    const HRESULT created = ReplaceFileBacking(path, Document::EmptyImage(version), !(mode & STGM_CREATE), &backing);
    if (FAILED(created)) return created;
    return Root(GatheringBacking(std::move(backing)), true, mode, NameFor(path, displayName), out, points);
  });
}

// The mode picks the access, the sharing and the wrapper. STGM_READ with STGM_SHARE_DENY_WRITE,
// for instance, opens with kRead and kDenyWrite behind ReadAheadBacking; a writing mode gets
// kReadWrite behind GatheringBacking.
HRESULT OpenStorage(const std::string& path, DWORD mode, IStorage** out, const std::u16string& displayName) {
  return Guard([&]() -> HRESULT {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (path.empty()) return STG_E_INVALIDNAME;
    const HRESULT validMode = CheckFileMode(mode, false);
    if (FAILED(validMode)) return validMode;
    const bool writes = ModeWrites(mode);
    std::unique_ptr<Backing> backing;
    const HRESULT opened =
        OpenFileBacking(path, writes ? Access::kReadWrite : Access::kRead,
                        (mode & 0x70) == STGM_SHARE_EXCLUSIVE ? Sharing::kExclusive : Sharing::kDenyWrite, &backing);
    if (FAILED(opened)) return opened;
    backing = writes ? GatheringBacking(std::move(backing)) : ReadAheadBacking(std::move(backing));
    return Root(std::move(backing), writes, mode, NameFor(path, displayName), out);
  });
}

HRESULT OpenImage(const void* data, std::size_t size, IStorage** out) {
  return Guard([&]() -> HRESULT {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    // A null pointer is allowed with size 0; whether an empty image is a document is left to Load.
    if (!data && size) return STG_E_INVALIDPOINTER;
    return Root(MemoryBacking(data, size), false, STGM_SHARE_EXCLUSIVE | STGM_READ, u"", out);
  });
}

HRESULT OpenImageForWriting(std::vector<std::uint8_t>* image, IStorage** out) {
  return Guard([&]() -> HRESULT {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!image) return STG_E_INVALIDPOINTER;
    // The outer Guard is still needed, since WritableMemoryBacking runs before OpenBacking enters
    // its own.
    return OpenBacking(WritableMemoryBacking(image), true, out);
  });
}

HRESULT OpenBacking(std::unique_ptr<Backing> backing, bool writable, IStorage** out) {
  return Guard([&]() -> HRESULT {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!backing) return STG_E_INVALIDPOINTER;
    // The root's mode is derived from writable so that ModeWrites agrees with how the document was
    // loaded. The backing is used as given, with no gathering or read-ahead added here.
    const DWORD mode = STGM_SHARE_EXCLUSIVE | (writable ? STGM_READWRITE : STGM_READ);
    return Root(std::move(backing), writable, mode, u"", out);
  });
}

}  // namespace zx::compound
