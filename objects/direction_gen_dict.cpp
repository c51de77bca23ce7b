// Installing a direction's general dictionary.
#include "objects/direction_object.h"

namespace zx::objects {

HRESULT DirectionObject::SetGenDict(BSTR, LONG) {
  // Installing a general dictionary goes through the dictionary engine, which
  // this build does not carry yet.
  return E_NOTIMPL;
}

}  // namespace zx::objects
