/*
 * Copies a storage by walking the source's enumeration: streams go through CopyStream in 64 KB
 * pieces, and storages recurse. The first failure ends the whole walk. Elements copied before it
 * stay in the target, so a caller must not take a failed target for a whole copy.
 */
#include "tools/admin/storage_copy.h"

#include <vector>

#include "platform/com_ptr.h"
#include "platform/strings.h"

namespace zx::tool {
namespace {

// Child elements of a compound file can be opened only with exclusive sharing.
constexpr DWORD kRead = STGM_SHARE_EXCLUSIVE | STGM_READ;
// STGM_CREATE replaces an element of the same name. Without STGM_TRANSACTED the new elements are
// in direct mode and need no Commit here.
constexpr DWORD kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

const OLECHAR* Ole(const std::u16string& name) { return reinterpret_cast<const OLECHAR*>(name.c_str()); }

HRESULT CopyStream(IStorage* from, IStorage* to, const std::u16string& name) {
  ComPtr<IStream> source;
  HRESULT status = from->OpenStream(Ole(name), nullptr, kRead, 0, source.Put());
  if (FAILED(status)) return status;
  ComPtr<IStream> target;
  status = to->CreateStream(Ole(name), kCreate, 0, 0, target.Put());
  if (FAILED(status)) return status;
  if (!source || !target) return E_FAIL;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ULONG read = 0;
    status = source->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &read);
    if (FAILED(status)) return status;
    if (read == 0) return S_OK;
    ULONG written = 0;
    status = target->Write(buffer.data(), read, &written);
    if (FAILED(status)) return status;
    // A short write can come with a success status; going on would lose bytes unnoticed.
    if (written != read) return STG_E_WRITEFAULT;
  }
}

}  // namespace

HRESULT CopyElementsExcept(IStorage* from, IStorage* to, const std::u16string& skip) {
  ComPtr<IEnumSTATSTG> walk;
  HRESULT status = from->EnumElements(0, nullptr, 0, walk.Put());
  if (FAILED(status)) return status;
  if (!walk) return E_FAIL;
  const std::string skipped = platform::FromUtf16(skip);
  for (;;) {
    STATSTG stat{};
    ULONG fetched = 0;
    status = walk->Next(1, &stat, &fetched);
    if (status != S_OK) {
      // At the end of the walk the name is still null from the initializer, which CoTaskMemFree
      // accepts.
      CoTaskMemFree(stat.pwcsName);
      return FAILED(status) ? status : S_OK;
    }
    const std::u16string name = stat.pwcsName ? reinterpret_cast<const char16_t*>(stat.pwcsName) : u"";
    CoTaskMemFree(stat.pwcsName);
    if (!skip.empty() && platform::EqualNoCase(platform::FromUtf16(name), skipped)) continue;
    if (stat.type == STGTY_STORAGE) {
      ComPtr<IStorage> source;
      status = from->OpenStorage(Ole(name), nullptr, kRead, nullptr, 0, source.Put());
      ComPtr<IStorage> target;
      if (SUCCEEDED(status)) status = to->CreateStorage(Ole(name), kCreate, 0, 0, target.Put());
      if (SUCCEEDED(status) && (!source || !target)) status = E_FAIL;
      // The empty name skips nothing, so a deeper element named like the skipped one is still
      // copied.
      if (SUCCEEDED(status)) status = CopyElementsExcept(source.Get(), target.Get(), u"");
    } else if (stat.type == STGTY_STREAM) {
      status = CopyStream(from, to, name);
    }
    if (FAILED(status)) return status;
  }
}

}  // namespace zx::tool
