// VariantChangeType for the POSIX build: the numeric, boolean, text and
// object conversions among the types the component and its clients use.
// The result is made aside and stored only on success, so a failed
// conversion leaves the destination as it was.
#include <cstring>
#include <string>

#include "platform/com.h"
#include "platform/posix/variant_number.h"
#include "platform/posix/variant_types.h"

namespace zx::platform {
namespace {

using Shape = VariantNumber::Shape;

// The width is in bytes; shifts and range checks multiply it by 8.
struct IntegerType {
  int width;
  bool isSigned;
};

// Answers false for types that are not integers and leaves *out alone then. Coerce uses the same
// table for targets as NumberOf does for sources, so a type added here works in both directions.
bool IntegerTypeOf(VARTYPE vt, IntegerType* out) {
  switch (vt) {
    case VT_I1: *out = {1, true}; return true;
    case VT_UI1: *out = {1, false}; return true;
    case VT_I2: *out = {2, true}; return true;
    case VT_UI2: *out = {2, false}; return true;
    case VT_I4:
    case VT_INT: *out = {4, true}; return true;
    case VT_UI4:
    case VT_UINT: *out = {4, false}; return true;
    case VT_I8: *out = {8, true}; return true;
    case VT_UI8: *out = {8, false}; return true;
    default: return false;
  }
}

// The word must be upper-case ASCII, since only the text is folded: 't' (116) less 32 is 'T' (84).
// The closing comparison refuses longer text such as "TRUEX". With length 0 it returns before
// reading the text, so a null BSTR is fine.
bool EqualsNoCase(const OLECHAR* text, std::size_t length, const char* word) {
  std::size_t k = 0;
  for (; word[k]; ++k) {
    if (k >= length) return false;
    OLECHAR c = text[k];
    if (c >= u'a' && c <= u'z') c = static_cast<OLECHAR>(c - 32);
    if (c != static_cast<unsigned char>(word[k])) return false;
  }
  return k == length;
}

// The source as a number; DISP_E_TYPEMISMATCH for kinds that are none.
HRESULT NumberOf(const VARIANT& v, VariantNumber* n) {
  // Expects a freshly made VariantNumber: the branches set just the fields their shape needs and
  // rely on the initial values for the rest.
  IntegerType integer{};
  if (IntegerTypeOf(v.vt, &integer)) {
    // The width is kept because NumberToInteger treats a source as wide as its target differently
    // from the others.
    n->width = integer.width;
    std::uint64_t bits = 0;
    // The integer members of the union start at one address, so copying width bytes into the low
    // end of a zeroed 64-bit value fetches the right one on a little-endian machine.
    std::memcpy(&bits, &v.llVal, static_cast<std::size_t>(integer.width));
    if (integer.isSigned) {
      // Moves the sign bit to the top and back to extend it. A VT_I1 of 0xFF has shift 56:
      // 0xFF00000000000000 shifted back arithmetically is -1.
      const int shift = 64 - integer.width * 8;
      n->shape = Shape::kSigned;
      n->i = static_cast<std::int64_t>(bits << shift) >> shift;
    } else {
      n->shape = Shape::kUnsigned;
      n->u = bits;
    }
    return S_OK;
  }
  switch (v.vt) {
    case VT_EMPTY:
      n->shape = Shape::kSigned;
      return S_OK;
    case VT_BOOL:
      n->shape = Shape::kBool;
      // VARIANT_TRUE is -1, so true becomes -1 as a number, and "-1" as text unless
      // VARIANT_ALPHABOOL is given.
      n->i = v.boolVal;
      return S_OK;
    case VT_R4:
      n->shape = Shape::kReal;
      n->d = v.fltVal;
      n->single = true;
      return S_OK;
    case VT_R8:
      n->shape = Shape::kReal;
      n->d = v.dblVal;
      return S_OK;
    case VT_BSTR:
      // A null BSTR has length 0, which the parser refuses as a type mismatch without reading the
      // pointer.
      return ParseNumberText(v.bstrVal, SysStringLen(v.bstrVal), n);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// The words are tried before the number, as the parser would refuse them. Other text counts by its
// value: "0.5" is true, "0.00" is false, and "abc" is a type mismatch.
HRESULT ToBool(const VARIANT& source, VARIANT* result) {
  if (source.vt == VT_BSTR) {
    const OLECHAR* text = source.bstrVal;
    const std::size_t length = SysStringLen(source.bstrVal);
    for (const char* word : {"TRUE", "#TRUE#"})
      if (EqualsNoCase(text, length, word)) return result->boolVal = VARIANT_TRUE, S_OK;
    for (const char* word : {"FALSE", "#FALSE#"})
      if (EqualsNoCase(text, length, word)) return result->boolVal = VARIANT_FALSE, S_OK;
  }
  VariantNumber n;
  if (HRESULT hr = NumberOf(source, &n); FAILED(hr)) return hr;
  result->boolVal = NumberIsZero(n) ? VARIANT_FALSE : VARIANT_TRUE;
  return S_OK;
}

// An empty source skips NumberOf, which would make it "0", and gives the empty string.
HRESULT ToText(const VARIANT& source, USHORT flags, VARIANT* result) {
  std::u16string text;
  if (source.vt == VT_BOOL && (flags & VARIANT_ALPHABOOL)) {
    text = source.boolVal ? u"True" : u"False";
  } else if (source.vt != VT_EMPTY) {
    VariantNumber n;
    if (HRESULT hr = NumberOf(source, &n); FAILED(hr)) return hr;
    text = NumberToText(n);
  }
  result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return result->bstrVal ? S_OK : E_OUTOFMEMORY;
}

// Declared ahead because Coerce and CoerceObjectValue call each other.
HRESULT Coerce(const VARIANT& source, USHORT flags, VARTYPE vt, VARIANT* result);

// An object's value property, read through IDispatch as the library does.
HRESULT CoerceObjectValue(IDispatch* object, USHORT flags, VARTYPE vt, VARIANT* result) {
  // VARIANT_NOVALUEPROP also serves as the brake on recursion: the nested Coerce below is called
  // with it set.
  if (!object || (flags & VARIANT_NOVALUEPROP)) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT value;
  VariantInit(&value);
  // Member 0 is the object's default property, read without arguments.
  HRESULT hr = object->Invoke(0, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
  if (SUCCEEDED(hr)) {
    // One level only: a value that is an object again is no value.
    hr = value.vt == VT_DISPATCH ? DISP_E_TYPEMISMATCH : Coerce(value, flags | VARIANT_NOVALUEPROP, vt, result);
  } else {
    hr = DISP_E_TYPEMISMATCH;
  }
  // Cleared after Coerce has finished with it; the result holds its own copy or reference by then.
  VariantClear(&value);
  return hr;
}

// A null object pointer converts to a null pointer of the wanted type and succeeds. Otherwise
// QueryInterface fetches the pointer together with a reference, which the result then owns.
// punkVal and pdispVal share their place in the union, so one member serves both targets.
HRESULT CoerceObject(const VARIANT& source, VARTYPE vt, VARIANT* result) {
  if (source.vt != VT_UNKNOWN && source.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
  IUnknown* object = source.punkVal;
  result->punkVal = nullptr;
  if (object) {
    const IID& wanted = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
    if (FAILED(object->QueryInterface(wanted, reinterpret_cast<void**>(&result->punkVal))))
      return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

// The order of the tests matters: equal types are copied before anything is refused, so VT_NULL to
// VT_NULL succeeds, and the null and error sources are sorted out before the numeric branches,
// which can then assume a value.
HRESULT Coerce(const VARIANT& source, USHORT flags, VARTYPE vt, VARIANT* result) {
  HRESULT hr = S_OK;
  if (vt == VT_BSTR && source.vt == VT_BSTR && !source.bstrVal) {
    // A null BSTR is the empty string, and converting makes it one.
    result->bstrVal = SysAllocStringLen(nullptr, 0);
    hr = result->bstrVal ? S_OK : E_OUTOFMEMORY;
  } else if (source.vt == vt) {
    hr = VariantCopy(result, &source);
  } else if (vt == VT_EMPTY || vt == VT_NULL) {
    // A target without a value drops the source's value, so a number becomes VT_EMPTY or VT_NULL
    // with success. Refused are an error source for both and VT_NULL for VT_EMPTY.
    if (source.vt == VT_ERROR || (vt == VT_EMPTY && source.vt == VT_NULL)) hr = DISP_E_TYPEMISMATCH;
  } else if (source.vt == VT_NULL || source.vt == VT_ERROR || vt == VT_ERROR) {
    hr = DISP_E_TYPEMISMATCH;
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    hr = CoerceObject(source, vt, result);
  } else if (source.vt == VT_DISPATCH) {
    // Returns directly, since the nested Coerce has already set the result's type.
    return CoerceObjectValue(source.pdispVal, flags, vt, result);
  } else if (vt == VT_BOOL) {
    hr = ToBool(source, result);
  } else if (vt == VT_BSTR) {
    hr = ToText(source, flags, result);
  } else if (IntegerType integer{}; IntegerTypeOf(vt, &integer)) {
    VariantNumber n;
    std::uint64_t bits = 0;
    hr = NumberOf(source, &n);
    if (SUCCEEDED(hr)) hr = NumberToInteger(n, integer.width, integer.isSigned, &bits);
    // Copies just the target's low bytes, so the wider pattern NumberToInteger may deliver, such
    // as true as 64 one bits, is cut to the width here.
    if (SUCCEEDED(hr)) std::memcpy(&result->llVal, &bits, static_cast<std::size_t>(integer.width));
  } else if (vt == VT_R4 || vt == VT_R8) {
    VariantNumber n;
    double value = 0;
    hr = NumberOf(source, &n);
    if (SUCCEEDED(hr)) hr = NumberToReal(n, vt == VT_R4, &value);
    if (SUCCEEDED(hr) && vt == VT_R4) result->fltVal = static_cast<float>(value);
    if (SUCCEEDED(hr) && vt == VT_R8) result->dblVal = value;
  } else {
    // Currency, dates, decimals, records and the rest are not provided here.
    hr = DISP_E_TYPEMISMATCH;
  }
  // The type is set last. Until then a failed numeric or text conversion leaves the result
  // VT_EMPTY, and clearing it in VariantChangeType releases nothing that was not stored.
  if (SUCCEEDED(hr)) result->vt = vt;
  return hr;
}

}  // namespace
}  // namespace zx::platform

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE vt) {
  using namespace zx::platform;
  if (!dest || !source) return E_INVALIDARG;
  // Malformed types are answered before unsupported ones, so the caller can tell DISP_E_BADVARTYPE
  // from the mismatch for arrays and references as targets.
  if (!IsValidVarType(source->vt) || !IsValidVarType(vt)) return DISP_E_BADVARTYPE;
  if (vt & (VT_BYREF | VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  // A reference without a target is refused here, before VariantCopyInd would follow it.
  if ((source->vt & VT_BYREF) && !source->byref) return DISP_E_TYPEMISMATCH;

  // One level of reference is read through; dest may be the source itself,
  // so the source is taken aside before dest is touched.
  VARIANT direct;
  VariantInit(&direct);
  if (HRESULT hr = VariantCopyInd(&direct, source); FAILED(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = Coerce(direct, flags, vt, &result);
  VariantClear(&direct);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  // dest gives up its old value only now that the new one exists. If it cannot be cleared, the new
  // value is released and the error returned.
  if (hr = VariantClear(dest); FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  // A move by bytes: the string or reference held by the result now belongs to dest. The result
  // must not be cleared after this, or dest would be left with a freed value.
  std::memcpy(static_cast<void*>(dest), &result, sizeof(VARIANT));
  return S_OK;
}
