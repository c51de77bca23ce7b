// BSTR allocation and the lifetime of VARIANTs: what VariantClear frees,
// what VariantCopy and VariantCopyInd copy deeply and what they share.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/com.h"
#include "platform/variant.h"
#include "tests/variant/variant_test_support.h"

namespace zx::test {
namespace {

// Reads the byte count that a BSTR keeps in the four bytes before its first character. The pointer
// must not be null. memcpy reads it without casting the string to an integer pointer.
std::uint32_t Prefix(BSTR b) {
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(b) - 4, 4);
  return bytes;
}

TEST(Bstr, HasTheLengthPrefixAndTerminator) {
  // The length is passed because the text holds a NUL: SysAllocString would stop there and keep
  // two characters. Five characters of two bytes give the ten bytes checked below.
  BSTR text = SysAllocStringLen(OLESTR("ab\0cd"), 5);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 5u);
  EXPECT_EQ(SysStringByteLen(text), 10u);
  EXPECT_EQ(Prefix(text), 10u);
  EXPECT_EQ(text[2], 0);  // embedded NUL kept
  EXPECT_EQ(text[3], OLECHAR('c'));
  EXPECT_EQ(text[5], 0);
  SysFreeString(text);

  // An odd number of bytes is allowed. The length in characters is then rounded down, 3 / 2 = 1,
  // so only the byte length tells the true size.
  BSTR bytes = SysAllocStringByteLen("abc", 3);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(SysStringByteLen(bytes), 3u);
  EXPECT_EQ(SysStringLen(bytes), 1u);
  EXPECT_EQ(std::memcmp(bytes, "abc\0\0", 5), 0);
  SysFreeString(bytes);

  // A null source asks for room only. The characters are not set, so the test looks at nothing but
  // the length and the terminator.
  BSTR blank = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(SysStringLen(blank), 3u);
  EXPECT_EQ(blank[3], 0);
  SysFreeString(blank);
}

TEST(Bstr, NullAndEmpty) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  BSTR empty = SysAllocString(OLESTR(""));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], 0);
  SysFreeString(empty);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
}

// An object that counts its references and is never deleted by them.
class Counted : public IUnknown {
 public:
  // Answers for IUnknown alone. A refused request leaves the out pointer null, and a granted one
  // hands the caller a counted reference.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown)) return E_NOINTERFACE;
    *ppv = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // Starts at 1 for the test's own reference, so a count of 1 at the end means that the VARIANTs
  // gave back all they took.
  ULONG refs = 1;
};

TEST(VariantLifetime, CopyAndClearCountReferences) {
  Counted object;
  {
    Variant held = Make(VT_UNKNOWN, [&](VARIANT& v) { v.punkVal = &object; });
    // Make stores the raw pointer without counting it. Without this call held would release a
    // reference it never took.
    object.AddRef();  // the reference that held owns
    Variant copy;
    EXPECT_EQ(VariantCopy(copy.Get(), held.Get()), S_OK);
    EXPECT_EQ(copy->punkVal, &object);
    EXPECT_EQ(object.refs, 3u);
    EXPECT_EQ(VariantClear(copy.Get()), S_OK);
    EXPECT_EQ(copy->vt, VT_EMPTY);
    EXPECT_EQ(object.refs, 2u);

    IUnknown* pointer = &object;
    Variant byRef = Make(VT_BYREF | VT_UNKNOWN, [&](VARIANT& v) { v.ppunkVal = &pointer; });
    Variant direct;
    // Following the reference yields a plain VT_UNKNOWN that holds its own count, hence 2 becomes
    // 3.
    EXPECT_EQ(VariantCopyInd(direct.Get(), byRef.Get()), S_OK);
    EXPECT_EQ(direct->vt, VT_UNKNOWN);
    EXPECT_EQ(object.refs, 3u);
    EXPECT_EQ(VariantClear(byRef.Get()), S_OK);  // a reference owns nothing
    EXPECT_EQ(object.refs, 3u);
  }
  // At the end of the block held and direct give back one reference each, 3 - 2 = 1; byRef and
  // copy were already cleared.
  EXPECT_EQ(object.refs, 1u);
}

