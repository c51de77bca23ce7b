// The binary layout that clients and the dictionary engine rely on, beyond
// what the compiler checks: GUID values in memory and vtables whose slots a
// C client reaches by number.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/com/test_objects.h"

namespace zx::test {
namespace {

// The widths and offsets are held at compile time (platform/com.h); what is
// left here are values and calls.
TEST(BinaryLayout, GuidValuesAndComparison) {
  const GUID g = IID_IDispatch;  // {00020400-0000-0000-C000-000000000046}
  unsigned char bytes[16];
  std::memcpy(bytes, &g, sizeof g);
  const unsigned char expected[16] = {0x00, 0x04, 0x02, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
  const GUID copy = IID_IZxTestCounter;
  EXPECT_TRUE(IsEqualGUID(copy, IID_IZxTestCounter)) << "equal values, not only the same object";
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
