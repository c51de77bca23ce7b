// Clients call the interfaces through their tables of members, so each
// member must sit in the slot the type library gives it: three IUnknown
// slots, four IDispatch slots, then the members in dispatch order.
#include <gtest/gtest.h>

#include "component/catalogue_object.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"

namespace zx::objects {
namespace {

// Calls a member by its slot number, bypassing the C++ declaration whose order is being tested.
// The parameter types are deduced from the arguments, so each argument must have exactly the type
// the member takes.
template <class Result, class Interface, class... Args>
Result CallSlot(Interface* object, int slot, Args... args) {
  using Function = Result(STDMETHODCALLTYPE*)(Interface*, Args...);
  // A COM interface pointer points to an object that begins with the address of its member table.
  void** table = *reinterpret_cast<void***>(object);
  // The object goes in as the first argument, since it is the hidden this parameter of a COM
  // method.
  return reinterpret_cast<Function>(table[slot])(object, args...);
}

class VtableOrderTest : public test::MachineTest {};

TEST_F(VtableOrderTest, MembersSitInTheirSlots) {
  test::SeedSystemBase("System", "C:\\S", "C:\\S\\F", {{"1", "One", "on", "2A", "gen", -1}});
  ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
  // Converting to the interface type first makes sure that the table read is the one for this
  // interface.
  IZexEDBases* bases = catalogue.Get();

  SHORT count = -1;
  // Slots 0 to 2 belong to IUnknown and 3 to 6 to IDispatch, so 7 is the interface's first own
  // member.
  EXPECT_EQ(CallSlot<HRESULT>(bases, 7, &count), S_OK);  // Count
  EXPECT_EQ(count, 1);
  IUnknown* unknown = nullptr;
  EXPECT_EQ(CallSlot<HRESULT>(bases, 8, *Variant::I2(0), &unknown), S_OK);  // Base
  // Attach takes over the reference that the call returned. Taking another one here would leave
  // the object unreleased.
  ComPtr<IUnknown> held = ComPtr<IUnknown>::Attach(unknown);
  ComPtr<IEDBase> base = test::As<IEDBase>(unknown);
  ASSERT_TRUE(base);

  // A plain pointer without a reference of its own; base keeps the object alive while it is used.
  IEDBase* b = base.Get();
  // Count comes second in this interface, because slot 7 holds Direction, which is called further
  // down.
  EXPECT_EQ(CallSlot<HRESULT>(b, 8, &count), S_OK);  // Count
  EXPECT_EQ(count, 1);
  Bstr text;
  EXPECT_EQ(CallSlot<HRESULT>(b, 9, text.Put()), S_OK);  // Name
  EXPECT_EQ(text.Text(), "System");
  EXPECT_EQ(CallSlot<HRESULT>(b, 13, text.Put()), S_OK);  // Path
  EXPECT_EQ(text.Text(), "C:\\S");
  EXPECT_EQ(CallSlot<HRESULT>(b, 14, text.Put()), S_OK);  // RegKey
  EXPECT_EQ(text.Text(), "Software\\Corvane\\Zerode6DO");
  SHORT isDefault = 0;
  EXPECT_EQ(CallSlot<HRESULT>(b, 18, &isDefault), S_OK);  // Default
  EXPECT_EQ(isDefault, 1);
  LONG isPublic = 0;
  EXPECT_EQ(CallSlot<HRESULT>(b, 19, &isPublic), S_OK);  // Public
  EXPECT_EQ(isPublic, 1);
  EXPECT_EQ(CallSlot<HRESULT>(b, 21, text.Put()), S_OK);  // Owner
  EXPECT_EQ(text.Text(), "");

  unknown = nullptr;
  EXPECT_EQ(CallSlot<HRESULT>(b, 7, *Variant::I2(0), &unknown), S_OK);  // Direction
  ComPtr<IUnknown> heldDirection = ComPtr<IUnknown>::Attach(unknown);
  ComPtr<IEDBaseDirection> direction = test::As<IEDBaseDirection>(unknown);
  ASSERT_TRUE(direction);
  IEDBaseDirection* d = direction.Get();
  LONG value = 0;
  EXPECT_EQ(CallSlot<HRESULT>(d, 7, &value), S_OK);  // DirID
  // The seeded identifier "2A" is hexadecimal, which makes 42.
  EXPECT_EQ(value, 0x2A);
  EXPECT_EQ(CallSlot<HRESULT>(d, 8, text.Put()), S_OK);  // Name
  EXPECT_EQ(text.Text(), "One");
  EXPECT_EQ(CallSlot<HRESULT>(d, 9, text.Put()), S_OK);  // Path
  EXPECT_EQ(text.Text(), "C:\\S\\on\\");
  EXPECT_EQ(CallSlot<HRESULT>(d, 11, text.Put()), S_OK);  // GetGenDict
  EXPECT_EQ(text.Text(), "gen");
  // The cast fixes the deduced parameter type as LONG; a bare 6 would be passed as int.
  EXPECT_EQ(CallSlot<HRESULT>(d, 14, static_cast<LONG>(6)), S_OK);  // NeedRebuild write
  // The read slot comes before the write slot but is called after it. Getting 6 back shows that
  // both slots reach the same property and are not swapped.
  EXPECT_EQ(CallSlot<HRESULT>(d, 13, &value), S_OK);                 // NeedRebuild read
  EXPECT_EQ(value, 6);
}

}  // namespace
}  // namespace zx::objects
