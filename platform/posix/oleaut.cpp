// BSTRs and the lifetime of VARIANTs (init, clear, copy) for the POSIX build,
// with the layout of the automation library: a BSTR points just after a
// 4-byte byte-length prefix and is followed by a NUL code unit.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/com.h"
#include "platform/posix/variant_types.h"

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);
constexpr std::size_t kTerminator = sizeof(OLECHAR);

BSTR AllocateBytes(std::uint64_t bytes) {
  if (bytes > UINT32_MAX - kPrefix - kTerminator) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + kTerminator));
  if (!block) return nullptr;
  const std::uint32_t length = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &length, kPrefix);
  std::memset(block + kPrefix + bytes, 0, kTerminator);
  return reinterpret_cast<BSTR>(block + kPrefix);
}

std::uint32_t ByteLength(BSTR text) {
  std::uint32_t length = 0;
  std::memcpy(&length, reinterpret_cast<const unsigned char*>(text) - kPrefix, kPrefix);
  return length;
}

// A direct copy of a BSTR, keeping odd byte lengths; a null BSTR stays null.
HRESULT CopyBstr(BSTR from, BSTR* to) {
  *to = nullptr;
  if (!from) return S_OK;
  *to = SysAllocStringByteLen(reinterpret_cast<const char*>(from), ByteLength(from));
  return *to ? S_OK : E_OUTOFMEMORY;
}

// The direct value behind a VT_BYREF VARIANT, as an owned VARIANT.
HRESULT Dereference(const VARIANT* source, VARIANT* out) {
  const VARTYPE type = source->vt & ~VT_BYREF;
  if (!source->byref) return E_INVALIDARG;
  if (type == VT_VARIANT) {
    const VARIANT* inner = source->pvarVal;
    if (inner->vt == (VT_BYREF | VT_VARIANT)) return E_INVALIDARG;
    if (!zx::platform::IsValidVarType(inner->vt)) return DISP_E_BADVARTYPE;
    if (inner->vt & VT_BYREF) return Dereference(inner, out);
    return VariantCopy(out, inner);
  }
  switch (type) {
    case VT_BSTR:
      if (HRESULT hr = CopyBstr(*source->pbstrVal, &out->bstrVal); FAILED(hr)) return hr;
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      out->punkVal = *source->ppunkVal;
      if (out->punkVal) out->punkVal->AddRef();
      break;
    case VT_DECIMAL:
      out->decVal = *source->pdecVal;  // overlays vt, which is set below
      break;
    default: {
      const std::size_t size = zx::platform::FixedValueSize(type);
      if (size == 0) return DISP_E_BADVARTYPE;
      std::memcpy(&out->llVal, source->byref, size);
    }
  }
  out->vt = type;
  return S_OK;
}

}  // namespace

namespace zx::platform {

bool IsValidVarType(VARTYPE vt) {
  if (vt & ~(VT_BYREF | VT_ARRAY | VT_TYPEMASK)) return false;  // vectors, reserved bits
  const VARTYPE type = vt & VT_TYPEMASK;
  const bool known = (type < VT_VOID && type != 15) || type == VT_RECORD;
  if (!known) return false;
  return !((vt & (VT_BYREF | VT_ARRAY)) && type <= VT_NULL);
}

std::size_t FixedValueSize(VARTYPE type) {
  switch (type) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    default:
      return 0;
  }
}

}  // namespace zx::platform

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  UINT length = 0;
  while (text[length]) ++length;
  return SysAllocStringLen(text, length);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  const std::uint64_t bytes = std::uint64_t{length} * sizeof(OLECHAR);
  BSTR out = AllocateBytes(bytes);
  if (!out) return nullptr;
  // Without a text the string is zeroed rather than left undefined.
  if (text) std::memcpy(out, text, bytes);
  else std::memset(out, 0, bytes);
  return out;
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length) {
  BSTR out = AllocateBytes(length);
  if (!out) return nullptr;
  if (bytes) std::memcpy(out, bytes, length);
  else std::memset(out, 0, length);
  return out;
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

UINT SysStringLen(BSTR text) { return text ? ByteLength(text) / sizeof(OLECHAR) : 0; }

UINT SysStringByteLen(BSTR text) { return text ? ByteLength(text) : 0; }

void VariantInit(VARIANT* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!zx::platform::IsValidVarType(v->vt)) return DISP_E_BADVARTYPE;
  if (!(v->vt & VT_BYREF)) {
    // Arrays and records have no implementation here, so no VARIANT can own one.
    if ((v->vt & VT_ARRAY) || v->vt == VT_RECORD) return DISP_E_BADVARTYPE;
    if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
    if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) v->punkVal->Release();
  }
  v->vt = VT_EMPTY;
  v->llVal = 0;
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
  if (!dest || !source) return E_INVALIDARG;
  if (!zx::platform::IsValidVarType(source->vt)) return DISP_E_BADVARTYPE;
  if (dest == source) return S_OK;
  if (!(source->vt & VT_BYREF) && ((source->vt & VT_ARRAY) || source->vt == VT_RECORD)) return DISP_E_BADVARTYPE;
  if (HRESULT hr = VariantClear(dest); FAILED(hr)) return hr;
  if (source->vt == VT_BSTR) {
    if (HRESULT hr = CopyBstr(source->bstrVal, &dest->bstrVal); FAILED(hr)) return hr;
    dest->vt = VT_BSTR;
    return S_OK;
  }
  std::memcpy(static_cast<void*>(dest), source, sizeof(VARIANT));  // by value, or shallow for VT_BYREF
  if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) source->punkVal->AddRef();
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source) {
  if (!dest || !source) return E_INVALIDARG;
  if (!zx::platform::IsValidVarType(source->vt)) return DISP_E_BADVARTYPE;
  if (!(source->vt & VT_BYREF)) return VariantCopy(dest, source);
  VARIANT value;
  VariantInit(&value);
  if (HRESULT hr = Dereference(source, &value); FAILED(hr)) {
    VariantClear(&value);
    return hr;
  }
  // dest may be the source itself; a VT_BYREF VARIANT owns nothing.
  if (HRESULT hr = VariantClear(dest); FAILED(hr)) {
    VariantClear(&value);
    return hr;
  }
  std::memcpy(static_cast<void*>(dest), &value, sizeof(VARIANT));
  return S_OK;
}
