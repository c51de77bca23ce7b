// Bringing back a base from a machine's backup under its own identifier.
#include <utility>

#include "component/catalogue_object.h"
#include "component/client_arguments.h"
#include "platform/bases_lock.h"
#include "platform/com_boundary.h"
#include "users/edit_mode.h"

namespace zx::component {

HRESULT CatalogueObject::RestoreBase(IUnknown* pStorage, LONG Public, LONG Replace, IUnknown* pProgress,
                                     storage::RestoreOutcome* outcome) {
  return Guard([&]() -> HRESULT {
    const HRESULT allowed = edit::EditModeGuard(*catalogue_);
    if (FAILED(allowed)) return allowed;
    const ComPtr<IZexEDProgress> sink = ProgressSink(pProgress);
    ComPtr<IStorage> storage;
    const HRESULT offered = ClientStorage(pStorage, &storage);
    if (FAILED(offered)) return offered;
    platform::BasesLock lock;
    if (FAILED(lock.Status())) return lock.Status();
    catalogue::BaseRecord record;
    storage::RestoreOutcome done;
    const HRESULT restored = storage::RestoreBaseStorage(*catalogue_, storage.Get(), Public != 0, Replace != 0,
                                                         record, sink.Get(), done);
    if (outcome) *outcome = done;
    if (FAILED(restored)) return restored;
    if (done.stopped) return S_FALSE;
    catalogue_->bases.Append(std::move(record));
    return S_OK;
  });
}

}  // namespace zx::component
