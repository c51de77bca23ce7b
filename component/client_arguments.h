// The client's storage and progress sink, as the loading and saving members
// take them.
#pragma once

#include "objects/interfaces.h"
#include "platform/com.h"
#include "platform/com_ptr.h"

namespace zx::component {

// The client's progress sink, or none when it offers no IZexEDProgress.
inline ComPtr<IZexEDProgress> ProgressSink(IUnknown* pProgress) {
  ComPtr<IZexEDProgress> sink;
  if (pProgress) pProgress->QueryInterface(IID_IZexEDProgress, sink.PutVoid());
  return sink;
}

// The client's storage: E_INVALIDARG for none or one without IStorage, the
// status of another failing query as it is.
inline HRESULT ClientStorage(IUnknown* pStorage, ComPtr<IStorage>* storage) {
  if (!pStorage) return E_INVALIDARG;
  const HRESULT status = pStorage->QueryInterface(IID_IStorage, storage->PutVoid());
  if (status == E_NOINTERFACE) return E_INVALIDARG;
  if (SUCCEEDED(status) && !*storage) return E_INVALIDARG;
  return status;
}

}  // namespace zx::component