TEST(VariantLifetime, CopiesTextDeeplyAndReferencesShallowly) {
  Variant text = Text(OLESTR("hello"));
  Variant copy;
  EXPECT_EQ(VariantCopy(copy.Get(), text.Get()), S_OK);
  EXPECT_NE(copy->bstrVal, text->bstrVal);
  EXPECT_EQ(Describe(*copy), "BSTR hello");

  // Copying over a destination frees what it held.
  Variant other = Text(OLESTR("x"));
  EXPECT_EQ(VariantCopy(other.Get(), copy.Get()), S_OK);
  EXPECT_EQ(Describe(*other), "BSTR hello");
  // Copying onto itself must not free the string before it is copied.
  EXPECT_EQ(VariantCopy(other.Get(), other.Get()), S_OK);
  EXPECT_EQ(Describe(*other), "BSTR hello");

  // The copy has to go by bytes: measured in characters this string is 1 long, and a copy of that
  // would lose the third byte.
  Variant odd = Variant::AdoptBstr(SysAllocStringByteLen("abc", 3));
  Variant oddCopy;
  EXPECT_EQ(VariantCopy(oddCopy.Get(), odd.Get()), S_OK);
  EXPECT_EQ(SysStringByteLen(oddCopy->bstrVal), 3u);

  Variant inner = Variant::I4(77);
  Variant toVariant = Make(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = inner.Get(); });
  Variant shallow;
  EXPECT_EQ(VariantCopy(shallow.Get(), toVariant.Get()), S_OK);
  EXPECT_EQ(shallow->vt, VT_BYREF | VT_VARIANT);
  EXPECT_EQ(shallow->pvarVal, inner.Get());
  Variant deep;
  EXPECT_EQ(VariantCopyInd(deep.Get(), toVariant.Get()), S_OK);
  EXPECT_EQ(Describe(*deep), "I4 77");
  // Clearing a reference drops the pointer and leaves the VARIANT behind it as it was.
  EXPECT_EQ(VariantClear(shallow.Get()), S_OK);
  EXPECT_EQ(Describe(*inner), "I4 77");

  LONG number = 5;
  Variant toNumber = Make(VT_BYREF | VT_I4, [&](VARIANT& v) { v.plVal = &number; });
  EXPECT_EQ(VariantCopy(shallow.Get(), toNumber.Get()), S_OK);
  EXPECT_EQ(shallow->plVal, &number);

  BSTR word = SysAllocString(OLESTR("hi"));
  Variant toText = Make(VT_BYREF | VT_BSTR, [&](VARIANT& v) { v.pbstrVal = &word; });
  EXPECT_EQ(VariantCopyInd(deep.Get(), toText.Get()), S_OK);
  EXPECT_EQ(Describe(*deep), "BSTR hi");
  EXPECT_NE(deep->bstrVal, word);
  // toText stops being a reference to word and becomes the owner of its own copy, which is why
  // word can be freed below while toText lives on.
  EXPECT_EQ(VariantCopyInd(toText.Get(), toText.Get()), S_OK);  // in place
  EXPECT_EQ(Describe(*toText), "BSTR hi");
  EXPECT_NE(toText->bstrVal, word);
  SysFreeString(word);

  Variant chained = Make(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = toVariant.Get(); });
  EXPECT_EQ(VariantCopyInd(deep.Get(), chained.Get()), E_INVALIDARG);
}

TEST(VariantLifetime, RefusesUnknownTypes) {
  Variant bad = Make(0x7FF, [](VARIANT&) {});
  Variant dest;
  EXPECT_EQ(VariantCopy(dest.Get(), bad.Get()), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(bad.Get()), DISP_E_BADVARTYPE);
  EXPECT_EQ(bad->vt, 0x7FF);
  Variant number = Variant::I4(3);
  EXPECT_EQ(VariantCopy(bad.Get(), number.Get()), DISP_E_BADVARTYPE);  // cannot clear the destination
  for (VARTYPE vt : {VARTYPE(15), VARTYPE(VT_VOID), VARTYPE(VT_BYREF | VT_EMPTY), VARTYPE(0x1000 | VT_I4)}) {
    Variant odd = Make(vt, [](VARIANT&) {});
    EXPECT_EQ(VariantClear(odd.Get()), DISP_E_BADVARTYPE) << vt;
    // Put back to a type that VariantClear accepts before the Variant goes out of scope.
    odd->vt = VT_EMPTY;
  }
  bad->vt = VT_EMPTY;
}

}  // namespace
}  // namespace zx::test
