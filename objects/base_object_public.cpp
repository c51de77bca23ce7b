// Moving a base between public and private.
#include "objects/base_object.h"

namespace zx::objects {

HRESULT BaseObject::put_Public(LONG) { return E_NOTIMPL; }

}  // namespace zx::objects
