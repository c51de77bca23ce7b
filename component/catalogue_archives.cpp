// Saving a base into an archive or a client's storage, and loading one back
// as a new base.
#include <string>
#include <utility>

#include "component/catalogue_object.h"
#include "component/client_arguments.h"
#include "platform/bases_lock.h"
#include "platform/strings.h"
#include "storage/base_reader.h"
#include "storage/base_writer.h"
#include "storage/statuses.h"
#include "users/edit_mode.h"

namespace zx::component {
namespace {

// The path as UTF-8; text that is no UTF-16 (a lone surrogate) fails the
// call rather than become U+FFFD and name another file.
HRESULT NarrowPath(BSTR path, std::string* narrow) {
  if (!path) return S_OK;
  const std::u16string_view wide(reinterpret_cast<const char16_t*>(path), SysStringLen(path));
  return platform::FromUtf16Exact(wide, narrow) ? S_OK : storage::kNotInCodePage;
}

}  // namespace

HRESULT CatalogueObject::SaveArchive(VARIANT vtBase, BSTR Path, IUnknown* pProgress) {
  const ComPtr<IZexEDProgress> sink = ProgressSink(pProgress);
  long position = -1;
  const HRESULT selected = catalogue_->ResolveBaseSelector(&vtBase, &position);
  if (FAILED(selected)) return selected;
  catalogue::BaseRecord record;
  catalogue_->GetCopy(position, record);
  std::string path;
  const HRESULT converted = NarrowPath(Path, &path);
  if (FAILED(converted)) return converted;
  return storage::WriteBaseArchive(catalogue_->Files(), record, path, sink.Get());
}

HRESULT CatalogueObject::SaveBaseInStorage(VARIANT vtBase, IUnknown* pStorage, IUnknown* pProgress) {
  const ComPtr<IZexEDProgress> sink = ProgressSink(pProgress);
  long position = -1;
  const HRESULT selected = catalogue_->ResolveBaseSelector(&vtBase, &position);
  if (FAILED(selected)) return selected;
  catalogue::BaseRecord record;
  catalogue_->GetCopy(position, record);
  ComPtr<IStorage> storage;
  const HRESULT offered = ClientStorage(pStorage, &storage);
  if (FAILED(offered)) return offered;
  return storage::WriteBaseStorage(catalogue_->Files(), record, storage.Get(), sink.Get());
}

HRESULT CatalogueObject::LoadArchive(BSTR Path, LONG Public, IUnknown* pProgress) {
  // The edit-mode guard comes first, before any argument is looked at.
  const HRESULT allowed = edit::EditModeGuard(*catalogue_);
  if (FAILED(allowed)) return allowed;
  const ComPtr<IZexEDProgress> sink = ProgressSink(pProgress);
  platform::BasesLock lock;
  if (FAILED(lock.Status())) return lock.Status();
  catalogue::BaseRecord record;
  record.isPublic = Public;
  std::string path;
  const HRESULT converted = NarrowPath(Path, &path);
  if (FAILED(converted)) return converted;
  const HRESULT read = storage::ReadBaseArchive(*catalogue_, path, record, sink.Get());
  if (FAILED(read)) return read;
  catalogue_->bases.Append(std::move(record));
  return S_OK;
}

HRESULT CatalogueObject::LoadBaseFromStorage(IUnknown* pStorage, IUnknown* pProgress) {
  const ComPtr<IZexEDProgress> sink = ProgressSink(pProgress);
  catalogue::BaseRecord record;
  ComPtr<IStorage> storage;
  const HRESULT offered = ClientStorage(pStorage, &storage);
  if (FAILED(offered)) return offered;
  // No registry entry is made here, but the bases folder changes.
  platform::BasesLock lock;
  if (FAILED(lock.Status())) return lock.Status();
  const HRESULT read =
      storage::ReadBaseStorage(*catalogue_, storage.Get(), record, sink.Get(), storage::ReadMode::Storage);
  if (FAILED(read)) return read;
  catalogue_->bases.Append(std::move(record));
  return S_OK;
}

}  // namespace zx::component
