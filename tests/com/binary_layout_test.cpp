// The binary layout that clients and the dictionary engine rely on, held to
// the 64-bit Windows ABI on both builds: type widths, the 24-byte VARIANT,
// GUIDs, and vtables whose slots a C client reaches by number.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/com/test_objects.h"

namespace zx::test {
namespace {

template <class Whole, class Part>
std::ptrdiff_t OffsetIn(const Whole& whole, const Part& part) {
  return reinterpret_cast<const char*>(&part) - reinterpret_cast<const char*>(&whole);
}

TEST(BinaryLayout, TypeWidthsMatchWindowsX64) {
  struct Width {
    const char* name;
    std::size_t actual;
    std::size_t expected;
  };
  const Width widths[] = {
      {"LONG", sizeof(LONG), 4},       {"ULONG", sizeof(ULONG), 4},         {"DWORD", sizeof(DWORD), 4},
      {"HRESULT", sizeof(HRESULT), 4}, {"OLECHAR", sizeof(OLECHAR), 2},     {"VARTYPE", sizeof(VARTYPE), 2},
      {"VARIANT_BOOL", sizeof(VARIANT_BOOL), 2},                            {"BOOL", sizeof(BOOL), 4},
      {"LONGLONG", sizeof(LONGLONG), 8}, {"DATE", sizeof(DATE), 8},         {"CY", sizeof(CY), 8},
      {"BSTR", sizeof(BSTR), 8},       {"HKEY", sizeof(HKEY), 8},           {"GUID", sizeof(GUID), 16},
      {"DECIMAL", sizeof(DECIMAL), 16}, {"VARIANT", sizeof(VARIANT), 24},   {"DISPPARAMS", sizeof(DISPPARAMS), 24},
      {"EXCEPINFO", sizeof(EXCEPINFO), 64},
  };
  for (const Width& w : widths) EXPECT_EQ(w.actual, w.expected) << w.name;
  EXPECT_LT(static_cast<LONG>(-1), 0) << "LONG is signed";
  EXPECT_LT(static_cast<HRESULT>(E_FAIL), 0) << "failures are negative";
  EXPECT_EQ(static_cast<std::uint32_t>(E_NOINTERFACE), 0x80004002u);
}

TEST(BinaryLayout, VariantFieldsSitWhereWindowsPutsThem) {
  VARIANT v;
  std::memset(&v, 0, sizeof v);
  EXPECT_EQ(OffsetIn(v, v.vt), 0);
  EXPECT_EQ(OffsetIn(v, v.wReserved1), 2);
  EXPECT_EQ(OffsetIn(v, v.wReserved3), 6);
  // Every value member starts at byte 8, whatever its width.
  EXPECT_EQ(OffsetIn(v, v.lVal), 8);
  EXPECT_EQ(OffsetIn(v, v.llVal), 8);
  EXPECT_EQ(OffsetIn(v, v.iVal), 8);
  EXPECT_EQ(OffsetIn(v, v.boolVal), 8);
  EXPECT_EQ(OffsetIn(v, v.dblVal), 8);
  EXPECT_EQ(OffsetIn(v, v.bstrVal), 8);
  EXPECT_EQ(OffsetIn(v, v.punkVal), 8);
  EXPECT_EQ(OffsetIn(v, v.byref), 8);
  EXPECT_EQ(OffsetIn(v, v.pvarVal), 8);
  // A DECIMAL fills the whole variant; its first word is the vt.
  EXPECT_EQ(OffsetIn(v, v.decVal), 0);
  EXPECT_EQ(OffsetIn(v.decVal, v.decVal.scale), 2);
  EXPECT_EQ(OffsetIn(v.decVal, v.decVal.Hi32), 4);
  EXPECT_EQ(OffsetIn(v.decVal, v.decVal.Lo64), 8);

  // Little-endian values overlap as a client written for Windows expects.
  v.vt = VT_I4;
  v.lVal = -2;
  unsigned char bytes[sizeof(VARIANT)];
  std::memcpy(bytes, &v, sizeof v);
  EXPECT_EQ(bytes[0], VT_I4);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[8], 0xFE);
  EXPECT_EQ(bytes[11], 0xFF);
  EXPECT_EQ(v.iVal, -2) << "the low half of lVal is iVal";
}

TEST(BinaryLayout, GuidFieldsAndByteOrder) {
  GUID g = IID_IDispatch;  // {00020400-0000-0000-C000-000000000046}
  EXPECT_EQ(OffsetIn(g, g.Data2), 4);
  EXPECT_EQ(OffsetIn(g, g.Data3), 6);
  EXPECT_EQ(OffsetIn(g, g.Data4), 8);
  unsigned char bytes[16];
  std::memcpy(bytes, &g, sizeof g);
  const unsigned char expected[16] = {0x00, 0x04, 0x02, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
  EXPECT_TRUE(IsEqualGUID(IID_IZxTestCounter, IID_IZxTestCounter));
  EXPECT_FALSE(IsEqualGUID(IID_IZxTestCounter, IID_IZxTestLabel)) << "they differ only in the last byte";
}

// A C client calls through the vtable by slot: IUnknown at 0-2, IDispatch at
// 3-6, an interface's own methods after its parent's. Whatever the template
// adds (its destructor) must come after them.
TEST(BinaryLayout, VtableSlotsAreReachableByNumber) {
  LifeLog log;
  CounterFirst* raw = CounterFirst::Make(&log, 9).Detach();
  using AddRefSlot = ULONG(STDMETHODCALLTYPE*)(void*);
  using QuerySlot = HRESULT(STDMETHODCALLTYPE*)(void*, const IID*, void**);
  using CountSlot = HRESULT(STDMETHODCALLTYPE*)(void*, UINT*);
  using IncrementSlot = HRESULT(STDMETHODCALLTYPE*)(void*, LONG, LONG*);
  using LabelSlot = HRESULT(STDMETHODCALLTYPE*)(void*, LONG*);

  void* counter = static_cast<IZxTestCounter*>(raw);
  void** table = *static_cast<void***>(counter);
  EXPECT_EQ(reinterpret_cast<AddRefSlot>(table[1])(counter), 2u);
  EXPECT_EQ(reinterpret_cast<AddRefSlot>(table[2])(counter), 1u);
  UINT typeInfos = 99;
  EXPECT_EQ(reinterpret_cast<CountSlot>(table[3])(counter, &typeInfos), S_OK);
  EXPECT_EQ(typeInfos, 0u);
  LONG total = 0;
  EXPECT_EQ(reinterpret_cast<IncrementSlot>(table[7])(counter, 4, &total), S_OK);
  EXPECT_EQ(total, 4);

  void* label = nullptr;
  ASSERT_EQ(reinterpret_cast<QuerySlot>(table[0])(counter, &IID_IZxTestLabel, &label), S_OK);
  void** labelTable = *static_cast<void***>(label);
  LONG value = 0;
  EXPECT_EQ(reinterpret_cast<LabelSlot>(labelTable[3])(label, &value), S_OK);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(reinterpret_cast<AddRefSlot>(labelTable[2])(label), 1u);  // Release through the second vtable

  EXPECT_EQ(reinterpret_cast<AddRefSlot>(table[2])(counter), 0u);
  EXPECT_EQ(log.destroyed, 1);
}

}  // namespace
}  // namespace zx::test
