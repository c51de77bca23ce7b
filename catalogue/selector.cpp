// Base and direction selectors: VARIANTs holding a position or a name.
#include "catalogue/catalogue.h"
#include "platform/strings.h"
#include "platform/variant.h"

namespace zx::catalogue {

// Reduces a client's selector to the few types ResolveBaseSelector switches on. A by-reference
// value is read into direct first, then numeric types are converted: a VT_R8 of 2.0 comes out as
// VT_I4 2, a VT_UI1 of 3 as VT_I2 3. Other types are copied as they are.
HRESULT NormalizeSelector(const VARIANT* constSource, VARIANT* normalized) {
  if (!constSource || !normalized) return E_POINTER;
  // The platform's conversion functions take the source without const; they
  // do not change it.
  VARIANT* source = const_cast<VARIANT*>(constSource);
  Variant direct;
  if (source->vt & VT_BYREF) {
    if (source->vt == (VT_BYREF | VT_VARIANT)) {
      if (!source->pvarVal) return E_POINTER;
      const HRESULT copied = VariantCopy(direct.Get(), source->pvarVal);
      if (FAILED(copied)) return copied;
    } else {
      // Clearing the flag leaves the type referred to, so VT_BYREF | VT_I4 asks for a plain VT_I4.
      const HRESULT changed =
          VariantChangeType(direct.Get(), source, 0, static_cast<VARTYPE>(source->vt & ~VT_BYREF));
      if (FAILED(changed)) return changed;
    }
  } else {
    const HRESULT copied = VariantCopy(direct.Get(), source);
    if (FAILED(copied)) return copied;
  }

  // Cleared only after the source was read, so an earlier failure leaves normalized as it was. It
  // must already be an initialised VARIANT.
  VariantClear(normalized);
  switch (direct->vt) {
    case VT_R4:
    case VT_R8:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
      return VariantChangeType(normalized, direct.Get(), 0, VT_I4);
    // A VT_UI2 of 40000 does not fit VT_I2, so the conversion's failure is returned.
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
      return VariantChangeType(normalized, direct.Get(), 0, VT_I2);
    default:
      return VariantCopy(normalized, direct.Get());
  }
}

// Writes position only on success; a negative lookup result and an unsupported type both give
// E_INVALIDARG.
HRESULT Catalogue::ResolveBaseSelector(const VARIANT* selector, long* position) const {
  Variant normalized;
  const HRESULT status = NormalizeSelector(selector, normalized.Get());
  if (FAILED(status)) return status;
  long found = -1;
  switch (normalized->vt) {
    case VT_I2:
      found = CheckPosition(normalized->iVal);
      break;
    case VT_I4:
      found = CheckPosition(normalized->lVal);
      break;
    case VT_BSTR:
      found = IndexOfName(platform::FromBstr(normalized->bstrVal));
      break;
    default:
      return E_INVALIDARG;
  }
  if (found < 0) return E_INVALIDARG;
  *position = found;
  return S_OK;
}

}  // namespace zx::catalogue
