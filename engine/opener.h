// The engine's class object: it opens general dictionary files.
#pragma once

#include "engine/engine_boundaries.h"
#include "engine_contract/engine_interfaces.h"
#include "platform/com_object.h"

namespace zx::engine {

class Opener : public ComObject<Opener, IGenDictOpener> {
 public:
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Open(const char* path, IUnknown** object) override;
};

}  // namespace zx::engine
